// Checkpoints on the worker thread after a quiet spell: the file catches up on its own, the
// store carries on from the replaced file, and a save that comes while a replace is in flight
// is never written on top of the file the replace is about to take away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TempDataDir.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/storage/FileIO.h"

using namespace tl;
using tl::test::TempDataDir;
using PSM = PomeloStorageManager;
using File = PomeloStorageFilename;
using Stage = FileIO::WriteStage;

namespace {

void Action(int n) {
  PSM::Group g;
  PSM::Save(File::Main_Data, "COIN_NUM", static_cast<float>(1000 - n));
  PSM::Save(File::Main_Data, "PURCHASE_NUM", static_cast<float>(n));
  g.Commit();
}

// The action a fresh start finds; fails on a torn one.
int Restart() {
  FileIO::SetFaultInjector({});
  PSM::Reset();
  if (!PSM::Exists(File::Main_Data, "PURCHASE_NUM")) return -1;
  int n = PSM::Load<int>(File::Main_Data, "PURCHASE_NUM");
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 1000 - n) << "torn action " << n;
  return n;
}

std::string Holds(int n) {
  return R"({"tag":"PURCHASE_NUM","data":"{\"target\":[)" + std::to_string(n) + R"(.0]}"})";
}

class QuietCheckpointTest : public ::testing::Test {
 protected:
  TempDataDir dir;
  LogCapture log;
  void SetUp() override {
    PSM::Reset();
    PSM::CheckpointWhenQuiet(std::chrono::milliseconds(20));
  }
  void TearDown() override {
    PSM::CheckpointWhenQuiet(std::nullopt);
    FileIO::SetFaultInjector({});
    PSM::Reset();
  }
  // Waits (bounded, without assuming how long the worker takes) until the file holds `n`.
  bool FileCatchesUp(int n) {
    for (int i = 0; i < 2000; ++i) {
      if (dir.Read("Main_Data.pomelo").find(Holds(n)) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

}  // namespace

TEST_F(QuietCheckpointTest, TheFileCatchesUpOnItsOwnAndSavesGoOnInTheJournal) {
  Action(1);  // lays the file and its journal
  Action(2);
  Action(3);  // journal records only
  ASSERT_TRUE(FileCatchesUp(3));
  EXPECT_EQ(dir.Read("Main_Data.pomelo").back(), '}');
  EXPECT_NE(dir.Read("Main_Data.pomelo.bak").find(Holds(1)), std::string::npos);
  // The store takes the replaced file as its own: the next save is a journal write again, on
  // top of the new file, and a fresh start finds it.
  std::vector<Stage> steps;
  FileIO::SetFaultInjector([&](Stage s, const std::string& path) {
    if (path.find("Main_Data") != std::string::npos) steps.push_back(s);
    return 0;
  });
  PSM::CheckpointWhenQuiet(std::chrono::hours(1));  // nothing more in the background
  Action(4);
  FileIO::SetFaultInjector({});
  EXPECT_EQ(steps, (std::vector<Stage>{Stage::JournalWrite, Stage::JournalSync}));
  EXPECT_EQ(Restart(), 4);
}

TEST_F(QuietCheckpointTest, ASaveDuringTheReplaceWaitsForIt) {
  const auto mainThread = std::this_thread::get_id();
  Action(0);  // lays the file and its journal; the actions below are journal records
  for (int n = 2; n <= 6; n += 2) {
    Action(n - 1);
    // Hold the worker just before its rename until the main thread has had time to save.
    std::atomic<bool> inRename{false};
    FileIO::SetFaultInjector([&](Stage s, const std::string& path) {
      if (s == Stage::Rename && std::this_thread::get_id() != mainThread &&
          path.find("Main_Data") != std::string::npos) {
        inRename = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
      return 0;
    });
    for (int i = 0; i < 2000 && !inRename; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(inRename) << "no checkpoint started";
    Action(n);
    FileIO::SetFaultInjector({});
    EXPECT_EQ(Restart(), n);
  }
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}
