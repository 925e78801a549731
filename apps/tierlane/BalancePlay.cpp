#include "BalancePlay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "DriverCommon.h"
#include "HeadlessDriver.h"
#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "scene/MainScene.h"

namespace tl::balance {

const char* StrategyName(Strategy s) {
  switch (s) {
    case Strategy::Greedy: return "greedy";
    case Strategy::Saver: return "saver";
    case Strategy::Capped: return "capped";
  }
  return "?";
}

std::optional<Strategy> ParseStrategy(std::string_view name) {
  for (Strategy s : kStrategies)
    if (name == StrategyName(s)) return s;
  return std::nullopt;
}

namespace {

using Store = PomeloStorageManager;
constexpr double kRunLimit = 600.0;  // game seconds before a run counts as one that found no end
constexpr int kFps = 60;

struct Job {
  std::string kind;
  GameMode mode = GameMode::Warrior;
  Strategy strategy = Strategy::Greedy;
  int cap = 4;
  int stage = 1;
  Json save;  // null: a new player
  int tries = 1, from = 0, to = 0;
  int seed = 0;
};

// One run from the start button to the judgement.
struct RunResult {
  bool won = false;
  bool stuck = false;  // no judgement within kRunLimit
  double seconds = 0;
  int topTier = -1;
};

class Worker {
 public:
  Worker(SceneData data, std::string dataDir)
      : data_(std::move(data)), dataDir_(std::move(dataDir)), driver_(Options()) {}

  // The layouts of each mode, from a build of the scene.
  Json Info() {
    Json layouts = Json::object();
    for (GameMode m : {GameMode::Warrior, GameMode::Gunner}) {
      Load(Json(), m, 0);
      layouts[m == GameMode::Gunner ? "gunner" : "warrior"] = Stage().GetStageDataCount();
    }
    return Json{{"ok", true}, {"layouts", layouts}};
  }

  Json Run(const Job& job) {
    return job.kind == "chain" ? Chain(job) : Tries(job);
  }

 private:
  DriverOptions Options() const {
    DriverOptions o;
    o.dataDir = dataDir_;
    return o;
  }

  bool Ok(const std::string& command) {
    auto answer = driver_.Execute(command);
    return answer && Json::parse(*answer).value("ok", false);
  }

  static StageManager& Stage() { return *StageManager::Instance(); }
  static StagePhase Phase() { return StageManager::Instance()->Phase(); }

  // The save of the current moment as a job carries it.
  static Json Snapshot() {
    auto& s = Stage();
    Json grid = Json::array();
    for (const auto& p : ActorManager::Instance()->playerLists)
      if (p) grid.push_back(Json::array({p->posIndex, p->tier}));
    return Json{{"stage", s.stageNum}, {"coins", s.coinNum}, {"purchases", s.purchaseNum},
                {"grid", grid}};
  }

  // Puts `save` into the data directory through the game's store (as the game writes it) and
  // loads the stage scene from it.
  void Load(const Json& save, GameMode mode, int seed) {
    // A fresh engine for every load: clocks start at zero, so a run plays the same whatever the
    // worker played before (a clock grown large loses precision and shifts timings).
    Engine::Reset();
    Store::Reset();
    for (const char* suffix : {"", ".bak"})
      FileIO::Remove(Store::ToPath(PomeloStorageFilename::Main_Data) + suffix);
    if (!save.is_null()) {
      PlayerInfoWrapper grid;
      for (const auto& g : save["grid"]) grid.infos.push_back({g[0].get<int>(), g[1].get<int>()});
      Store::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", grid);
      Store::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", save["stage"].get<int>());
      Store::Save(PomeloStorageFilename::Main_Data, "COIN_NUM", save["coins"].get<float>());
      Store::Save(PomeloStorageFilename::Main_Data, "PURCHASE_NUM", save["purchases"].get<float>());
    }
    Store::Reset();
    Random::InitState(seed);
    MainSceneOptions options;
    options.data = data_;
    options.modeOverride = mode;
    driver::LoadMainScene(std::move(options));
    backend_.StepFrames(1);  // the first frame starts the stage
  }

  // One merge of a pair whose result is at most tier `maxResult`, as the autoplay merges.
  bool MergeOnce(int maxResult) { return driver_.MergeOnce(maxResult); }

  static int Count(int tier) {
    int n = 0;
    for (const auto& p : ActorManager::Instance()->playerLists)
      if (p && p->tier == tier) ++n;
    return n;
  }

  static int Free() {
    return StageManager::PlayerPosIndexCount() -
           static_cast<int>(ActorManager::Instance()->playerLists.size());
  }

