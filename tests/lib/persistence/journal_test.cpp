// Saves through the journal: one flush per durable write, and whatever a crash or a power cut
// does to a write, the next start finds the newest acknowledged version or the one before it,
// never a torn one.
#include "platform/storage/Journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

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

// The cases write thousands of times; on a memory file system the flushes cost nothing, and the
// cuts are simulated, so nothing depends on a real disk.
const bool kInMemory = [] {
  if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 0);
  return true;
}();

// A grouped action: three values that belong together, like a purchase.
void Action(int n) {
  PSM::Group g;
  PSM::Save(File::Main_Data, "PLAYER_INFO", std::string(static_cast<std::size_t>(n), 'x'));
  PSM::Save(File::Main_Data, "COIN_NUM", static_cast<float>(1000 - n));
  PSM::Save(File::Main_Data, "PURCHASE_NUM", static_cast<float>(n));
  g.Commit();
}

// The action the files hold after a restart, -1 when there is none; fails on a torn one.
int Restart() {
  FileIO::SetFaultInjector({});
  FileIO::SetWriteLimiter({});
  PSM::Reset();
  if (!PSM::Exists(File::Main_Data, "PURCHASE_NUM")) return -1;
  int n = PSM::Load<int>(File::Main_Data, "PURCHASE_NUM");
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 1000 - n) << "torn action " << n;
  EXPECT_EQ(PSM::Load<std::string>(File::Main_Data, "PLAYER_INFO").size(),
            static_cast<std::size_t>(n))
      << "torn action " << n;
  return n;
}

class JournalTest : public ::testing::Test {
 protected:
  TempDataDir dir;
  LogCapture log;
  void SetUp() override { PSM::Reset(); }
  void TearDown() override {
    FileIO::SetFaultInjector({});
    FileIO::SetWriteLimiter({});
    PSM::Reset();
  }
  bool Damaged() {
    for (const auto& f : dir.Files())
      if (f.find(".damaged-") != std::string::npos) return true;
    return false;
  }
  // Counts the steps of what `f` does to the save files.
  std::vector<Stage> Steps(const std::function<void()>& f) {
    std::vector<Stage> steps;
    FileIO::SetFaultInjector([&](Stage s, const std::string& path) {
      if (path.find("Main_Data") != std::string::npos) steps.push_back(s);
      return 0;
    });
    f();
    FileIO::SetFaultInjector({});
    return steps;
  }
};

}  // namespace

TEST_F(JournalTest, ADurableWriteIsOneWriteAndOneFlushOfTheJournal) {
  Action(1);  // lays the file and its journal
  PSM::Reset();
  Restart();
  auto steps = Steps([] { Action(2); });
  EXPECT_EQ(steps, (std::vector<Stage>{Stage::Open, Stage::JournalWrite, Stage::JournalSync}));
  steps = Steps([] { Action(3); });
  EXPECT_EQ(steps, (std::vector<Stage>{Stage::JournalWrite, Stage::JournalSync}));
  // The file itself is one line of compact JSON as before, brought up to date by a checkpoint.
  EXPECT_NE(
      dir.Read("Main_Data.pomelo").find(R"({"tag":"PURCHASE_NUM","data":"{\"target\":[1.0]}"})"),
      std::string::npos);
  PSM::Checkpoint();
  EXPECT_NE(
      dir.Read("Main_Data.pomelo").find(R"({"tag":"PURCHASE_NUM","data":"{\"target\":[3.0]}"})"),
      std::string::npos);
  EXPECT_EQ(dir.Read("Main_Data.pomelo").back(), '}');
  EXPECT_EQ(Restart(), 3);
}

TEST_F(JournalTest, SavingWhatIsAlreadyStoredTouchesNoFile) {
  auto nothing = [] { return std::vector<Stage>{}; };
  Action(1);
  EXPECT_EQ(Steps([] { Action(1); }), nothing());
  // After a restart the journal's record is the file itself: no checkpoint due either.
  EXPECT_EQ(Restart(), 1);
  EXPECT_EQ(Steps([] {
              Action(1);
              PSM::Checkpoint();
            }),
            nothing());
  // The newest version in the journal, ahead of the file, counts as stored too.
  Action(2);
  EXPECT_EQ(Restart(), 2);
  EXPECT_EQ(Steps([] { Action(2); }), nothing());
  EXPECT_FALSE(Steps([] { PSM::Checkpoint(); }).empty());
  // A change is written, and so is the same content over a file rewritten outside the game.
  EXPECT_FALSE(Steps([] { Action(3); }).empty());
  PSM::Checkpoint();
  dir.Write("Main_Data.pomelo", dir.Read("Main_Data.pomelo"));
  std::filesystem::last_write_time(dir.File("Main_Data.pomelo"),
                                   std::filesystem::file_time_type::clock::now() +
                                       std::chrono::seconds(5));
  EXPECT_FALSE(Steps([] { Action(3); }).empty());
  EXPECT_EQ(Restart(), 3);
}

