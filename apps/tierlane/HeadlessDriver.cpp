/*
 * Drives the game without a window, from text commands or by itself, and reports in JSON or in one
 * line per run. A command passes from Run to Execute, then to a handler that turns it into pointer
 * positions, button clicks or key presses, and then steps frames so that the game can react.
 * Handlers look the stage and actor singletons up afresh, because a scene reload replaces them.
 * Start must come before any command, since it loads the scene those singletons live in. Autoplay
 * reuses the button and drag handlers and judges progress by their effects on the game.
 */
#include "HeadlessDriver.h"

#include "DriverCommon.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "actors/ActorManager.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"
#include "actors/Player.h"
#include "actors/PlayerGroup.h"
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/host/PhoneHost.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/storage/DataPath.h"
#include "platform/ui/UITestInput.h"
#include "scene/DontDestroyObject.h"
#include "scene/MainScene.h"
#include "scene/SceneSound.h"

namespace tl {

using driver::Fail;
using driver::Ok;
using driver::ParseInt;
using driver::ParseNumber;
using driver::Shortest;
using driver::Split;

namespace {

// Number of move steps between press and release. With one frame for each of those two as well, a
// drag takes 14 frames.
constexpr int kDragFrames = 12;
// Applies to an until command that gives no MAXSECONDS. It is turned into frames by the configured
// rate, so 120 s at 60 fps means 7200 frames.
constexpr double kDefaultUntilSeconds = 120.0;


const char* kUsage =
    "usage: tierlane --headless [--data-dir DIR] [--scene FILE] [--mode warrior|gunner] "
    "[--seed N] [--fps N] [--host-sdk N] [--safe-area L,T,R,B] [--script FILE|-] [--autoplay RUNS] [--progress]";

}  // namespace

// Options may come in any order, and a repeated one overwrites the earlier value. The check for
// --headless waits until the loop is done, so a bad option is reported before a missing
// --headless.
DriverOptions DriverOptions::Parse(const std::vector<std::string>& args) {
  DriverOptions o;
  bool headless = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves the loop's own index past it, so a value is not read as an
    // option afterwards. Each call consumes an argument; the numeric options therefore keep the
    // result in v for both the parse and the error message.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--headless") {
      headless = true;
    } else if (a == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir.empty()) throw std::invalid_argument("--data-dir needs a directory");
    } else if (a == "--scene") {
      o.sceneFile = value();
    } else if (a == "--mode") {
      const std::string& m = value();
      if (m == "warrior") o.mode = GameMode::Warrior;
      else if (m == "gunner") o.mode = GameMode::Gunner;
      else throw std::invalid_argument("--mode must be warrior or gunner, not " + m);
    } else if (a == "--seed") {
      long long n = 0;
      const std::string& v = value();
      // The range is tested on the wide integer before the cast, so a number beyond 32 bits is
      // refused instead of being cut down to another seed.
      if (!ParseInt(v, n) || n < INT32_MIN || n > INT32_MAX)
        throw std::invalid_argument("--seed needs a 32-bit integer, not " + v);
      o.seed = static_cast<int>(n);
    } else if (a == "--fps") {
      long long n = 0;
      const std::string& v = value();
      // The lower bound of 1 matters to the constructor, which divides by this value to get the
      // frame length.
      if (!ParseInt(v, n) || n < 1 || n > 1000)
        throw std::invalid_argument("--fps needs a whole number from 1 to 1000, not " + v);
      o.fps = static_cast<int>(n);
    } else if (a == "--host-sdk") {
      o.hostSdk = driver::ParseHostSdk(value());
    } else if (a == "--safe-area") {
      o.safeArea = driver::ParseSafeArea(value());
    } else if (a == "--script") {
      o.script = value();
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--autoplay") {
      long long n = 0;
      const std::string& v = value();
      if (!ParseInt(v, n) || n < 1 || n > 100000)
        throw std::invalid_argument("--autoplay needs a number of runs from 1 to 100000, not " + v);
      o.autoplay = static_cast<int>(n);
    } else {
      throw std::invalid_argument("unknown option " + a);
    }
  }
  if (!headless) throw std::invalid_argument("only the headless mode exists so far: pass --headless");
  return o;
}

// The frame length is read from options_, not from the parameter, which has been moved from by
// then. This relies on options_ being declared before backend_ in the class, as members are
// initialised in declaration order.
HeadlessDriver::HeadlessDriver(DriverOptions options)
    : options_(std::move(options)), backend_(1.0 / options_.fps) {}

