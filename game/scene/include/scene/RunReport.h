#pragma once
// What the player is told about a run that ended: after a loss a "Defeated" card for the
// restart delay with the coins the run earned and one tip chosen from how the lanes stood (then
// the tip stays above the buttons until the next run starts); after a win the result card's
// coins earned and stars.
//
// Stars: three when every fighter that ran is still standing, two when at least half of them
// are, one otherwise.
#include <string>
#include <vector>

#include "flow/GameMode.h"
#include "flow/LaneForecast.h"
#include "flow/StagePhase.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace tl {

class LaneHints;

class RunReport : public MonoBehaviour {
 public:
  Ref<LaneHints> hints;
  Ref<GameObject> defeatCard;
  Ref<Text> defeatCoins, defeatTip;
  Ref<GameObject> tipBanner;
  Ref<Text> tipText;
  Ref<Text> resultCoins, resultStars;

  void Update() override;

  int CoinsEarned() const { return coinsEarned_; }
  int Stars() const { return stars_; }
  const std::string& Tip() const { return tip_; }

  struct Situation {
    std::vector<LaneForecast> lanes;  // as the run started
    GameMode mode = GameMode::Warrior;
    int coinsLeft = 0;
    int price = 0;
    bool gridFull = false;
  };
  static std::string ChooseTip(const Situation& s);
  static int StarsFor(int fightersRan, int fightersStanding);
  static std::string StarText(int stars);

  // The defeat card, the tip banner and the result card's lines, wired to a new report.
  static Ref<RunReport> Build(const Ref<Canvas>& canvas, const Ref<LaneHints>& hints);

 private:
  StagePhase last_ = StagePhase::Preparing;
  int coinsAtStart_ = 0;
  int fightersRan_ = 0;
  int coinsEarned_ = 0;
  int stars_ = 0;
  std::vector<LaneForecast> atStart_;
  std::string tip_;
};

}  // namespace tl
