/*
 * Holds version texts, data tags and page addresses as read-only strings. Being static inline,
 * each is one object shared by all files that include the header, with no definition needed in a
 * source file.
 */
#pragma once
// The app's constant texts.
#include <string>

namespace tl {

struct Const {
  static inline const std::string EngineVersion = "Tierlane engine 1.0";
  static inline const std::string DefaultAppVersion = "0.1.0";
  static inline const std::string GameDataTag = "GameData";
  static inline const std::string VibrationTag = "Vibration";
  static inline const std::string LanguageDataTypeTag = "LanguageDataType";
  static inline const std::string LocalNotificationTag = "LocalNotification";
  static inline const std::string LineURL = "https://line.me/R/ti/p/@tierlane";
  static inline const std::string FacebookURL = "https://www.facebook.com/tierlane";
  static inline const std::string TwitterURL = "https://twitter.com/tierlane";
};

}  // namespace tl