// The host's SDK level and the safe area are set before the scene loads, so code that runs during
// loading finds them in place. Exceptions from loading pass through to the caller; Main turns them
// into exit codes.
void HeadlessDriver::Start() {
  if (HostDevice* device = PhoneHost::CurrentDevice()) device->SetSdkLevel(options_.hostSdk);
  driver::ApplySafeArea(options_.safeArea);
  driver::LoadMainScene(driver::PrepareMainScene(options_.dataDir, options_.seed,
                                                 options_.sceneFile, options_.mode));
  // The first frame starts the stage.
  StepFrames(1);
}

void HeadlessDriver::StepFrames(int frames) { backend_.StepFrames(frames); }

double HeadlessDriver::GameTime() const { return Shortest(Time::time()); }

// With no stage instance the answer is also "preparing", so a caller that must tell the two apart
// has to check for the instance itself, as State does.
std::string HeadlessDriver::PhaseName() const {
  if (!StageManager::ExistsInstance()) return "preparing";
  return StagePhaseName(StageManager::Instance()->Phase());
}

// Builds a snapshot without stepping a frame. Without a stage or an actor manager it returns ok
// false and an error; a successful snapshot has no ok field. Empty list entries are left out, so
// the arrays can be shorter than the lists behind them.
Json HeadlessDriver::State() const {
  Json s = Json::object();
  if (!StageManager::ExistsInstance() || !ActorManager::ExistsInstance()) {
    s["ok"] = false;
    s["error"] = "no stage is loaded";
    return s;
  }
  auto stage = StageManager::Instance();
  auto actors = ActorManager::Instance();
  s["stage"] = stage->stageNum;
  s["coins"] = stage->coinNum;
  s["price"] = stage->GetPlayerCost();
  s["purchases"] = stage->purchaseNum;
  s["phase"] = PhaseName();
  s["time"] = GameTime();
  Json texts = Json::object();
  // A missing text object is reported as an empty string, which keeps the keys present whatever
  // the scene contains.
  texts["stage"] = stage->text_stage ? stage->text_stage->text : "";
  texts["coin"] = stage->text_coin ? stage->text_coin->text : "";
  texts["price"] =
      stage->startPanel && stage->startPanel->text_coin ? stage->startPanel->text_coin->text : "";
  s["texts"] = texts;
  Json panels = Json::object();
  panels["start"] = stage->startPanel && stage->startPanel->gameObject()->activeSelf();
  panels["result"] = stage->resultPanel && stage->resultPanel->gameObject()->activeSelf();
  Json help = driver::HelpState();
  panels["help"] = help["open"];
  s["panels"] = panels;
  s["help"] = help;
  s["presentation"] = driver::PresentationState();
  Json grid = Json::array();
  for (const auto& p : actors->playerLists) {
    if (!p) continue;
    Vector3 pos = p->transform()->position();
    Json f = Json::object();
    f["cell"] = p->posIndex;
    f["tier"] = p->tier;
    f["hp"] = p->currentHp;
    f["label"] = p->text_debug ? p->text_debug->text : "";
    f["x"] = Shortest(pos.x);
    f["z"] = Shortest(pos.z);
    grid.push_back(f);
  }
  s["grid"] = grid;
  Json groups = Json::array();
  for (const auto& g : actors->groupLists) {
    if (!g) continue;
    Json j = Json::object();
    j["lane"] = g->index;
    j["active"] = g->isActive;
    j["goaled"] = g->isGoaled;
    j["defeated"] = g->isDefeated;
    j["z"] = Shortest(g->transform()->position().z);
    j["fighters"] = g->Players().size();
    groups.push_back(j);
  }
  s["groups"] = groups;
  Json enemies = Json::array();
  for (std::size_t i = 0; i < actors->enemyLists.size(); ++i) {
    const auto& e = actors->enemyLists[i];
    if (!e) continue;
    Json j = Json::object();
    // An enemy's place follows from its list index, row by row, so skipped empty slots must still
    // count. If COLUMN_COUNT were 3, index 7 would be row 2, lane 1.
    j["row"] = i / StageManager::COLUMN_COUNT;
    j["lane"] = i % StageManager::COLUMN_COUNT;
    j["tier"] = e->tier;
    j["hp"] = e->currentHp;
    j["alive"] = e->IsAlive();
    enemies.push_back(j);
  }
  s["enemies"] = enemies;
  Json chests = Json::array();
  for (std::size_t i = 0; i < actors->chestLists.size(); ++i) {
    const auto& c = actors->chestLists[i];
    if (!c) continue;
    chests.push_back(Json{{"lane", i}, {"open", c->IsOpen()}});
  }
  s["chests"] = chests;
  s["sound"] = SceneSound::State();
  return s;
}

