/*
 * Follows the stage's phase and turns each run into a short report: stars and coins after a win,
 * or coins and a tip after a defeat. Entering Running takes a snapshot of the coins and lane
 * forecasts, and the end of the run is judged against it, so the phases must be seen in that
 * order. Build creates the defeat card and tip banner and hands their parts to the component.
 * After a defeat the same tip moves from the card to the banner once the stage returns to
 * Preparing.
 */
#include "scene/RunReport.h"

#include <algorithm>

#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "actors/PlayerGroup.h"
#include "flow/StageManager.h"
#include "platform/ui/UI.h"
#include "flow/CountText.h"
#include "scene/LaneHints.h"

namespace tl {

// The first matching rule wins: hopeless lanes come before unspent coins, and those before the
// advice for the game mode. With no fighters in the lanes the first rule is passed over, since no
// lane was really tried.
std::string RunReport::ChooseTip(const Situation& s) {
  bool anyFighter = false, anyCanWin = false;
  for (const LaneForecast& l : s.lanes) {
    anyFighter = anyFighter || l.fighters > 0;
    anyCanWin = anyCanWin || l.CanWin();
  }
  if (anyFighter && !anyCanWin)
    return "No lane could beat its first enemy.\nPut your fighters in one lane:\ntheir strength adds up.";
  // Unspent coins only matter if another fighter could have been bought: there must be a free
  // cell, a real price and enough coins for it.
  if (!s.gridFull && s.price > 0 && s.coinsLeft >= s.price)
    return "You still had coins:\nbuy more fighters\nbefore you start.";
  if (s.mode == GameMode::Gunner)
    return "Gunners fall when an enemy\nreaches them: merge them\nso they shoot it down sooner.";
  return "The rows behind were stronger:\nmerge two of a tier into\none stronger fighter.";
}

// Full survival gives three stars, at least half gives two, and less gives one. With 5 fighters, 3
// standing gives 6 >= 5 and two stars, while 2 standing gives 4 < 5 and one. A run counted with no
// fighters gets three, which also keeps the half test from judging an empty team.
int RunReport::StarsFor(int fightersRan, int fightersStanding) {
  if (fightersRan <= 0 || fightersStanding >= fightersRan) return 3;
  return 2 * fightersStanding >= fightersRan ? 2 : 1;
}

// Always yields three marks with a space between them, so 2 becomes two filled stars and one
// hollow star.
std::string RunReport::StarText(int stars) {
  std::string s;
  for (int i = 0; i < 3; ++i) s += std::string(i ? " " : "") + (i < stars ? "\u2605" : "\u2606");
  return s;
}

void RunReport::Update() {
  if (!StageManager::ExistsInstance()) return;
  auto stage = StageManager::Instance();
  const StagePhase now = stage->Phase();
  // The work is done once per phase change; without this return the texts and forecasts would be
  // redone every frame.
  if (now == last_) return;
  const StagePhase was = last_;
  last_ = now;
  if (now == StagePhase::Running) {
    coinsAtStart_ = stage->coinNum;
    // The forecast is kept from the start because the tip must judge the lanes as the player set
    // them up, not as the fight left them.
    atStart_ = hints ? hints->Forecast() : LaneForecast::ForStage();
    fightersRan_ = 0;
    for (const LaneForecast& l : atStart_) fightersRan_ += l.fighters;
    if (tipBanner) tipBanner->SetActive(false);
    return;
  }
  if (now == StagePhase::Won || now == StagePhase::Lost) {
    // Starting with 120 coins and ending with 150 reports 30; a lower balance at the end is
    // reported as 0 and not as a loss.
    coinsEarned_ = std::max(0, stage->coinNum - coinsAtStart_);
    if (now == StagePhase::Won) {
      int standing = 0;
      // Counts the fighters in the groups that still have hit points, to be compared with the
      // number forecast at the start.
      if (ActorManager::ExistsInstance())
        for (const auto& g : ActorManager::Instance()->groupLists)
          if (g)
            for (const auto& p : g->Players()) standing += p && p->currentHp > 0 ? 1 : 0;
      stars_ = StarsFor(fightersRan_, standing);
      if (resultStars) resultStars->text = StarText(stars_);
      if (resultCoins) resultCoins->text = "+" + CountText(coinsEarned_) + " coins";
      return;
    }
    Situation s;
    s.lanes = atStart_;
    s.mode = stage->gameMode;
    s.coinsLeft = stage->coinNum;
    s.price = stage->GetPlayerCost();
    if (ActorManager::ExistsInstance()) {
      int standing = 0;
      // Empty entries in the list are free cells, so only filled ones count towards a full grid.
      for (const auto& p : ActorManager::Instance()->playerLists) standing += p ? 1 : 0;
      s.gridFull = standing >= StageManager::PlayerPosIndexCount();
    }
    tip_ = ChooseTip(s);
    if (defeatCoins) defeatCoins->text = "+" + CountText(coinsEarned_) + " coins earned";
    if (defeatTip) defeatTip->text = tip_;
    if (defeatCard) defeatCard->SetActive(true);
    return;
  }
  // Only a return from a defeat shows the banner. It stays up while the player prepares and is
  // hidden when the next run starts.
  if (now == StagePhase::Preparing && was == StagePhase::Lost) {
    if (defeatCard) defeatCard->SetActive(false);
    if (tipText) tipText->text = tip_;
    if (tipBanner) tipBanner->SetActive(!tip_.empty());
  }
}

namespace {

// Both anchors get the same point, so the text keeps a fixed size around it. Raycasts are off so
// that the label does not take touches meant for the controls.
Ref<Text> Line(const std::string& name, const Ref<Transform>& parent, Vector2 anchor, Vector2 size, Vector2 pos,
               int fontSize, Color color) {
  Ref<Text> t = UI::Create<Text>(name, parent);
  Ref<RectTransform> rt = t->rectTransform();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
  return t;
}

// Places an image by the same layout rules as Line, also without taking touches.
Ref<Image> Panel(const std::string& name, const Ref<Transform>& parent, Vector2 anchor, Vector2 size, Vector2 pos,
                 Color color) {
  Ref<Image> i = UI::Create<Image>(name, parent);
  Ref<RectTransform> rt = i->rectTransform();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  i->color = color;
  i->raycastTarget = false;
  return i;
}

}  // namespace

// Expects a valid canvas; the hints may be null, in which case Update asks LaneForecast directly.
// The card and banner are left hidden until a phase change shows them.
Ref<RunReport> RunReport::Build(const Ref<Canvas>& canvas, const Ref<LaneHints>& hints) {
  Ref<Transform> ui = canvas->transform();
  Ref<RunReport> report = GameObject::Create("RunReport")->AddComponent<RunReport>();
  report->hints = hints;
  const Color ink(0.2f, 0.15f, 0.1f, 1.0f);

  Ref<RectTransform> card = UI::CreateRect("DefeatCard", ui);
  card->StretchToParent();
  Ref<Image> dim = UI::Create<Image>("Backdrop", card->transform());
  dim->rectTransform()->StretchToParent();
  dim->color = Color(0.12f, 0.02f, 0.04f, 0.55f);
  dim->raycastTarget = false;
  Panel("Card", card->transform(), {0.5f, 0.55f}, {860, 640}, {0, 0}, Color(1.0f, 0.96f, 0.93f, 0.97f));
  Ref<Text> head = Line("DefeatTitle", card->transform(), {0.5f, 0.55f}, {800, 140}, {0, 215}, 96,
                        Color(0.85f, 0.2f, 0.2f, 1.0f));
  head->text = "Defeated";
  head->fontStyle = FontStyle::Bold;
  report->defeatCoins = Line("DefeatCoins", card->transform(), {0.5f, 0.55f}, {800, 90}, {0, 100}, 56,
                             Color(0.75f, 0.5f, 0.05f, 1.0f));
  report->defeatCoins->fontStyle = FontStyle::Bold;
  report->defeatTip = Line("DefeatTip", card->transform(), {0.5f, 0.55f}, {820, 260}, {0, -110}, 46, ink);
  card->gameObject()->SetActive(false);
  report->defeatCard = card->gameObject();

  // The tip stays readable above the buttons on the merge screen after the retry.
  Ref<Image> banner = Panel("TipBanner", ui, {0.5f, 1.0f}, {900, 190}, {0, -270}, Color(1.0f, 0.96f, 0.85f, 0.92f));
  report->tipText = Line("TipText", banner->transform(), {0.5f, 0.5f}, {880, 190}, {0, 0}, 42, ink);
  banner->gameObject()->SetActive(false);
  report->tipBanner = banner->gameObject();

  // The result card is looked up by path. If a part is not found its field stays unset, and Update
  // skips that text.
  if (Ref<Transform> stars = ui->Find("ResultPanel/ResultCard/Stars"))
    report->resultStars = stars->GetComponent<Text>();
  if (Ref<Transform> cardT = ui->Find("ResultPanel/ResultCard")) {
    report->resultCoins = Line("ResultCoins", cardT, {0.5f, 0.47f}, {780, 90}, {0, -40}, 60,
                               Color(0.75f, 0.5f, 0.05f, 1.0f));
    report->resultCoins->fontStyle = FontStyle::Bold;
  }
  return report;
}

}  // namespace tl
