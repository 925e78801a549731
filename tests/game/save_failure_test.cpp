// The game against a disk that refuses its saves, save files it cannot read and saved values
// that are damaged: the stage always starts, runs reach a judgement, a purchase stays whole,
// the player is told once, and the good copy is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "RunFixture.h"
#include "platform/core/Debug.h"
#include "platform/storage/FileIO.h"
#include "scene/SaveNotice.h"

using namespace tl;
using namespace tl::test;

namespace {

using PSM = PomeloStorageManager;
constexpr auto kMain = PomeloStorageFilename::Main_Data;

class SaveFailureTest : public RunFixture {
 protected:
  LogCapture log;
  void TearDown() override {
    FileIO::SetFaultInjector({});
    RunFixture::TearDown();
  }
  // Fails every replacing write of a save file with `err`.
  static void FailWrites(int err) {
    FileIO::SetFaultInjector([err](FileIO::WriteStage s, const std::string& path) {
      bool save = path.find(".pomelo") != std::string::npos;
      bool write = s == FileIO::WriteStage::Create || s == FileIO::WriteStage::JournalWrite;
      return save && write ? err : 0;
    });
  }
  int Alerts() {
    int n = 0;
    for (const auto& e : log.Entries()) n += e.text.rfind("ALERT: ", 0) == 0;
    return n;
  }
  // Plays a run until it is judged (a single tier-0 fighter loses).
  void PlayRun() {
    StartRun();
    ASSERT_GT(Until([&] {
                return Stage()->Phase() == StagePhase::Lost || Stage()->Phase() == StagePhase::Won;
              }),
              0);
  }
  // What the banner over the game says; empty while it is hidden.
  std::string Banner() {
    auto notices = Object::FindObjectsOfType<SaveNotice>();
    if (notices.size() != 1) return "<" + std::to_string(notices.size()) + " notices>";
    const auto& n = notices.front();
    return n->banner->activeInHierarchy() ? n->text->text : "";
  }
  int Saved(const char* tag, int otherwise) {
    PSM::Reset();
    return PSM::LoadOrDefault<int>(kMain, tag, otherwise);
  }
};

}  // namespace

TEST_F(SaveFailureTest, AFailingDiskNeverStopsTheGameAndAPurchaseStaysWhole) {
  struct Case {
    int err;
    const char* notice;
  };
  const Case cases[] = {
      {ENOSPC, "Progress cannot be saved: the disk is full"},
      {EROFS, "Progress cannot be saved: cannot write '"},
      {EIO, "Progress cannot be saved: cannot write '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Engine::Reset();
    PSM::Reset();
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    log.Clear();
    PSM::Save(kMain, "COIN_NUM", 100.0f);
    PSM::Reset();
    const std::string before = MainFile();

    // The start-up save fails: the stage is built all the same.
    FailWrites(c.err);
    backend.set_frameDelta(kFrame);
    Boot();
    EXPECT_EQ(Actors()->groupLists.size(), 5u);
    EXPECT_FALSE(Actors()->enemyLists.empty());
    EXPECT_TRUE(Stage()->startPanel->gameObject()->activeSelf());
    EXPECT_EQ(PSM::SaveFailureNotice().rfind(c.notice, 0), 0u) << PSM::SaveFailureNotice();
    EXPECT_EQ(Alerts(), 1);
    EXPECT_EQ(Banner(), PSM::SaveFailureNotice());  // shown over the game, which goes on

    // A purchase happens whole in memory: the fighter, its price paid, the next price higher.
    const int coins = Stage()->coinNum, price = Stage()->GetPlayerCost();
    const std::size_t fighters = Actors()->playerLists.size();
    ASSERT_TRUE(Buy());
    EXPECT_EQ(Actors()->playerLists.size(), fighters + 1);
    EXPECT_EQ(Stage()->coinNum, coins - price);
    EXPECT_GT(Stage()->GetPlayerCost(), price);
    EXPECT_EQ(MainFile(), before);
    EXPECT_EQ(Alerts(), 1);  // told once, not at every failure

    // A run still reaches its judgement.
    PlayRun();
    if (Stage()->Phase() == StagePhase::Won) {
      ASSERT_GT(Until([&] { return Stage()->Phase() == StagePhase::Result; }), 0);
      ASSERT_TRUE(Click(Stage()->resultPanel->button_next));
      backend.Step();
    }
    ASSERT_GT(Until([&] { return Stage()->Phase() == StagePhase::Preparing; }, 64 * 10), 0);
    backend.Step();  // a reloaded scene's banner shows from its first frame

    // Once the disk takes writes again, the next action saves everything, consistently.
    FileIO::SetFaultInjector({});
    EXPECT_EQ(Banner(), PSM::SaveFailureNotice());
    ASSERT_TRUE(Buy());
    EXPECT_TRUE(PSM::SaveFailureNotice().empty());
    EXPECT_EQ(Banner(), "");
    EXPECT_EQ(Saved("PURCHASE_NUM", -1), 2);
    EXPECT_EQ(Saved("COIN_NUM", -1), Stage()->coinNum);
    EXPECT_EQ(Saved("STAGE_NUM", 1), Stage()->stageNum);
    EXPECT_EQ(SavedGrid(), Grid());
  }
}

TEST_F(SaveFailureTest, TheNoticeEndsWithTheNextSuccessfulSave) {
  FailWrites(ENOSPC);
  Boot();
  EXPECT_FALSE(PSM::SaveFailureNotice().empty());
  EXPECT_NE(PSM::LastSaveError(), nullptr);
  FileIO::SetFaultInjector({});
  Stage()->AddCoin(5);
  EXPECT_TRUE(PSM::SaveFailureNotice().empty());
  EXPECT_EQ(PSM::LastSaveError(), nullptr);
  EXPECT_TRUE(log.Contains("Progress is saved again"));
}

TEST_F(SaveFailureTest, UnreadableProgressIsLeftInPlaceAndNotOverwritten) {
  PSM::Save(kMain, "STAGE_NUM", 4);
  PSM::Reset();
  const std::string before = MainFile();
  const auto files = dir.Files();
  struct Case {
    FileIO::WriteStage stage;
    int err;
  };
  for (Case c : {Case{FileIO::WriteStage::Open, EACCES}, Case{FileIO::WriteStage::Read, EIO}}) {
    SCOPED_TRACE(c.err);
    Engine::Reset();
    PSM::Reset();
    log.Clear();
    FileIO::SetFaultInjector([c](FileIO::WriteStage s, const std::string& path) {
      return s == c.stage && path.ends_with("Main_Data.pomelo") ? c.err : 0;
    });
    Boot();
    // Played in memory from the defaults, the player told why.
    EXPECT_EQ(Stage()->stageNum, 1);
    EXPECT_TRUE(log.Contains("cannot be read"));
    EXPECT_FALSE(PSM::SaveFailureNotice().empty());
    ASSERT_TRUE(Buy());
    EXPECT_EQ(MainFile(), before);
    EXPECT_EQ(dir.Files(), files);
  }
  FileIO::SetFaultInjector({});
  EXPECT_EQ(Saved("STAGE_NUM", 0), 4);
}

TEST_F(SaveFailureTest, SpecialFilesInThePlaceOfTheSaveAreUnreadableNotNew) {
  const std::string path = dir.File("Main_Data.pomelo");
  std::vector<std::function<void()>> makers = {
      [&] { std::filesystem::create_directory(path); },
      [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
      [&] { std::filesystem::create_symlink("/dev/zero", path); },
  };
  for (std::size_t i = 0; i < makers.size(); ++i) {
    SCOPED_TRACE(i);
    Engine::Reset();
    PSM::Reset();
    std::filesystem::remove_all(path);
    log.Clear();
    makers[i]();
    Boot();
    EXPECT_TRUE(log.Contains("stands in its place")) << i;
    EXPECT_FALSE(PSM::SaveFailureNotice().empty());
    EXPECT_FALSE(FileIO::Exists(path));  // nothing was written in its place
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path, ec)));
  }
}