// Answers with the help state in every case but an unknown word. If the button is missing or
// cannot be clicked, nothing is pressed and ok is false beside the unchanged state.
Json HeadlessDriver::PressHelp(const std::string& word) {
  if (word != "open" && word != "next" && word != "prev" && word != "close")
    return Fail("help takes one of open, next, prev, close");
  Ref<Button> button = driver::HelpButton(word);
  if (!button || !UITestInput::IsClickable(button)) {
    Json j = driver::HelpState();
    j["ok"] = false;
    return j;
  }
  UITestInput::ClickButton(button);
  StepFrames(2);
  // Turning a page takes longer than the click. These extra frames depend on the fps, and the
  // state is read after them.
  if (word == "next" || word == "prev") StepFrames(driver::HelpSlideFrames(options_.fps));
  Json j = driver::HelpState();
  j["ok"] = true;
  return j;
}

// Any name other than buy or start yields the next button, so callers must pass one of the three
// known words. An empty reference means that the stage, the panel or the button does not exist.
Ref<Button> HeadlessDriver::FindButton(const std::string& which) const {
  if (!StageManager::ExistsInstance()) return {};
  auto stage = StageManager::Instance();
  if (which == "buy") return stage->startPanel ? stage->startPanel->button_buy : Ref<Button>();
  if (which == "start") return stage->startPanel ? stage->startPanel->button_start : Ref<Button>();
  return stage->resultPanel ? stage->resultPanel->button_next : Ref<Button>();
}

// Reports whether the press had its effect, not just whether it was made: a higher purchase count
// for buy, a phase other than preparing for start, a new stage instance for next.
Json HeadlessDriver::PressButton(const std::string& which) {
  Ref<Button> button = FindButton(which);
  // A greyed-out Buy button still takes the press (which does nothing), as when it was pressed
  // without the coins for it.
  bool greyedBuy = which == "buy" && button && UITestInput::IsReachable(button);
  // Past this check a stage is known to exist, because FindButton returns an empty reference
  // without one. That is why the stage can be used below without another test.
  if (!button || !(UITestInput::IsClickable(button) || greyedBuy)) return Json{{"ok", false}};
  auto stage = StageManager::Instance();
  // The purchase count and the stage's identity are taken before the click, as they are what the
  // outcome is compared with.
  int purchases = stage->purchaseNum;
  const void* stageId = stage.BlockId();
  UITestInput::ClickButton(button);
  StepFrames(2);  // press, then release: the click lands in the second frame
  if (which == "buy") {
    // The instance is checked again because frames have run since the click. A press on a
    // greyed-out button leaves the count as it was and so gives ok false.
    bool bought = StageManager::ExistsInstance() && StageManager::Instance()->purchaseNum > purchases;
    return Json{{"ok", bought}};
  }
  if (which == "start") return Json{{"ok", PhaseName() != "preparing"}};
  // next: the screen fades out, the scene reloads at the end of the fade's last frame, and one
  // more frame starts the stage.
  auto reloaded = [&] {
    return StageManager::ExistsInstance() && StageManager::Instance().BlockId() != stageId;
  };
  // Waits at most four seconds' worth of frames, 240 at 60 fps, and stops as soon as a different
  // stage instance appears. If none does, the loop ends anyway and the answer is ok false.
  for (int i = 0; i < 4 * options_.fps && !reloaded(); ++i) StepFrames(1);
  StepFrames(1);
  return Json{{"ok", reloaded()}};
}

// A frame follows each pointer change so that the game sees every position. When both points are
// equal the move steps are skipped, which makes a tap of two frames: down, then up.
void HeadlessDriver::Gesture(Vector2 from, Vector2 to) {
  InputInjector::SetPointer(from, true);
  StepFrames(1);
  bool moves = (to - from).sqrMagnitude() > 0.0f;
  if (moves) {
    for (int i = 1; i <= kDragFrames; ++i) {
      // Counting from 1 avoids repeating the press position, and the last step has t = 12/12 = 1,
      // so the pointer is already at the target for a frame before the release.
      float t = static_cast<float>(i) / kDragFrames;
      InputInjector::SetPointer(Vector2::Lerp(from, to, t), true);
      StepFrames(1);
    }
  }
  InputInjector::SetPointer(to, false);
  StepFrames(1);
}


