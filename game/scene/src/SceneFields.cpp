/*
 * Lists, for each configurable scene class, which JSON member fills which field. Every For
 * overload returns a table whose setters refer to the object passed in, so that object must stay
 * alive until the table has been applied. Small helpers describe the nested records and the
 * settings that both group types share. The names are the data format: renaming one makes existing
 * data fail as an unknown member.
 */
#include "scene/SceneFields.h"

#include "actors/ActorManager.h"
#include "actors/Cartridge.h"
#include "actors/PlayerGroupGunner.h"
#include "actors/PlayerGroupWarrior.h"
#include "flow/StageManager.h"
#include "scene/HowToPlayPanel.h"
#include "scene/SceneSound.h"
#include "presentation/ParticleEventReceiver.h"

namespace tl {

namespace {

// Describes one fighter entry. It is passed to List as a function and used for the fighter lists
// of both modes.
void PlayerParamsFields(FieldTable& t, PlayerParams& p) {
  t.Int("hp", p.hp)
      .Int("atk", p.atk)
      .Float("interval", p.interval)
      .Bool("withCartridge", p.withCartridge)
      .String("dps", p.dps);
}

// One enemy entry, likewise shared by the warrior and gunner lists.
void EnemyParamsFields(FieldTable& t, EnemyParams& p) {
  t.Int("hp", p.hp).Int("atk", p.atk).Int("coin", p.coin);
}

// The rows stay as text here; their levels are parsed and checked by SceneChecks.
void StageDataFields(FieldTable& t, StageData& d) {
  t.String("stageName", d.stageName).StringList("LvInRowData", d.LvInRowData);
}

// Takes the base type so that both group tables offer the same five members, each adding its own
// formation spacing.
void GroupFields(FieldTable& t, PlayerGroup& g) {
  t.Float("speed", g.speed)
      .Float("speedWhileAttacking", g.speedWhileAttacking)
      .Float("atkDelay", g.atkDelay)
      .Float("atkInterval", g.atkInterval)
      .Float("atkRange", g.atkRange);
}

}  // namespace

// Both modes' settings are always listed, so one file can hold values for each whichever gameMode
// is chosen. Enum members are written as names: "Gunner" is accepted for gameMode and stored as
// GameMode::Gunner.
FieldTable SceneFields::For(StageManager& s) {
  FieldTable t;
  t.Enum("gameMode", s.gameMode, {{"Warrior", GameMode::Warrior}, {"Gunner", GameMode::Gunner}})
      .Float("WARRIOR_MOVE_SPEED", s.WARRIOR_MOVE_SPEED)
      .Float("GUNNER_MOVE_SPEED", s.GUNNER_MOVE_SPEED)
      .Float("GUNNER_MOVE_SPEED_ATTACKING", s.GUNNER_MOVE_SPEED_ATTACKING)
      .Float("SHOT_MOVE_SPEED", s.SHOT_MOVE_SPEED)
      .List<PlayerParams>("WARRIOR_PARAMS", s.WARRIOR_PARAMS, PlayerParamsFields)
      .List<PlayerParams>("GUNNER_PARAMS", s.GUNNER_PARAMS, PlayerParamsFields)
      .List<EnemyParams>("WARRIOR_ENEMY_PARAMS", s.WARRIOR_ENEMY_PARAMS, EnemyParamsFields)
      .List<EnemyParams>("GUNNER_ENEMY_PARAMS", s.GUNNER_ENEMY_PARAMS, EnemyParamsFields)
      .List<StageData>("WARRIOR_STAGE_DATA", s.WARRIOR_STAGE_DATA, StageDataFields)
      .List<StageData>("GUNNER_STAGE_DATA", s.GUNNER_STAGE_DATA, StageDataFields)
      .Int("MONEY_INIT", s.MONEY_INIT)
      .Int("PLAYER_COST_INIT", s.PLAYER_COST_INIT)
      .Int("PLAYER_COST_DIFF", s.PLAYER_COST_DIFF)
      .Bool("PLAYER_COST_CALC_FLAG", s.PLAYER_COST_CALC_FLAG)
      .Float("PLAYER_COST_CALC_COEF_A", s.PLAYER_COST_CALC_COEF_A)
      .Float("PLAYER_COST_CALC_COEF_B", s.PLAYER_COST_CALC_COEF_B)
      .Float("restartDuration", s.restartDuration)
      .Float("WARRIOR_CONTACT_DIST", s.WARRIOR_CONTACT_DIST)
      .Float("GUNNER_CONTACT_DIST", s.GUNNER_CONTACT_DIST)
      .Bool("ENEMY_HP_VISIBLE", s.ENEMY_HP_VISIBLE)
      .Bool("ENEMY_TEXT_VISIBLE", s.ENEMY_TEXT_VISIBLE)
      .Enum("ENEMY_TEXT_TYPE", s.ENEMY_TEXT_TYPE, {{"HP", TextType::HP}, {"Lv", TextType::Lv}})
      .Bool("PLAYER_TEXT_VISIBLE", s.PLAYER_TEXT_VISIBLE)
      .Enum("PLAYER_TEXT_TYPE", s.PLAYER_TEXT_TYPE, {{"HP", TextType::HP}, {"Lv", TextType::Lv}})
      .Bool("PLAYER_TEXT_VISIBLE_ON_START", s.PLAYER_TEXT_VISIBLE_ON_START);
  return t;
}

// Covers the starting fighter count, then the spacing and timing of both sides. Types and ranges
// of numbers are checked on reading, but limits such as the grid size belong to SceneChecks.
FieldTable SceneFields::For(ActorManager& a) {
  FieldTable t;
  t.Int("initPlayerCount", a.initPlayerCount)
      .Float("playerStartPos_z", a.playerStartPos_z)
      .Float("playerInterval_z", a.playerInterval_z)
      .Float("playerInterval_x", a.playerInterval_x)
      .Float("playerAttackInterval", a.playerAttackInterval)
      .Float("enemyStartPos_z", a.enemyStartPos_z)
      .Float("enemyInterval_z", a.enemyInterval_z)
      .Float("enemyInterval_x", a.enemyInterval_x)
      .Float("enemyAttackInterval", a.enemyAttackInterval)
      .Float("enemyGoalLineOffset_z", a.enemyGoalLineOffset_z)
      .Float("enemyChestOffset_z", a.enemyChestOffset_z);
  return t;
}

// The shared group members come first, then the spacing along both axes; the gunner table offers
// only the x spacing.
FieldTable SceneFields::For(PlayerGroupWarrior& g) {
  FieldTable t;
  GroupFields(t, g);
  t.Float("formationInterval_x", g.formationInterval_x)
      .Float("formationInterval_z", g.formationInterval_z);
  return t;
}

FieldTable SceneFields::For(PlayerGroupGunner& g) {
  FieldTable t;
  GroupFields(t, g);
  t.Float("formationInterval_x", g.formationInterval_x);
  return t;
}

FieldTable SceneFields::For(Cartridge& c) {
  FieldTable t;
  t.Float("lifetime", c.lifetime);
  return t;
}

// Maps the panel's three events to lists of actions. If a part is absent its actions are still
// read and checked, but go into a list that nothing here runs.
FieldTable SceneFields::For(HowToPlayPanel& c) {
  FieldTable t;
  // Static because the table keeps a reference to it after this function returns; a local list
  // would already be gone when the table is applied.
  static std::vector<PersistentCall> unused;  // for a panel built without a part
  t.Calls("onHelpClick", c.button_help ? c.button_help->onClick.persistentCalls : unused);
  t.Calls("onCloseClick", c.button_close ? c.button_close->onClick.persistentCalls : unused);
  t.Calls("onPageChanged", c.pager ? c.pager->onPageChanged.persistentCalls : unused);
  return t;
}

// Works like the table for the help pages, with one list for each of the seven events of the
// settings panel.
FieldTable SceneFields::For(SettingsPanel& c) {
  FieldTable t;
  static std::vector<PersistentCall> unused;  // for a panel built without a part
  // Generic so that it serves both toggles and sliders. The return type is spelled out to give
  // back a reference; with a deduced type the setter would fill a copy.
  auto calls = [](auto& control) -> std::vector<PersistentCall>& {
    return control ? control->onValueChanged.persistentCalls : unused;
  };
  t.Calls("onOpenClick", c.button_open ? c.button_open->onClick.persistentCalls : unused);
  t.Calls("onCloseClick", c.button_close ? c.button_close->onClick.persistentCalls : unused);
  t.Calls("onMusicChanged", calls(c.toggle_bgm));
  t.Calls("onEffectsChanged", calls(c.toggle_se));
  t.Calls("onVibrationChanged", calls(c.toggle_vibration));
  t.Calls("onMusicVolumeChanged", calls(c.slider_bgm));
  t.Calls("onEffectsVolumeChanged", calls(c.slider_se));
  return t;
}

FieldTable SceneFields::For(ParticleEventReceiver& r) {
  FieldTable t;
  t.Float("interval", r.interval).Calls("onEnd", r.onEnd.persistentCalls);
  return t;
}

// These are the names used in the data, and two differ from their C++ types: "HowToPlay" for
// HowToPlayPanel and "Settings" for SettingsPanel. The list is built once and lives as long as the
// process, so the reference stays valid.
const std::vector<std::string>& SceneFields::MainClasses() {
  static const std::vector<std::string> names{"StageManager", "ActorManager", "PlayerGroupWarrior",
                                              "PlayerGroupGunner", "Cartridge", "HowToPlay", "Settings",
                                              "ParticleEventReceiver"};
  return names;
}

}  // namespace tl
