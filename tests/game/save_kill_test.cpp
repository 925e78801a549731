// The game killed with SIGKILL at random moments while it buys, merges and runs: every start
// afterwards finds a whole save (no torn purchase, no damaged file in use).
//
// SAVE_KILLS sets the number of kills (default 200; a longer soak: SAVE_KILLS=2000).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "TempDataDir.h"
#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"

using namespace tl;
using tl::test::TempDataDir;
using PSM = PomeloStorageManager;

namespace {

constexpr auto kMain = PomeloStorageFilename::Main_Data;
constexpr int kInitialFighters = 1;  // initPlayerCount of the shipped stage

pid_t StartGame(const std::string& dir, int seed) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::string bin = std::string(TL_BINARY_DIR) + "/tierlane";
    std::string s = std::to_string(seed);
    ::execl(bin.c_str(), bin.c_str(), "--headless", "--data-dir", dir.c_str(), "--seed", s.c_str(),
            "--autoplay", "100000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

}  // namespace

TEST(SaveKillTest, KilledAtAnyMomentTheGameFindsAWholeSave) {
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
  // The kills fall 5 ... 45 ms after the start; while the game has not been seen to buy at all
  // in that time (a slow machine, a sanitised build), the window widens.
  int loUs = 5000, hiUs = 45000, stale = 0;
  int purchasesSeen = 0, torn = 0;
  for (int k = 0; k < kills; ++k) {
    pid_t pid = StartGame(dir.Path(), k);
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(loUs, hiUs)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the game failed on its own at kill " << k;

    // What the next start reads.
    PSM::Reset();
    PSM::SetValidator(kMain,
                      [](const auto& entries) { StageManager::CheckSavedProgress(entries, 0); });
    int purchases = 0, units = 0;
    try {
      purchases = PSM::LoadOrDefault<int>(kMain, "PURCHASE_NUM", 0);
      EXPECT_GE(PSM::LoadOrDefault<int>(kMain, "COIN_NUM", 0), 0);
      auto grid = PSM::LoadOrDefault<PlayerInfoWrapper>(kMain, "PLAYER_INFO", PlayerInfoWrapper{});
      for (const auto& p : grid.infos) units += 1 << p.tier;
      if (grid.infos.empty()) units = kInitialFighters + purchases;  // not saved yet
    } catch (const std::exception& e) {
      ADD_FAILURE() << "kill " << k << ": " << e.what();
    }
    // Every purchase adds one tier-0 fighter, a merge keeps the sum of 2^tier.
    if (units != kInitialFighters + purchases) {
      ++torn;
      ADD_FAILURE() << "kill " << k << ": " << units << " fighter units for " << purchases
                    << " purchases";
    }
    if (purchases > 0 || purchasesSeen > 0) {
      stale = 0;
    } else if (++stale >= 5 && hiUs < 3000000) {
      hiUs *= 2;
      loUs = hiUs / 8;
      stale = 0;
    }
    purchasesSeen = std::max(purchasesSeen, purchases);
  }
  PSM::SetValidator(kMain, {});
  EXPECT_EQ(torn, 0);
  EXPECT_GT(purchasesSeen, 0);  // the kills did fall among purchases
  for (const auto& f : dir.Files()) EXPECT_EQ(f.find(".damaged-"), std::string::npos) << f;
}
