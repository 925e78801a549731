/*
 * Gates device vibration behind one stored on/off setting. Awake loads the setting into isEnable,
 * SaveEnable changes it, and each play method reads that cached flag before it calls NativeUtils,
 * so playing never touches storage.
 */
#include "sound/VibrationManager.h"

#include "persistence/PomeloStorageManager.h"
#include "sound/NativeUtils.h"
#include "sound/SettingsValues.h"
#include "util/Const.h"

namespace tl {

void VibrationManager::Awake() {
  if (CheckInstance()) return;
  isEnable = SettingsValues::LoadBool(Const::VibrationTag, true);
}

void VibrationManager::SaveEnable(bool enable) {
  // Storage comes first: if Save throws, isEnable keeps its old value and still matches what was
  // in force before.
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, Const::VibrationTag, enable);
  isEnable = enable;
}

void VibrationManager::PlayVibrationOnce() {
  if (isEnable) NativeUtils::PlayVibrationOnce();
}
void VibrationManager::PlayVibrationOnceStrong() {
  if (isEnable) NativeUtils::PlayVibrationOnceStrong();
}
void VibrationManager::PlayVibrationOnceWeak() {
  if (isEnable) NativeUtils::PlayVibrationOnceWeak();
}
void VibrationManager::PlayVibrationDoubleStrong() {
  if (isEnable) NativeUtils::PlayVibrationDoubleStrong();
}
void VibrationManager::PlayVibrationDoubleWeak() {
  if (isEnable) NativeUtils::PlayVibrationDoubleWeak();
}
void VibrationManager::PlayVibrationTriple() {
  if (isEnable) NativeUtils::PlayVibrationTriple();
}
void VibrationManager::PlayVibration(VibrationType type) {
  if (isEnable) NativeUtils::PlayVibration(type);
}

}  // namespace tl