  // The price after the next purchase: the controller's own formula one purchase on.
  static int PriceAfterNext() {
    auto& s = Stage();
    s.purchaseNum += 1;
    int price = s.GetPlayerCost();
    s.purchaseNum -= 1;
    return price;
  }

  // `stack`: the last try at this stage was lost, so the strongest fighters go into one lane
  // together afterwards, as the autoplay does.
  void Prepare(Strategy strategy, int cap, bool stack) {
    constexpr int kNoCap = 1 << 20;
    switch (strategy) {
      case Strategy::Greedy:
      case Strategy::Capped: {
        // The autoplay's rounds: buy while affordable, then one merge; a merge frees a cell.
        int maxResult = strategy == Strategy::Capped ? cap : kNoCap;
        for (int round = 0; round < 64; ++round) {
          int bought = 0;
          while (bought < 15 && Ok("buy")) ++bought;
          bool merged = MergeOnce(maxResult);
          if (!merged && bought == 0) break;
        }
        break;
      }
      case Strategy::Saver: {
        for (int round = 0; round < 64; ++round) {
          while (MergeOnce(kNoCap)) {
          }
          auto& s = Stage();
          int price = s.GetPlayerCost();
          bool partner = Count(0) > 0 && ActorManager::Instance()->GetMaxTierCount() > 1;
          if (partner && Free() >= 1 && s.coinNum >= price) {
            if (!Ok("buy")) break;
          } else if (Free() >= 2 && s.coinNum >= price + PriceAfterNext()) {
            if (!Ok("buy") || !Ok("buy")) break;
          } else {
            break;
          }
        }
        break;
      }
    }
    if (stack) driver_.StackLanes();
  }

  static int TopTier() {
    int top = -1;
    for (const auto& p : ActorManager::Instance()->playerLists)
      if (p) top = std::max(top, p->tier);
    return top;
  }

  // Presses start after the strategy's preparation and waits for the judgement.
  RunResult PlayPrepared() {
    RunResult r;
    r.topTier = TopTier();
    if (!Ok("start")) {
      r.stuck = true;
      return r;
    }
    double started = Time::timeAsDouble();
    bool ended = backend_.StepUntil(
        [] {
          StagePhase p = Phase();
          return p == StagePhase::Won || p == StagePhase::Lost;
        },
        static_cast<int>(kRunLimit * kFps));
    r.seconds = Time::timeAsDouble() - started;
    r.stuck = !ended;
    r.won = ended && Phase() == StagePhase::Won;
    return r;
  }

  Json Chain(const Job& job) {
    Load(job.save, job.mode, job.seed);
    auto& s = Stage();
    Json out{{"ok", true}, {"kind", "chain"}, {"coinsIn", s.coinNum}, {"priceIn", s.GetPlayerCost()}};
    int stage = s.stageNum;
    int firstWin = 0, topTier = -1, stuck = 0, runs = 0, extraCoins = 0, played = 0;
    double seconds = 0;
    // The last lost runs: the grid they ran with, the coins they earned, their length.
    struct Lost {
      Json grid;
      int gain;
      double seconds;
    };
    std::vector<Lost> lost;
    for (int t = 1; t <= job.tries; ++t) {
      Prepare(job.strategy, job.cap, !lost.empty());
      Json grid = Snapshot()["grid"];
      std::size_t n = lost.size();
      // The tries left can only repeat the last lost run when two lost runs in a row had this
      // very grid and earned the same, and more coins cannot change what the player does: they
      // earned nothing, or the grid is full (no purchase possible) and the strategy found no
      // merge. A run depends on the grid alone, so those tries are counted without being
      // played.
      bool full = static_cast<int>(grid.size()) >= StageManager::PlayerPosIndexCount();
      if (n >= 2 && lost[n - 1].grid == grid && lost[n - 2].grid == grid &&
          lost[n - 1].gain == lost[n - 2].gain && (full || lost[n - 1].gain == 0)) {
        int left = job.tries - t + 1;
        runs += left;
        seconds += left * lost.back().seconds;
        extraCoins = left * lost.back().gain;
        break;
      }
      int coinsAtStart = Stage().coinNum;
      RunResult r = PlayPrepared();
      ++runs;
      ++played;
      seconds += r.seconds;
      topTier = r.topTier;
      if (r.stuck) {
        // A run without an end: start the stage again from what the player holds.
        ++stuck;
        Load(Snapshot(), job.mode, job.seed + t);
        lost.clear();
        continue;
      }
      if (r.won) {
        firstWin = t;
        backend_.StepUntil([] { return Phase() == StagePhase::Result; }, 10 * kFps);
        Ok("next");
        break;
      }
      backend_.StepUntil([] { return Phase() == StagePhase::Preparing; }, 10 * kFps);
      lost.push_back({grid, Stage().coinNum - coinsAtStart, r.seconds});
    }
    Json exit = Snapshot();
    exit["coins"] = exit["coins"].get<int>() + extraCoins;
    // No win: the stage is skipped with the coins and fighters the player has by now.
    if (firstWin == 0) exit["stage"] = stage + 1;
    out["firstWin"] = firstWin;
    out["coinsOut"] = exit["coins"];
    out["topTier"] = topTier;
    out["seconds"] = runs ? seconds / runs : 0.0;
    out["stuck"] = stuck;
    out["played"] = played;
    out["exit"] = exit;
    return out;
  }

