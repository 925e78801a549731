/*
 * Estimates how much damage each lane deals in its first fight and sets it beside the enemy's HP.
 * ForStage sorts the living fighters into lanes, reads the ranges and speeds from the managers and
 * calls Of, which picks the warrior or the gunner estimate by mode. The estimates work on copied
 * numbers, so the stage itself is not changed.
 */
#include "flow/LaneForecast.h"

#include <algorithm>
#include <cmath>

#include "actors/ActorManager.h"
#include "actors/Enemy.h"
#include "actors/Player.h"
#include "actors/PlayerGroup.h"
#include "flow/StageManager.h"

namespace tl {

long long LaneForecast::WarriorStrength(const std::vector<Fighter>& lane, int foeAtk) {
  std::vector<long long> hp;
  std::vector<long long> atk;
  for (const Fighter& f : lane)
    if (f.hp > 0) {
      hp.push_back(f.hp);
      atk.push_back(std::max(0, f.atk));
    }
  long long dealt = 0;
  if (hp.empty()) return 0;
  long long blow = 0;
  for (long long a : atk) blow += a;
  // Without this exit no fighter would fall in the loop below, and with a blow of 0 it would never
  // end.
  if (foeAtk <= 0) return blow > 0 ? kCap : 0;  // an enemy that does no harm falls in time
  // One round per answer: a fighter of h HP lasts ceil(h / atk) answers.
  while (!hp.empty() && dealt < kCap) {
    // The blow lands before the answer, so fighters who fall this round still strike in it.
    // Fighters of 10 HP / 5 attack and 5 HP / 3 attack against attack 5 deal 8, then 5 once the
    // second has fallen, 13 in all.
    dealt += blow;
    blow = 0;
    for (std::size_t i = 0; i < hp.size();) {
      hp[i] -= foeAtk;
      if (hp[i] <= 0) {
        // i stays put after an erase, because the next fighter has moved into its slot.
        hp.erase(hp.begin() + static_cast<std::ptrdiff_t>(i));
        atk.erase(atk.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        blow += atk[i];
        ++i;
      }
    }
  }
  return std::min(dealt, kCap);
}

long long LaneForecast::GunnerStrength(const std::vector<Fighter>& lane, const GunRange& r) {
  if (r.approachSpeed <= 0.0f) return lane.empty() ? 0 : kCap;
  // Seconds in which a shot can be fired and still land. The defaults give (3.0 - 0.1) / 0.5 -
  // 0.375 = 5.425, so an interval of 1 second makes 5 shots.
  const double window = std::max(0.0, static_cast<double>(r.range - r.contact) / r.approachSpeed -
                                          std::max(0.0f, r.shotFlight));
  long long dealt = 0;
  for (const Fighter& f : lane) {
    if (f.hp <= 0 || f.atk <= 0) continue;
    // At most 60 shots a second, which also keeps an interval of 0 from dividing by zero.
    const double every = std::max(1.0 / 60.0, static_cast<double>(f.interval));
    dealt += static_cast<long long>(std::floor(window / every)) * f.atk;
    if (dealt >= kCap) return kCap;
  }
  return dealt;
}

LaneForecast LaneForecast::Of(int laneIndex, GameMode mode, const std::vector<Fighter>& lane, const Foe* foe,
                              const GunRange& range) {
  LaneForecast f;
  f.lane = laneIndex;
  f.fighters = static_cast<int>(lane.size());
  f.hasFoe = foe != nullptr;
  f.threat = foe ? std::max(0, foe->hp) : 0;
  // Without a foe the warriors face attack 0, so their strength is kCap as soon as one living
  // fighter has any attack.
  f.strength = mode == GameMode::Gunner ? GunnerStrength(lane, range)
                                        : WarriorStrength(lane, foe ? foe->atk : 0);
  return f;
}

std::vector<LaneForecast> LaneForecast::ForStage() {
  std::vector<LaneForecast> out;
  if (!StageManager::ExistsInstance() || !ActorManager::ExistsInstance()) return out;
  auto stage = StageManager::Instance();
  auto actors = ActorManager::Instance();
  constexpr int kLanes = StageManager::COLUMN_COUNT;
  std::vector<std::vector<Fighter>> lanes(kLanes);
  for (const auto& p : actors->playerLists) {
    if (!p || p->currentHp <= 0) continue;
    // The remainder of the cell number is the lane: cell 7 is lane 2. Adding kLanes keeps a
    // negative number inside the table.
    lanes[static_cast<std::size_t>(((p->posIndex % kLanes) + kLanes) % kLanes)].push_back(
        {p->currentHp, p->atk, p->shotInterval});
  }
  GunRange range;
  range.contact = stage->GUNNER_CONTACT_DIST;
  range.approachSpeed = stage->GUNNER_MOVE_SPEED_ATTACKING;
  const int gunnerIndex = static_cast<int>(GameMode::Gunner);
  if (static_cast<int>(actors->groupTemplates.size()) > gunnerIndex && actors->groupTemplates[gunnerIndex])
    range.range = actors->groupTemplates[gunnerIndex]->atkRange;
  range.shotFlight = stage->SHOT_MOVE_SPEED > 0.0f ? range.range / stage->SHOT_MOVE_SPEED : 0.0f;
  for (int c = 0; c < kLanes; ++c) {
    // The first row's enemies come first, one per lane.
    Foe foe;
    // Stays null for a lane whose enemy is absent or defeated, which Of takes as no foe.
    const Foe* first = nullptr;
    if (static_cast<std::size_t>(c) < actors->enemyLists.size() && actors->enemyLists[c] &&
        !actors->enemyLists[c]->IsDefeated()) {
      foe = {actors->enemyLists[c]->currentHp, actors->enemyLists[c]->atk};
      first = &foe;
    }
    out.push_back(Of(c, stage->gameMode, lanes[static_cast<std::size_t>(c)], first, range));
  }
  return out;
}

}  // namespace tl