TEST_F(JournalTest, ACutAtEveryStepOfAWriteOrACheckpointLosesAtMostThatAction) {
  struct Op {
    const char* name;
    std::function<void(int)> run;
  };
  const Op ops[] = {
      {"first save", [](int n) { Action(n); }},
      {"journal write", [](int n) { Action(n); }},
      {"checkpoint", [](int) { PSM::Checkpoint(File::Main_Data); }},
      {"re-lay", [](int) { Action(6000); }},
  };
  for (const Op& op : ops) {
    // How many steps the operation has when nothing fails.
    auto prepare = [&] {
      std::filesystem::remove_all(dir.Path());
      std::filesystem::create_directories(dir.Path());
      PSM::Reset();
      if (std::string(op.name) != "first save") {
        Action(1);
        Action(2);
      }
    };
    prepare();
    const std::size_t count = Steps([&] { op.run(5); }).size();
    ASSERT_GT(count, 0u) << op.name;
    for (std::size_t cut = 0; cut < count; ++cut) {
      SCOPED_TRACE(std::string(op.name) + ", cut at step " + std::to_string(cut));
      prepare();
      const int before = Restart();
      std::size_t step = 0;
      FileIO::SetFaultInjector([&](Stage, const std::string& path) {
        if (path.find("Main_Data") == std::string::npos) return 0;
        return step++ == cut ? EIO : 0;
      });
      bool acknowledged = true;
      try {
        op.run(5);
      } catch (const std::exception&) {
        acknowledged = false;
      }
      const int after = Restart();
      const int target = std::string(op.name) == "re-lay" ? 6000 : 5;
      if (std::string(op.name) == "checkpoint") {
        EXPECT_EQ(after, before);  // the journal still holds the newest version
      } else if (acknowledged) {
        EXPECT_EQ(after, target);
      } else {
        EXPECT_TRUE(after == before || after == target) << after;
      }
      EXPECT_FALSE(Damaged());
    }
  }
}

TEST_F(JournalTest, APowerCutTearingTheLastWriteAtAnyByteLeavesTheVersionBefore) {
  // Cuts the journal write of action 3 and the checkpoint's file write at every byte: the
  // bytes before the cut reach the disk, nothing after it, and the write is not acknowledged.
  for (const char* what : {"journal", "checkpoint"}) {
    const bool journal = std::string(what) == "journal";
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    PSM::Reset();
    Action(1);
    Action(2);
    std::size_t size = 0;
    FileIO::SetWriteLimiter([&](const std::string&, std::size_t n) {
      size = n;
      return n;
    });
    if (journal) {
      Action(3);
    } else {
      PSM::Checkpoint();
    }
    FileIO::SetWriteLimiter({});
    ASSERT_GT(size, 0u);
    for (std::size_t cut = 0; cut < size; ++cut) {
      SCOPED_TRACE(std::string(what) + " torn at byte " + std::to_string(cut));
      std::filesystem::remove_all(dir.Path());
      std::filesystem::create_directories(dir.Path());
      PSM::Reset();
      Action(1);
      Action(2);
      FileIO::SetWriteLimiter(
          [cut](const std::string&, std::size_t n) { return std::min(cut, n); });
      EXPECT_ANY_THROW(journal ? Action(3) : PSM::Checkpoint(File::Main_Data));
      EXPECT_EQ(Restart(), 2);
      EXPECT_FALSE(Damaged());
    }
  }
}

TEST_F(JournalTest, StartUpTakesTheNewestValidVersionAndADeletedFileResets) {
  Action(1);
  Action(2);
  Action(3);
  PSM::Reset();
  // Both slots damaged by hand: the file (action 1) is what is left.
  {
    std::string j = dir.Read("Main_Data.pomelo.journal");
    const std::size_t slot = j.size() / 2;
    j[Journal::kHeaderSize + 2] ^= 1;
    j[slot + Journal::kHeaderSize + 2] ^= 1;
    dir.Write("Main_Data.pomelo.journal", j);
  }
  EXPECT_EQ(Restart(), 1);
  // Progress after that goes on from there.
  Action(4);
  EXPECT_EQ(Restart(), 4);
  // A file changed outside the game (a tool, a hand edit) wins over older journal records.
  Action(5);
  PSM::Reset();
  PSM::UseJournal(false);
  Action(6);
  PSM::UseJournal(true);
  EXPECT_EQ(Restart(), 6);
  // Deleting the file is a reset: its journal is not brought back.
  Action(7);
  PSM::Reset();
  std::filesystem::remove(dir.File("Main_Data.pomelo"));
  EXPECT_EQ(Restart(), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Main_Data.pomelo.journal")));
}

TEST_F(JournalTest, ARecordThatOutgrowsItsSlotReLaysTheJournal) {
  Action(1);
  const auto small = std::filesystem::file_size(dir.File("Main_Data.pomelo.journal"));
  Action(6000);
  const auto big = std::filesystem::file_size(dir.File("Main_Data.pomelo.journal"));
  EXPECT_GT(big, small);
  EXPECT_EQ(big % 8192, 0u);
  EXPECT_EQ(Restart(), 6000);
  Action(7);
  EXPECT_EQ(Restart(), 7);
}