// The command word counts as an argument, so three mean a cell target and four a ground point. An
// ok answer says only that the gesture was carried out; MergeOnce and StackLanes check the grid
// afterwards to learn whether it changed anything.
Json HeadlessDriver::Drag(const std::vector<std::string>& args) {
  if (args.size() != 3 && args.size() != 4)
    return Fail("drag needs FROM TO (cells) or FROM X Z (a ground point)");
  long long from = 0;
  if (!ParseInt(args[1], from)) return Fail("FROM is not a cell number: " + args[1]);
  // Checked while the number is still a long long, so the later cast to int cannot turn a huge
  // value into a valid cell.
  if (from < 0 || from >= StageManager::PlayerPosIndexCount())
    return Fail("cell " + args[1] + " is outside 0 ... 14");
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  auto actors = ActorManager::Instance();
  // Stays at -1 for a ground point. The value is handed to DragPoints and later selects the branch
  // that projects the target.
  long long to = -1;
  Vector3 target;
  if (args.size() == 3) {
    if (!ParseInt(args[2], to)) return Fail("TO is not a cell number: " + args[2]);
    if (to < 0 || to >= StageManager::PlayerPosIndexCount())
      return Fail("cell " + args[2] + " is outside 0 ... 14");
  } else {
    double x = 0, z = 0;
    if (!ParseNumber(args[2], x)) return Fail("X is not a number: " + args[2]);
    if (!ParseNumber(args[3], z)) return Fail("Z is not a number: " + args[3]);
    if (std::fabs(x) > 1e4 || std::fabs(z) > 1e4) return Fail("the ground point is out of range");
    target = Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z));
  }
  Ref<Player> fighter = actors->GetPlayerInPosIndex(static_cast<int>(from));
  if (!fighter) return Fail("no fighter in cell " + args[1]);
  Ref<Camera> cam = Camera::main();
  if (!cam) return Fail("no main camera");
  Vector2 start, end;
  // DragPoints reports failure through a non-empty message and otherwise fills in the screen
  // points. For a ground point, the end it gives is replaced below.
  if (std::string e = driver::DragPoints(fighter, static_cast<int>(to), start, end); !e.empty())
    return Fail(e);
  if (to < 0) {
    Vector3 e = cam->WorldToScreenPoint(target);
    // The z of a screen point is its distance in front of the camera. At zero or less the point
    // lies level with or behind it, and x and y are no usable pointer position.
    if (e.z <= 0.0f) return Fail("the ground point is not in view");
    end = Vector2(e.x, e.y);
  }
  Gesture(start, end);
  return Ok();
}

// Presses and releases at the point where a drag of this fighter would begin. Equal start and end
// points make Gesture leave out the movement.
Json HeadlessDriver::Tap(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail("tap needs CELL");
  long long cell = 0;
  if (!ParseInt(args[1], cell)) return Fail("CELL is not a cell number: " + args[1]);
  if (cell < 0 || cell >= StageManager::PlayerPosIndexCount())
    return Fail("cell " + args[1] + " is outside 0 ... 14");
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  Ref<Player> fighter = ActorManager::Instance()->GetPlayerInPosIndex(static_cast<int>(cell));
  if (!fighter) return Fail("no fighter in cell " + args[1]);
  Vector2 p, unused;
  // With -1 there is no target cell, so just the start point is used.
  if (std::string e = driver::DragPoints(fighter, -1, p, unused); !e.empty()) return Fail(e);
  Gesture(p, p);
  return Ok();
}

// Does its own press and release instead of calling Gesture, because the held cell has to be read
// in between.
Json HeadlessDriver::Grab(const std::vector<std::string>& args) {
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  Vector2 p;
  if (std::string e = driver::ParseScreenPoint(args, p); !e.empty()) return Fail(e);
  // A press there and a release without moving: the fighter the press took, if any.
  InputInjector::SetPointer(p, true);
  StepFrames(1);
  // Must come after the frame that handles the press and before the release, or there would be no
  // held fighter to report.
  int cell = driver::HeldCell();
  InputInjector::SetPointer(p, false);
  StepFrames(1);
  return Json{{"ok", true}, {"cell", cell}};
}

