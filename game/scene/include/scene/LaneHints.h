#pragma once
// Before the run, each lane shows its fighters' strength beside the HP of its first enemy, in
// green when the lane can win that fight and in red when not (see LaneForecast). The labels
// stand on the lane between the grid and the enemies and are hidden while a run is under way.
#include <vector>

#include "flow/LaneForecast.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/TextMesh.h"

namespace tl {

class LaneHints : public MonoBehaviour {
 public:
  std::vector<Ref<TextMesh>> labels;  // one per lane
  Color winColor = Color(0.35f, 1.0f, 0.4f, 1.0f);
  Color loseColor = Color(1.0f, 0.35f, 0.3f, 1.0f);
  float characterSize = 0.065f;  // of a hint of up to `fitGlyphs` characters a line
  int fitGlyphs = 4;             // longer hints shrink so they keep within their lane

  void LateUpdate() override;
  // The forecast shown last (kept through the run, so a lost run can be explained).
  const std::vector<LaneForecast>& Forecast() const { return forecast_; }
  // "⚔ 45 / 50": the lane's strength and its first enemy's HP; "" for a lane without fighters.
  static std::string Text(const LaneForecast& lane);

 private:
  std::vector<LaneForecast> forecast_;
};

}  // namespace tl