TEST_F(SaveFailureTest, ADamagedValueDamagesTheFileAndTheLastGoodCopyIsLoaded) {
  const std::string good =
      R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[3]}"},{"tag":"COIN_NUM","data":"{\"target\":[40.0]}"}]})";
  const char* damaged[] = {
      R"({"tag":"COIN_NUM","data":"{\"target\":[\"lots\"]}"})",
      R"({"tag":"COIN_NUM","data":"{\"target\":[1e1000]}"})",
      R"({"tag":"COIN_NUM","data":"{\"target\":[-500]}"})",
      R"({"tag":"COIN_NUM","data":"{}"})",
      R"({"tag":"STAGE_NUM","data":"{\"target\":[2.5]}"})",
      R"({"tag":"STAGE_NUM","data":"{\"target\":[0]}"})",
      R"({"tag":"STAGE_NUM","data":"{\"target\":[-2147483648]}"})",
      R"({"tag":"PURCHASE_NUM","data":"{\"target\":[-1000000]}"})",
      R"({"tag":"PLAYER_INFO","data":"{\"target\":[5]}"})",
      R"({"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[{\"posIndex\":15,\"tier\":0}]}]}"})",
      R"({"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[{\"posIndex\":2,\"tier\":99}]}]}"})",
  };
  for (const char* entry : damaged) {
    SCOPED_TRACE(entry);
    Engine::Reset();
    PSM::Reset();
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    dir.Write("Main_Data.pomelo.bak", good);
    dir.Write("Main_Data.pomelo", std::string(R"({"target":[)") + entry + "]}");
    Boot();
    EXPECT_EQ(Stage()->stageNum, 3);
    EXPECT_EQ(Stage()->coinNum, 40);
    EXPECT_TRUE(log.Contains("is damaged (a damaged value: "));
    int aside = 0;
    for (const auto& f : dir.Files()) aside += f.rfind("Main_Data.pomelo.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1);
    // The start-up's save wrote a new whole file; the last good copy was not replaced by it.
    EXPECT_EQ(dir.Read("Main_Data.pomelo.bak"), good);
    EXPECT_EQ(Saved("STAGE_NUM", 0), 3);
  }
}

TEST_F(SaveFailureTest, APurchaseIsOneWrite) {
  Boot();
  // Durable writes counted by their flushes.
  int writes = 0;
  FileIO::SetFaultInjector([&](FileIO::WriteStage s, const std::string& path) {
    bool flush = s == FileIO::WriteStage::Sync || s == FileIO::WriteStage::JournalSync;
    writes += flush && path.find("Main_Data.pomelo") != std::string::npos;
    return 0;
  });
  Stage()->AddCoin(100);
  EXPECT_EQ(writes, 1);
  ASSERT_TRUE(Buy());
  EXPECT_EQ(writes, 2);
  const int before = writes;
  PlayRun();
  // Each defeated enemy's coins, then the run's end: one write each.
  EXPECT_EQ(writes, before + 1 +
                        static_cast<int>(
                            std::count_if(Actors()->enemyLists.begin(), Actors()->enemyLists.end(),
                                          [](const auto& e) { return !e->IsAlive(); })));
}
