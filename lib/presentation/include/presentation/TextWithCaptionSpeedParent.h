#pragma once
// A UI text that reveals a string character by character, one character per
// `intervalForCharacterDisplay` seconds of real time (neither the time scale nor a paused game
// slows it). Subclasses decide how a partly revealed text looks (UpdateText).
//
// Each reveal's callback runs once, when that reveal ends; a reveal replaced by a new one before
// its end drops its callback. Listeners added to onEndChangingCaption directly (designer-wired)
// run at every end.
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"
#include "util/ActionExtensions.h"

namespace tl {

class TextWithCaptionSpeedParent : public Text {
 public:
  using Action = std::function<void()>;

  UIEvent<> onEndChangingCaption;
  float intervalForCharacterDisplay = 0.05f;
  bool isChangingCaption = false;
  float timeUntilDisplay = 0.0f;
  std::string currentText;
  float timeElapsed = 1.0f;
  int lastUpdateCharacter = -1;
  int textLength = 0;  // UTF-16 code units

  void BeginChangingCaption(std::string_view text, float interval,
                            Action callback = ActionExtensions::EmptyAction);
  void BeginChangingCaption(float interval, Action callback = ActionExtensions::EmptyAction);
  void BeginChangingCaption(std::string_view text, Action callback);
  void BeginChangingCaption(std::string_view text);
  void BeginChangingCaption(const char* text) { BeginChangingCaption(std::string_view(text)); }
  void BeginChangingCaption(Action callback);
  void BeginChangingCaption();

  // Ends the reveal at once: raises the end event, then shows the whole text.
  void ImmidiateEnd();
  bool IsChangingCaption() const { return isChangingCaption; }
  float TimeUnitlDisplay() const { return timeUntilDisplay; }

  void Update() override;

  // Shows `currentText` with `displayCharacterCount` characters (UTF-16 code units) revealed.
  virtual void UpdateText(const std::string& currentText, int displayCharacterCount) = 0;

  // Length of a UTF-8 text in UTF-16 code units, and the byte offset where the first `units`
  // of them end (a character is never split: one that does not fit whole is left out).
  static int Utf16Length(std::string_view utf8);
  static std::size_t Utf8OffsetOfUnits(std::string_view utf8, int units);

 private:
  void Start(std::string_view text, Action callback);
  Action pending_;
};

}  // namespace tl