// Succeeds at once, without stepping a frame, if the phase already holds. The limit counts frames
// at the configured rate rather than game time, so a changed time scale does not alter how many
// frames are run.
Json HeadlessDriver::Until(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) return Fail("until needs PHASE [MAXSECONDS]");
  static const char* phases[] = {"preparing", "running", "won", "result", "lost"};
  if (std::find(std::begin(phases), std::end(phases), args[1]) == std::end(phases))
    return Fail("unknown phase " + args[1]);
  double limit = kDefaultUntilSeconds;
  if (args.size() == 3 && (!ParseNumber(args[2], limit) || limit < 0 || limit > 1e6))
    return Fail("MAXSECONDS is not a number from 0 to 1000000: " + args[2]);
  // Rounds up so that a short positive limit still gets a frame: 0.01 s at 60 fps is 0.6, hence 1.
  // The largest allowed values, 1000000 s at 1000 fps, give 1000000000, which still fits an int.
  auto maxFrames = static_cast<int>(std::ceil(limit * options_.fps));
  bool reached = PhaseName() == args[1] ||
                 backend_.StepUntil([&] { return PhaseName() == args[1]; }, maxFrames);
  if (!reached) return Fail("timeout");
  return Json{{"ok", true}, {"time", GameTime()}};
}

// Exceptions thrown by a command become a failure answer, so one bad command does not end the
// session. The progress and saveError fields are added afterwards and therefore go on failed
// answers too.
std::optional<std::string> HeadlessDriver::Execute(std::string_view line) {
  std::vector<std::string> args = Split(line);
  // The emptiness test has to come first, since the second half reads the first word.
  if (args.empty() || args[0][0] == '#') return std::nullopt;
  const std::string& cmd = args[0];
  Json answer;
  try {
    if (cmd == "state") {
      answer = args.size() == 1 ? State() : Fail("state takes no arguments");
    } else if (cmd == "buy" || cmd == "start" || cmd == "next") {
      answer = args.size() == 1 ? PressButton(cmd) : Fail(cmd + " takes no arguments");
    } else if (cmd == "help") {
      answer = args.size() <= 2 ? PressHelp(args.size() == 2 ? args[1] : "open")
                                : Fail("help takes one of open, next, prev, close");
    } else if (cmd == "drag") {
      answer = Drag(args);
    } else if (cmd == "tap") {
      answer = Tap(args);
    } else if (cmd == "grab") {
      answer = Grab(args);
    } else if (cmd == "frames") {
      long long n = 0;
      if (args.size() != 2 || !ParseInt(args[1], n) || n < 0 || n > 10000000) {
        answer = Fail("frames needs a whole number from 0 to 10000000");
      } else {
        StepFrames(static_cast<int>(n));
        answer = Json{{"ok", true}, {"time", GameTime()}};
      }
    } else if (cmd == "seconds") {
      double s = 0;
      if (args.size() != 2 || !ParseNumber(args[1], s) || s < 0 || s > 1e6) {
        answer = Fail("seconds needs a number from 0 to 1000000");
      } else {
        // The small subtraction absorbs floating-point error before rounding up. At 100 fps, 0.07
        // s multiplies out to slightly more than 7 and would otherwise run 8 frames instead of 7.
        // Zero seconds still gives zero frames.
        StepFrames(static_cast<int>(std::ceil(s * options_.fps - 1e-9)));
        answer = Json{{"ok", true}, {"time", GameTime()}};
      }
    } else if (cmd == "until") {
      answer = Until(args);
    } else if (cmd == "timescale") {
      double x = 0;
      if (args.size() != 2 || !ParseNumber(args[1], x) || x < 0 || x > 100) {
        answer = Fail("timescale needs a number from 0 to 100");
      } else {
        // Zero is allowed. The frames, seconds and until commands still end then, because they are
        // bounded by frame counts.
        Time::SetTimeScale(static_cast<float>(x));
        answer = Ok();
      }
    } else if (cmd == "back") {
      InputInjector::PressKey(KeyCode::Escape);
      StepFrames(1);
      answer = Ok();
    } else if (cmd == "quit") {
      // Just sets the flag. The answer to quit is still written, and Run stops before reading
      // another line.
      quit_ = true;
      answer = Ok();
    } else {
      answer = Fail("unknown command " + cmd);
    }
  } catch (const std::exception& e) {
    answer = Fail(e.what());
  }
  // The progress after the command, as its saves have left it: a caller that reads this answer
  // knows what a restart must find.
  if (options_.progress && StageManager::ExistsInstance() && ActorManager::ExistsInstance()) {
    auto stage = StageManager::Instance();
    Json grid = Json::array();
    for (const auto& p : ActorManager::Instance()->playerLists)
      if (p) grid.push_back(Json::array({p->posIndex, p->tier}));
    answer["progress"] = Json{{"stage", stage->stageNum},     {"coins", stage->coinNum},
                              {"purchases", stage->purchaseNum}, {"price", stage->GetPlayerCost()},
                              {"phase", PhaseName()},          {"grid", grid}};
  }
  // While progress cannot be saved every answer says so (the game itself goes on).
  if (const auto& notice = PomeloStorageManager::SaveFailureNotice(); !notice.empty())
    answer["saveError"] = notice;
  return answer.dump();
}

