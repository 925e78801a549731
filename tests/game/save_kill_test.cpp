// The game killed with SIGKILL while it buys, merges and runs, driven through its headless
// commands: every answer carries the progress its saves left, so after each kill the save that
// the next start finds is checked against the last answer the game gave. It must be exactly
// that, or the whole outcome of the one command that was still unanswered, never a part of it.
//
// SAVE_KILLS sets the number of kills (default 200; a longer soak: SAVE_KILLS=2000).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "TempDataDir.h"
#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "nlohmann/json.hpp"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"

using namespace tl;
using tl::test::TempDataDir;
using PSM = PomeloStorageManager;
using JsonDoc = nlohmann::json;

namespace {

constexpr auto kMain = PomeloStorageFilename::Main_Data;
constexpr int kInitialFighters = 1;  // initPlayerCount of the shipped stage

struct Progress {
  int stage = 1, coins = 0, purchases = 0, price = 0;
  std::string phase;
  std::vector<std::pair<int, int>> grid;  // (cell, tier), sorted
  bool SameSave(const Progress& o) const {
    return stage == o.stage && coins == o.coins && purchases == o.purchases && grid == o.grid;
  }
  int Units() const {
    int u = 0;
    for (auto [c, t] : grid) u += 1 << t;
    return u;
  }
  std::string Text() const {
    std::string g;
    for (auto [c, t] : grid) g += " " + std::to_string(c) + ":" + std::to_string(t);
    return "stage " + std::to_string(stage) + ", coins " + std::to_string(coins) + ", purchases " +
           std::to_string(purchases) + ", grid" + g;
  }
};

Progress FromAnswer(const JsonDoc& p) {
  Progress r;
  r.stage = p.at("stage");
  r.coins = p.at("coins");
  r.purchases = p.at("purchases");
  r.price = p.at("price");
  r.phase = p.at("phase");
  for (const auto& c : p.at("grid")) r.grid.emplace_back(c.at(0).get<int>(), c.at(1).get<int>());
  std::sort(r.grid.begin(), r.grid.end());
  return r;
}

// What the next start reads; none when nothing has been saved yet.
std::optional<Progress> Reopen(std::string& error) {
  PSM::Reset();
  PSM::SetValidator(kMain, [](const auto& entries) { StageManager::CheckSavedProgress(entries, 0); });
  try {
    if (!PSM::Exists(kMain, "PURCHASE_NUM") && !PSM::Exists(kMain, "PLAYER_INFO")) return std::nullopt;
    Progress r;
    r.stage = PSM::LoadOrDefault<int>(kMain, "STAGE_NUM", 1);
    r.coins = PSM::LoadOrDefault<int>(kMain, "COIN_NUM", 0);
    r.purchases = PSM::LoadOrDefault<int>(kMain, "PURCHASE_NUM", 0);
    auto grid = PSM::LoadOrDefault<PlayerInfoWrapper>(kMain, "PLAYER_INFO", PlayerInfoWrapper{});
    for (const auto& p : grid.infos) r.grid.emplace_back(p.posIndex, p.tier);
    std::sort(r.grid.begin(), r.grid.end());
    return r;
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

// Whether `saved` is the whole outcome of `command` given before it `acked`.
std::string OneCommandAhead(const Progress& acked, const std::string& command, const Progress& saved) {
  if (command == "buy") {
    if (saved.purchases != acked.purchases + 1) return "the purchase count is not one higher";
    if (saved.coins != acked.coins - acked.price) return "the coins are not less by the price";
    if (saved.stage != acked.stage) return "the stage changed";
    if (saved.grid.size() != acked.grid.size() + 1 || saved.Units() != acked.Units() + 1)
      return "not exactly one new tier-0 fighter";
    for (const auto& f : acked.grid)
      if (!std::binary_search(saved.grid.begin(), saved.grid.end(), f)) return "a fighter moved";
    return "";
  }
  if (command.rfind("drag", 0) == 0) {
    if (saved.coins != acked.coins || saved.purchases != acked.purchases || saved.stage != acked.stage)
      return "a drag changed coins, purchases or the stage";
    if (saved.Units() != acked.Units()) return "a drag changed the fighter units";
    return "";
  }
  // Frames of a run, its start, the next stage: the grid and purchases stay, coins only grow.
  if (saved.purchases != acked.purchases || saved.grid != acked.grid)
    return "a run changed purchases or the grid";
  if (saved.coins < acked.coins) return "a run took coins";
  if (saved.stage != acked.stage && saved.stage != acked.stage + 1) return "the stage jumped";
  return "";
}

// The next command for the game in the state it answered with.
std::string NextCommand(const Progress& p, std::mt19937& rng) {
  if (p.phase == "running" || p.phase == "won" || p.phase == "lost") return "frames 30";
  if (p.phase == "result") return "next";
  const bool full = p.grid.size() >= 15;
  if (!full && p.coins >= p.price && rng() % 4 != 0) return "buy";
  std::map<int, std::vector<int>> byTier;
  for (auto [c, t] : p.grid) byTier[t].push_back(c);
  for (auto& [t, cells] : byTier)
    if (cells.size() >= 2 && rng() % 3 != 0)
      return "drag " + std::to_string(cells[0]) + " " + std::to_string(cells[1]);
  return "start";
}

class Game {
 public:
  Game(const std::string& dir, int seed) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::close(in[1]);
      ::close(out[0]);
      std::string bin = std::string(TL_BINARY_DIR) + "/tierlane";
      std::string s = std::to_string(seed);
      ::execl(bin.c_str(), bin.c_str(), "--headless", "--data-dir", dir.c_str(), "--seed", s.c_str(),
              "--progress", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Game() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
  }
  pid_t pid() const { return pid_; }
  bool Send(const std::string& line) {
    std::string l = line + "\n";
    return ::write(to_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
  }
  // The next answer line; none when the game ended (or gave none for a long time).
  std::optional<std::string> Answer(int timeoutMs = 60000) {
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
      char b[4096];
      ssize_t n = ::read(from_, b, sizeof b);
      if (n <= 0) return std::nullopt;
      buf_.append(b, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
};

}  // namespace

TEST(SaveKillTest, KilledAtAnyMomentTheSaveIsTheLastAnswerOrTheWholeNextCommand) {
  ::signal(SIGPIPE, SIG_IGN);
  TempDataDir dir;
  LogCapture log;
  const char* env = std::getenv("SAVE_KILLS");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const int defaultKills = 40;  // a sanitised game starts many times slower
#else
  const int defaultKills = 200;
#endif
  const int kills = env ? std::max(1, std::atoi(env)) : defaultKills;
  std::mt19937 rng(20261226);
  std::optional<Progress> before;  // what the previous kill left
  int exact = 0, ahead = 0, torn = 0, purchasesSeen = 0, runsSeen = 0;
  std::map<std::string, int> killedDuring;
  for (int k = 0; k < kills; ++k) {
    Game game(dir.Path(), k);
    ASSERT_GT(game.pid(), 0);
    // Where the kill falls is chosen by how many answers come first, not by the clock; the
    // short sleep only spreads it over the inside of the last command.
    const int answers = static_cast<int>(rng() % 10 == 0 ? 0 : rng() % 50 + 1);
    std::optional<Progress> acked = before;
    std::string outstanding;
    bool alive = true;
    std::string cmd;
    for (int a = 0; a < answers && alive; ++a) {
      cmd = acked && !acked->phase.empty() ? NextCommand(*acked, rng) : "state";
      alive = game.Send(cmd);
      auto line = alive ? game.Answer() : std::nullopt;
      if (!line) {
        alive = false;
        break;
      }
      JsonDoc j = JsonDoc::parse(*line, nullptr, false);
      ASSERT_TRUE(j.is_object() && j.contains("progress")) << "kill " << k << ": " << *line;
      acked = FromAnswer(j["progress"]);
      purchasesSeen = std::max(purchasesSeen, acked->purchases);
      runsSeen += cmd == "start" && j.value("ok", false);
    }
    if (!alive) {
      ::kill(game.pid(), SIGKILL);
      int status = 0;
      ::waitpid(game.pid(), &status, 0);
      FAIL() << "no answer to \"" << cmd << "\" before kill " << k << " (wait status " << status
             << (acked ? ", after " + acked->Text() : std::string()) << ")";
    }
    if (answers > 0) {
      outstanding = acked && !acked->phase.empty() ? NextCommand(*acked, rng) : "state";
      game.Send(outstanding);
    }
    ::usleep(static_cast<useconds_t>(rng() % (answers == 0 ? 30000 : 2000)));
    ::kill(game.pid(), SIGKILL);
    int status = 0;
    ::waitpid(game.pid(), &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the game failed on its own at kill " << k;
    // An answer written before the kill counts as given.
    while (auto line = game.Answer(0)) {
      JsonDoc j = JsonDoc::parse(*line, nullptr, false);
      if (j.is_object() && j.contains("progress")) {
        acked = FromAnswer(j["progress"]);
        outstanding.clear();
      }
    }
    if (!outstanding.empty()) ++killedDuring[outstanding.substr(0, outstanding.find(' '))];

    std::string error;
    std::optional<Progress> saved = Reopen(error);
    ASSERT_TRUE(error.empty()) << "kill " << k << ": " << error;
    if (!saved) {
      EXPECT_FALSE(before) << "kill " << k << ": the save is gone";
      continue;  // killed before the first save of a new player
    }
    if (!acked) {
      // A new player killed during the start: the seeded grid, nothing bought.
      EXPECT_EQ(saved->Units(), kInitialFighters + saved->purchases) << "kill " << k;
    } else if (saved->SameSave(*acked)) {
      ++exact;
    } else if (std::string why = outstanding.empty() ? "no command was unanswered"
                                                     : OneCommandAhead(*acked, outstanding, *saved);
               why.empty()) {
      ++ahead;
    } else {
      ++torn;
      ADD_FAILURE() << "kill " << k << " during \"" << outstanding << "\": " << why << "\n  answered "
                    << acked->Text() << "\n  saved    " << saved->Text();
    }
    before = saved;
    before->phase.clear();  // the next start begins in the preparing phase, unknown until asked
  }
  PSM::SetValidator(kMain, {});
  EXPECT_EQ(torn, 0);
  std::string during;
  for (auto& [c, n] : killedDuring) during += " " + c + " " + std::to_string(n);
  std::cout << kills << " kills: " << exact << " saves equal to the last answer, " << ahead
            << " one whole command ahead, " << torn << " torn; killed during" << during << "\n";
  // The kills did fall among purchases and runs.
  EXPECT_GT(purchasesSeen, 0);
  EXPECT_GT(runsSeen, 0);
  for (const auto& f : dir.Files()) EXPECT_EQ(f.find(".damaged-"), std::string::npos) << f;
}
