#pragma once
// The designer fields of each component class that the scene data file may set, by name.
#include "scene/SceneData.h"

namespace tl {

class StageManager;
class ActorManager;
class PlayerGroupWarrior;
class PlayerGroupGunner;
class Cartridge;
class HowToPlayPanel;
class SettingsPanel;
class ParticleEventReceiver;

class SceneFields {
 public:
  static FieldTable For(StageManager& c);
  static FieldTable For(ActorManager& c);
  static FieldTable For(PlayerGroupWarrior& c);
  static FieldTable For(PlayerGroupGunner& c);
  static FieldTable For(Cartridge& c);
  // The calls wired to the "How to play" pages' buttons and page changes.
  static FieldTable For(HowToPlayPanel& c);
  // The calls wired to the settings: the gear, the OK button, the switches and the volumes.
  static FieldTable For(SettingsPanel& c);
  // The chest-opening effect's end: its wait and the calls wired to it.
  static FieldTable For(ParticleEventReceiver& c);
  // The class names the "Main" data file may hold.
  static const std::vector<std::string>& MainClasses();
};

}  // namespace tl