// The flag is tested before getline, so nothing after quit is taken from the input. Each answer is
// flushed because a caller on a pipe may wait for it before sending the next command. Failed
// commands do not change the exit code.
int HeadlessDriver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  while (!quit_ && std::getline(in, line)) {
    if (auto answer = Execute(line)) out << *answer << '\n' << std::flush;
  }
  return 0;
}

// Collects the candidate cell pairs first and then tries them, stopping at the first merge because
// the collected pairs describe the grid before it. Call it again to look for the next merge.
bool HeadlessDriver::MergeOnce(int maxResult) {
  if (!ActorManager::ExistsInstance()) return false;
  auto actors = ActorManager::Instance();
  int tiers = actors->GetMaxTierCount();
  // Every pair of equal tiers in the grid's list order, each drag also the other way round: a
  // drag whose pointer finds the wrong fighter or nothing (a panel in the way) does not stop
  // the others from being tried.
  std::vector<std::pair<int, int>> drags;
  const auto& list = actors->playerLists;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      if (!list[i] || !list[j] || list[i]->tier != list[j]->tier) continue;
      int t = list[i]->tier;
      // Merging two fighters of tier t gives tier t + 1, which must exist and stay within
      // maxResult. With 10 tiers, numbered from 0, a pair of tier 9 is skipped because 10 is not
      // below 10.
      if (t + 1 >= tiers || t + 1 > maxResult) continue;
      drags.emplace_back(list[i]->posIndex, list[j]->posIndex);
      drags.emplace_back(list[j]->posIndex, list[i]->posIndex);
    }
  }
  // Whether the pointer can grab the fighter of a cell, looked at once per cell: a failed drag
  // leaves the grid as it was.
  std::map<int, bool> grabbable;
  auto canGrab = [&](const Ref<Player>& p) {
    // The emplace adds an entry only for a cell not seen yet, and just then is the costlier
    // projection done. Later calls return the stored result.
    auto [it, added] = grabbable.emplace(p->posIndex, false);
    if (added) {
      Vector2 start, unused;
      it->second = driver::DragPoints(p, -1, start, unused).empty();
    }
    return it->second;
  };
  for (auto [from, to] : drags) {
    // The pairs hold cell numbers, so the fighters are looked up and compared again before each
    // drag; frames have run since the list was made.
    Ref<Player> a = actors->GetPlayerInPosIndex(from), b = actors->GetPlayerInPosIndex(to);
    if (!a || !b || a->tier != b->tier || !canGrab(a)) continue;
    std::size_t before = actors->playerLists.size();
    Json r = Drag({"drag", std::to_string(from), std::to_string(to)});
    // A merge shows as a shorter fighter list. The ok of the drag alone does not prove one.
    if (r.value("ok", false) && actors->playerLists.size() < before) return true;
  }
  return false;
}

namespace {

// What a fighter or an enemy brings to a fight: its hit points times its attack.
double Power(int hp, int atk) { return static_cast<double>(std::max(hp, 0)) * std::max(atk, 0); }

}  // namespace

