/*
 * Shows each lane's forecast on its label while the stage is being prepared and blanks the labels
 * in other phases. LateUpdate fetches the forecast again every preparing frame.
 */
#include "scene/LaneHints.h"

#include <algorithm>
#include <string>

#include "flow/StageManager.h"
#include "flow/CountText.h"

namespace tl {

std::string LaneHints::Text(const LaneForecast& lane) {
  if (lane.fighters <= 0) return "";
  const std::string strength =
      lane.strength >= LaneForecast::kCap ? std::string("\u221E") : CountText(lane.strength);
  if (!lane.hasFoe) return "\u2694" + strength;
  return "\u2694" + strength + "\n\u2665" + CountText(lane.threat);
}

namespace {

// Characters (UTF-8 code points) of the longest line of `text`.
int LongestLine(const std::string& text) {
  int longest = 0, line = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      line = 0;
      continue;
    }
    // Continuation bytes (10xxxxxx) are not counted: a sword sign and two digits take five bytes
    // but count as three characters.
    if ((c & 0xC0) != 0x80) longest = std::max(longest, ++line);
  }
  return longest;
}

}  // namespace

void LaneHints::LateUpdate() {
  if (!StageManager::ExistsInstance()) return;
  const bool preparing = StageManager::Instance()->Phase() == StagePhase::Preparing;
  if (preparing) forecast_ = LaneForecast::ForStage();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Ref<TextMesh>& label = labels[i];
    if (!label) continue;
    if (!preparing || i >= forecast_.size()) {
      label->text.clear();
      continue;
    }
    label->text = Text(forecast_[i]);
    const int glyphs = LongestLine(label->text);
    // With fitGlyphs 4, a line of 8 is drawn at half size. The base size is used each time, so
    // shrinking does not build up from frame to frame.
    label->characterSize =
        glyphs > fitGlyphs ? characterSize * static_cast<float>(fitGlyphs) / glyphs : characterSize;
    label->color = forecast_[i].CanWin() ? winColor : loseColor;
  }
}

}  // namespace tl