  Json Tries(const Job& job) {
    int wins = 0, runs = 0, stuck = 0, played = 0;
    double seconds = 0;
    for (int t = job.from; t < job.to; ++t) {
      ++played;
      Load(job.save, job.mode, job.seed + t);
      int purchases = Stage().purchaseNum;
      Prepare(job.strategy, job.cap, false);
      RunResult r = PlayPrepared();
      // Without a purchase nothing random happened (a saved grid, no new fighter in a random
      // cell): every try from this save plays the same, so one stands for the rest.
      int count = !job.save.is_null() && Stage().purchaseNum == purchases ? job.to - t : 1;
      runs += count;
      wins += r.won ? count : 0;
      stuck += r.stuck ? count : 0;
      seconds += r.seconds * count;
      t += count - 1;
    }
    return Json{{"ok", true}, {"kind", "tries"}, {"wins", wins}, {"runs", runs},
                {"seconds", seconds}, {"stuck", stuck}, {"played", played}};
  }

  SceneData data_;
  std::string dataDir_;
  HeadlessDriver driver_;
  HeadlessBackend backend_{1.0 / kFps};
};

Job ParseJob(const Json& j) {
  Job job;
  job.kind = j.at("kind").get<std::string>();
  job.mode = j.at("mode").get<std::string>() == "gunner" ? GameMode::Gunner : GameMode::Warrior;
  auto s = ParseStrategy(j.at("strategy").get<std::string>());
  if (!s) throw std::invalid_argument("unknown strategy");
  job.strategy = *s;
  job.cap = j.value("cap", 4);
  job.stage = j.value("stage", 1);
  job.save = j.value("save", Json());
  job.tries = j.value("tries", 1);
  job.from = j.value("from", 0);
  job.to = j.value("to", 0);
  job.seed = j.value("seed", 0);
  return job;
}

// For tests of the tool's recovery: TIERLANE_BALANCE_CRASH=STAGE makes a worker die (killed
// by SIGKILL) on every job of that stage; STAGE:FILE only while FILE does not exist yet (it is
// created first), so the job fails once.
void CrashIfAsked(const Json& job) {
  const char* crashAt = std::getenv("TIERLANE_BALANCE_CRASH");
  if (!crashAt || !*crashAt || job.value("kind", std::string()) == "info") return;
  std::string s = crashAt;
  std::size_t colon = s.find(':');
  long long stage = 0;
  if (!driver::ParseInt(s.substr(0, colon), stage) || job.value("stage", 0) != stage) return;
  if (colon != std::string::npos) {
    int fd = ::open(s.substr(colon + 1).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return;  // already crashed once
    ::close(fd);
  }
  ::raise(SIGKILL);
}

}  // namespace

int WorkerMain(int argc, char** argv) {
  std::string scene, dataDir;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--scene") scene = argv[i + 1];
    else if (a == "--data-dir") dataDir = argv[i + 1];
  }
  if (scene.empty() || dataDir.empty()) {
    std::cerr << "tierlane balance-worker: needs --scene FILE --data-dir DIR\n";
    return 2;
  }
  // The answers are the output; the game's information lines stay off, its errors still show.
  Debug::SetConsoleEnabled(false);
  Debug::AddSink([](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) std::cerr << "worker: " << LogLevelName(level) << ": " << text << "\n";
  });
  try {
    DataPath::SetOverride(dataDir);
    Worker worker(MainScene::LoadData(scene), dataDir);
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.empty()) continue;
      Json answer;
      try {
        Json job = Json::parse(line);
        CrashIfAsked(job);
        answer = job.value("kind", std::string()) == "info" ? worker.Info()
                                                            : worker.Run(ParseJob(job));
      } catch (const SceneDataError& e) {
        answer = Json{{"ok", false}, {"sceneError", true}, {"error", e.what()}};
      } catch (const std::exception& e) {
        answer = Json{{"ok", false}, {"error", e.what()}};
      }
      std::cout << answer.dump() << "\n" << std::flush;
    }
  } catch (const std::exception& e) {
    std::cerr << "tierlane balance-worker: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tl::balance