// Picks a lane, then the strongest fighters, then drags those outside the lane into it one by one.
// The moves are real drags, so any can fail; the work stops there and the count so far is
// returned. It does nothing with fewer than two fighters.
int HeadlessDriver::StackLanes() {
  if (!ActorManager::ExistsInstance() || !StageManager::ExistsInstance()) return 0;
  auto actors = ActorManager::Instance();
  constexpr int kLanes = StageManager::COLUMN_COUNT;
  const int cells = StageManager::PlayerPosIndexCount();
  // Cells are numbered row by row, so cell % kLanes is the lane and lane + r * kLanes is that
  // lane's cell in row r. The quotient is the number of rows, and thus how many fighters a lane
  // can hold.
  const int perLane = cells / kLanes;
  // The lane to stack: the one whose enemies bring the least, then the one holding the most.
  std::vector<double> threat(kLanes, 0.0), held(kLanes, 0.0);
  for (std::size_t i = 0; i < actors->enemyLists.size(); ++i) {
    const auto& e = actors->enemyLists[i];
    // Enemies that never hit (gunner mode) threaten by their hit points alone.
    if (e && e->IsAlive()) threat[i % kLanes] += e->atk > 0 ? Power(e->currentHp, e->atk) : e->currentHp;
  }
  std::vector<Ref<Player>> fighters;
  for (const auto& p : actors->playerLists) {
    if (!p) continue;
    fighters.push_back(p);
    held[p->posIndex % kLanes] += Power(p->currentHp, p->atk);
  }
  if (fighters.size() < 2) return 0;
  int lane = 0;
  // Strict comparisons leave a full tie with the lower lane number. A lane without living enemies
  // has threat 0, so no other lane can beat it on threat.
  for (int l = 1; l < kLanes; ++l) {
    if (threat[l] < threat[lane] || (threat[l] == threat[lane] && held[l] > held[lane])) lane = l;
  }
  // The strongest fighters, those already in the lane first among equals.
  std::stable_sort(fighters.begin(), fighters.end(), [&](const Ref<Player>& a, const Ref<Player>& b) {
    double pa = Power(a->currentHp, a->atk), pb = Power(b->currentHp, b->atk);
    if (pa != pb) return pa > pb;
    // Comparing two bools with > puts the fighter already in the lane first, which saves a drag.
    // Remaining ties keep their list order through the stable sort.
    return (a->posIndex % kLanes == lane) > (b->posIndex % kLanes == lane);
  });
  // Capped at the lane's capacity, so while a chosen fighter stands outside the lane, at least one
  // lane cell is not held by another chosen one.
  fighters.resize(std::min<std::size_t>(fighters.size(), perLane));
  auto chosen = [&](const Ref<Player>& p) {
    return std::find(fighters.begin(), fighters.end(), p) != fighters.end();
  };
  auto move = [&](const Ref<Player>& p, int cell) {
    Drag({"drag", std::to_string(p->posIndex), std::to_string(cell)});
    // Success is read from the fighter's own cell after the drag, because Drag answers ok even if
    // the fighter ended up elsewhere.
    return p->posIndex == cell;
  };
  int moved = 0;
  for (const auto& p : fighters) {
    if (p->posIndex % kLanes == lane) continue;
    // A cell of the lane not held by a chosen fighter; its occupant makes room first.
    int cell = -1;
    // Takes the first row whose cell is empty or holds a fighter that was not chosen. With 3 lanes
    // and lane 1, the cells tried are 1, 4, 7 and so on.
    for (int r = 0; r < perLane && cell < 0; ++r) {
      Ref<Player> there = actors->GetPlayerInPosIndex(lane + r * kLanes);
      if (!there || !chosen(there)) cell = lane + r * kLanes;
    }
    if (cell < 0) break;
    if (Ref<Player> there = actors->GetPlayerInPosIndex(cell)) {
      int free = -1;
      for (int c = 0; c < cells && free < 0; ++c)
        if (c % kLanes != lane && !actors->GetPlayerInPosIndex(c)) free = c;
      // The occupant can go only to an empty cell outside the lane. On a full grid there is none,
      // and stacking ends without a swap being tried, as dropping onto a fighter could merge the
      // two.
      if (free < 0 || !move(there, free)) break;
    }
    if (!move(p, cell)) break;
    ++moved;
  }
  return moved;
}

