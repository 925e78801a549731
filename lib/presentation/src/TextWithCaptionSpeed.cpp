/*
 * Reveals a caption bit by bit in real time. The BeginChangingCaption overloads all lead to Start,
 * which stores the text, its length in UTF-16 units and the total duration. Update turns the time
 * passed into a number of units and has UpdateText show that many: the plain label cuts the text
 * there, the rich one keeps the rest as transparent text. Once the count reaches the length,
 * ImmidiateEnd raises the event, runs the callback and sets the full text.
 */
#include "presentation/RichTextWithCaptionSpeed.h"
#include "presentation/TextWithCaptionSpeed.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"

namespace tl {

namespace {
// Bytes of the UTF-8 sequence led by `c` and the UTF-16 units it takes.
void Sequence(unsigned char c, std::size_t& bytes, int& units) {
  if (c < 0x80) {
    bytes = 1, units = 1;
  } else if ((c & 0xE0) == 0xC0) {
    bytes = 2, units = 1;
  } else if ((c & 0xF0) == 0xE0) {
    bytes = 3, units = 1;
  } else if ((c & 0xF8) == 0xF0) {
    // Code points above U+FFFF need a surrogate pair in UTF-16, so an emoji of 4 bytes counts as 2
    // units.
    bytes = 4, units = 2;
  } else {
    bytes = 1, units = 1;  // a stray byte counts as one character
  }
}
}  // namespace

int TextWithCaptionSpeedParent::Utf16Length(std::string_view s) {
  int units = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t b;
    int u;
    Sequence(static_cast<unsigned char>(s[i]), b, u);
    i += b;
    units += u;
  }
  return units;
}

std::size_t TextWithCaptionSpeedParent::Utf8OffsetOfUnits(std::string_view s, int units) {
  std::size_t i = 0;
  int taken = 0;
  while (i < s.size()) {
    std::size_t b;
    int u;
    Sequence(static_cast<unsigned char>(s[i]), b, u);
    // A character of two units is not split: if the text begins with an emoji and units is 1, the
    // result is offset 0.
    if (taken + u > units) break;
    taken += u;
    i += b;
  }
  // A sequence cut short at the end of s can carry i past the end, so the offset is limited to the
  // size.
  return std::min(i, s.size());
}

void TextWithCaptionSpeedParent::Start(std::string_view value, Action callback) {
  // Copy first: `value` may be this label's own text.
  std::string revealed(value);
  isChangingCaption = true;
  currentText = std::move(revealed);
  pending_ = callback ? std::move(callback) : ActionExtensions::EmptyAction;
  textLength = Utf16Length(currentText);
  // For example, 20 units at 0.05 s each take 1 s in total.
  timeUntilDisplay = intervalForCharacterDisplay * static_cast<float>(textLength);
  // This holds the moment the reveal began; Update subtracts it from the current time.
  timeElapsed = Time::realtimeSinceStartup();
  // No count equals -1, so the first Update draws the text even when the count is still 0.
  lastUpdateCharacter = -1;
}

void TextWithCaptionSpeedParent::BeginChangingCaption(std::string_view value, float interval,
                                                      Action callback) {
  // The interval is kept, and the overloads without one use it again.
  intervalForCharacterDisplay = interval;
  Start(value, std::move(callback));
}
void TextWithCaptionSpeedParent::BeginChangingCaption(float interval, Action callback) {
  intervalForCharacterDisplay = interval;
  Start(text, std::move(callback));
}
void TextWithCaptionSpeedParent::BeginChangingCaption(std::string_view value, Action callback) {
  Start(value, std::move(callback));
}
void TextWithCaptionSpeedParent::BeginChangingCaption(std::string_view value) {
  Start(value, ActionExtensions::EmptyAction);
}
void TextWithCaptionSpeedParent::BeginChangingCaption(Action callback) {
  Start(text, std::move(callback));
}
void TextWithCaptionSpeedParent::BeginChangingCaption() {
  Start(text, ActionExtensions::EmptyAction);
}

void TextWithCaptionSpeedParent::ImmidiateEnd() {
  isChangingCaption = false;
  // The callback is taken out of pending_ before it runs, so another call to this method does not
  // run it twice.
  Action done = std::exchange(pending_, ActionExtensions::EmptyAction);
  onEndChangingCaption.Invoke();
  if (done) done();
  text = currentText;
}

void TextWithCaptionSpeedParent::Update() {
  if (!isChangingCaption) return;
  // An empty text or an interval of 0 has no duration to divide by and counts as finished at once.
  float progress = timeUntilDisplay > 0.0f
                       ? Mathf::Clamp01((Time::realtimeSinceStartup() - timeElapsed) /
                                        timeUntilDisplay)
                       : 1.0f;
  // The cast rounds down, so with 10 units and a progress of 0.49, 4 are shown. The full length
  // appears only at a progress of 1.
  int count = static_cast<int>(progress * static_cast<float>(textLength));
  if (count == lastUpdateCharacter) return;
  UpdateText(currentText, count);
  lastUpdateCharacter = count;
  if (count == textLength) ImmidiateEnd();
}

void TextWithCaptionSpeed::UpdateText(const std::string& full, int count) {
  text.assign(full, 0, Utf8OffsetOfUnits(full, count));
}

void RichTextWithCaptionSpeed::UpdateText(const std::string& full, int count) {
  std::size_t cut = Utf8OffsetOfUnits(full, count);
  text.assign(full, 0, cut);
  // The last two digits are the alpha, so the rest is invisible but still takes up its space in
  // the layout.
  text += "<color=#ffffff00>";
  text.append(full, cut);
  text += "</color>";
}

}  // namespace tl