// Each run goes through buying and merging, the start, the fight and the return to a fresh stage,
// then writes its line. A lost run is a normal result; exit code 1 means that a run could not be
// started or did not end in time.
int HeadlessDriver::Autoplay(int runs, std::ostream& out) {
  constexpr double kRunLimit = 600.0;  // seconds of game time before a run counts as stuck
  auto maxFrames = static_cast<int>(kRunLimit * options_.fps);
  // The run lines are the output: the game's information lines stay off the console, its
  // warnings and errors still reach standard error.
  Debug::SetConsoleEnabled(false);
  int sink = Debug::AddSink([](LogLevel level, std::string_view text) {
    if (level != LogLevel::Info) std::cerr << LogLevelName(level) << ": " << text << "\n";
  });
  // Undoes both console changes when the function is left, whether by one of its returns or by an
  // exception.
  struct SinkGuard {
    int id;
    ~SinkGuard() {
      Debug::RemoveSink(id);
      Debug::SetConsoleEnabled(true);
    }
  } guard{sink};
  int lostAt = 0;  // the stage of the last run when it was lost
  for (int run = 1; run <= runs; ++run) {
    if (!StageManager::ExistsInstance()) {
      out << "run " << run << ": no stage is loaded\n";
      return 1;
    }
    // Buy while affordable and merge while two fighters share a tier; a merge frees a cell.
    for (int round = 0; round < 64; ++round) {
      int bought = 0;
      while (bought < 15 && PressButton("buy").value("ok", false)) ++bought;
      bool merged = MergeOnce();
      // Ends the rounds once neither a purchase nor a merge happened, since another round would
      // find the same grid and coins. The bound of 64 keeps the loop finite regardless.
      if (!merged && bought == 0) break;
    }
    auto stage = StageManager::Instance();
    int stageNum = stage->stageNum;
    // No lane won the last try here: the strongest fighters go into one lane together.
    if (lostAt == stageNum) StackLanes();
    const char* mode = stage->gameMode == GameMode::Gunner ? "gunner" : "warrior";
    // Counted before the start, so the run line shows the fighters that went into the fight and
    // not the survivors.
    std::map<int, int> tiers;
    for (const auto& p : ActorManager::Instance()->playerLists)
      if (p) ++tiers[p->tier];
    if (!PressButton("start").value("ok", false)) {
      out << "run " << run << ": the start button could not be pressed\n";
      return 1;
    }
    double started = GameTime();
    auto ended = [this] {
      std::string p = PhaseName();
      return p == "won" || p == "lost";
    };
    // The limit is a frame count derived from the fps: 600 s at 60 fps is 36000 frames.
    if (!backend_.StepUntil(ended, maxFrames)) {
      out << "run " << run << ": stage " << stageNum << " found no end within " << kRunLimit
          << " s of game time\n";
      return 1;
    }
    double seconds = GameTime() - started;
    bool won = PhaseName() == "won";
    // A win clears the mark. After a loss the next run on the same stage stacks its lanes before
    // starting.
    lostAt = won ? 0 : stageNum;
    // What follows the run: the result panel and its next button, or the retry.
    if (won) {
      // The wait comes before the press because the next button belongs to the result panel.
      backend_.StepUntil([this] { return PhaseName() == "result"; }, maxFrames);
      PressButton("next");
    } else {
      backend_.StepUntil([this] { return PhaseName() == "preparing"; }, maxFrames);
    }
    std::ostringstream line;
    line << "run " << run << ": stage " << stageNum << ", " << mode << ", "
         << (won ? "won " : "lost") << " after ";
    // The fixed format with one decimal affects just the seconds; the integers after it print as
    // usual.
    line.setf(std::ios::fixed);
    line.precision(1);
    line << seconds << " s; coins " << StageManager::Instance()->coinNum << "; fighters";
    // Walks the map backwards to list the highest tier first, for example "1x tier 4 3x tier 2".
    for (auto it = tiers.rbegin(); it != tiers.rend(); ++it)
      line << " " << it->second << "x tier " << it->first;
    out << line.str() << "\n" << std::flush;
  }
  return 0;
}

// Exit code 2 stands for bad options or an unreadable script, 3 for bad scene data and 1 for any
// other failure to start. After that the code comes from Autoplay or Run.
int HeadlessDriver::Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  DriverOptions options;
  try {
    options = DriverOptions::Parse(args);
  } catch (const std::invalid_argument& e) {
    std::cerr << "tierlane: " << e.what() << "\n" << kUsage << "\n";
    return 2;
  }
  std::ifstream file;
  // Points at standard input unless a script is named. The file stream is declared outside the
  // block so that it is still open when Run reads from it.
  std::istream* in = &std::cin;
  if (!options.script.empty() && options.script != "-") {
    file.open(options.script);
    if (!file) {
      std::cerr << "tierlane: cannot read the script " << options.script << "\n";
      return 2;
    }
    in = &file;
  }
  HeadlessDriver driver(options);
  try {
    driver.Start();
  } catch (const SceneDataError& e) {
    std::cerr << "tierlane: scene data error: " << e.what() << "\n";
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "tierlane: " << e.what() << "\n";
    return 1;
  }
  // The driver was given a copy of the options, so they can still be read here. With autoplay on,
  // the input stream is not read at all.
  if (options.autoplay > 0) return driver.Autoplay(options.autoplay, std::cout);
  return driver.Run(*in, std::cout);
}

}  // namespace tl
