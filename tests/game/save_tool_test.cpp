// `tierlane save` as a support person runs it: the built program on a data directory, checked
// against what the game's own store reads back and against the files left on disk.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempDataDir.h"
#include "actors/PlayerInfoWrapper.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/Journal.h"

namespace {

using tl::PomeloStorageFilename;
using tl::PomeloStorageManager;

struct Result {
  int exitCode = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class SaveToolTest : public ::testing::Test {
 protected:
  tl::test::TempDataDir dir{false};
  tl::test::TempDataDir scratch{false};  // the tool's output, outside the data directory

  Result Tool(const std::string& args, const std::string& dataDir = "") {
    std::string out = scratch.File("out.txt"), err = scratch.File("err.txt");
    std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane save " + args + " --data-dir '" +
                      (dataDir.empty() ? dir.Path() : dataDir) + "' >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

  // Every file of the data directory with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> m;
    for (const auto& f : dir.Files()) m[f] = dir.Read(f);
    return m;
  }

  // What the game's store reads from the directory after a fresh start.
  template <class T>
  T GameReads(PomeloStorageFilename file, const std::string& tag) {
    tl::DataPath::SetOverride(dir.Path());
    PomeloStorageManager::Reset();
    T v = PomeloStorageManager::Load<T>(file, tag);
    PomeloStorageManager::Reset();
    tl::DataPath::ClearOverride();
    return v;
  }
};

TEST_F(SaveToolTest, EveryTagRoundTripsAndTheGameReadsIt) {
  struct Case {
    const char* tag;
    const char* value;
    const char* shown;  // what get prints
  } cases[] = {
      {"STAGE_NUM", "12", "12"},
      {"COIN_NUM", "150.0", "150"},
      {"PURCHASE_NUM", "7", "7"},
      {"PLAYER_INFO", R"({"infos":[{"posIndex":7,"tier":0},{"posIndex":12,"tier":3}]})",
       R"({"infos":[{"posIndex":7,"tier":0},{"posIndex":12,"tier":3}]})"},
      {"EnabledBGM", "false", "false"},
      {"EnabledSE", "true", "true"},
      {"EnabledVoice", "false", "false"},
      {"VolumeBGM", "0.25", "0.25"},
      {"VolumeSE", "0.5", "0.5"},
      {"VolumeVoice", "1", "1"},
      {"Vibration", "false", "false"},
      {"SavedRate", "0.75", "0.75"},
  };
  for (const auto& c : cases) {
    Result set = Tool(std::string("set ") + c.tag + " '" + c.value + "'");
    ASSERT_EQ(set.exitCode, 0) << c.tag << ": " << set.err;
    Result get = Tool(std::string("get ") + c.tag);
    ASSERT_EQ(get.exitCode, 0) << c.tag << ": " << get.err;
    EXPECT_EQ(get.out, std::string(c.shown) + "\n") << c.tag;
  }
  // The values are where and how the game reads them: counts through the int path.
  EXPECT_EQ(GameReads<int>(PomeloStorageFilename::Main_Data, "STAGE_NUM"), 12);
  EXPECT_EQ(GameReads<int>(PomeloStorageFilename::Main_Data, "COIN_NUM"), 150);
  EXPECT_EQ(GameReads<int>(PomeloStorageFilename::Main_Data, "PURCHASE_NUM"), 7);
  auto grid = GameReads<tl::PlayerInfoWrapper>(PomeloStorageFilename::Main_Data, "PLAYER_INFO");
  ASSERT_EQ(grid.infos.size(), 2u);
  EXPECT_EQ(grid.infos[1].posIndex, 12);
  EXPECT_EQ(grid.infos[1].tier, 3);
  EXPECT_FALSE(GameReads<bool>(PomeloStorageFilename::Settings_Data, "EnabledBGM"));
  EXPECT_EQ(GameReads<float>(PomeloStorageFilename::Settings_Data, "VolumeSE"), 0.5f);

  // show decodes every entry and draws the grid with the front row on top.
  Result show = Tool("show Main_Data");
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("STAGE_NUM     12"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("  .  .  3  .  .   front"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("  .  .  0  .  .\n"), std::string::npos) << show.out;

  // Only the files and their last good copies are left: no temporary, nothing damaged.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Main_Data.pomelo", "Main_Data.pomelo.bak",
                                                    "Settings_Data.pomelo",
                                                    "Settings_Data.pomelo.bak"}));
  Result check = Tool("check");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("Main_Data.pomelo.bak: reads"), std::string::npos) << check.out;
}

TEST_F(SaveToolTest, WrongTypesAndBadInputChangeNothing) {
  ASSERT_EQ(Tool("set STAGE_NUM 3").exitCode, 0);
  const auto before = Snapshot();
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"set STAGE_NUM three", "STAGE_NUM takes"},
      {"set STAGE_NUM 2.5", "not a whole number"},
      {"set STAGE_NUM 0", "below 1"},
      {"set COIN_NUM -5", "outside 0"},
      {"set COIN_NUM 16777217", "outside 0"},
      {"set PURCHASE_NUM 1e400", "not a number"},
      {"set EnabledSE yes", "true or false"},
      {"set VolumeSE 1.5", "outside 0 ... 1"},
      {"set SavedRate 0", "above 0"},
      {"set PLAYER_INFO '[1,2]'", "\"infos\""},
      {"set PLAYER_INFO '{\"infos\":[{\"posIndex\":15,\"tier\":0}]}'", "cell 15"},
      {"set PLAYER_INFO '{\"infos\":[{\"posIndex\":1,\"tier\":8}]}'", "tier 8"},
      {"set PLAYER_INFO '{\"infos\":[{\"posIndex\":1,\"tier\":0},{\"posIndex\":1,\"tier\":1}]}'",
       "taken twice"},
      {"set PLAYER_INFO '{\"infos\":[{\"posIndex\":1,\"tier\":\"x\"}]}'", "tier"},
      {"set GOLD 5", "unknown tag GOLD"},
      {"get GOLD", "unknown tag GOLD"},
      {"set STAGE_NUM", "set needs TAG VALUE"},
      {"frobnicate", "unknown command"},
  };
  for (const auto& c : cases) {
    Result r = Tool(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(Snapshot(), before) << c.args;
  }
  // A data directory that is not there is reported, not created.
  Result missing = Tool("set STAGE_NUM 4", dir.File("nowhere"));
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
  EXPECT_FALSE(dir.Has("nowhere"));
}

TEST_F(SaveToolTest, DamagedFileIsReportedAndLeftAlone) {
  ASSERT_EQ(Tool("set STAGE_NUM 3").exitCode, 0);
  ASSERT_EQ(Tool("set STAGE_NUM 4").exitCode, 0);  // the first version becomes the .bak
  dir.Write("Main_Data.pomelo", "{\"target\":[{\"tag\":\"STAGE_NUM\"");
  dir.Write("Settings_Data.pomelo",
            R"({"target":[{"tag":"VolumeSE","data":"{\"target\":[\"loud\"]}"}]})");
  const auto before = Snapshot();

  Result check = Tool("check");
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("Main_Data.pomelo: damaged"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("Main_Data.pomelo.bak: reads, 1 entry (the last good copy)"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("Settings_Data.pomelo: damaged values"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("VolumeSE"), std::string::npos) << check.out;

  for (const char* args : {"get STAGE_NUM", "set STAGE_NUM 9", "show"}) {
    Result r = Tool(args);
    EXPECT_EQ(r.exitCode, 1) << args;
    EXPECT_EQ(Snapshot(), before) << args;  // nothing moved aside, nothing rewritten
  }
  // The last good copy can be read on its own.
  Result bak = Tool("show '" + dir.File("Main_Data.pomelo.bak") + "'");
  EXPECT_EQ(bak.exitCode, 0) << bak.err;
  EXPECT_NE(bak.out.find("STAGE_NUM     3"), std::string::npos) << bak.out;
}

// A journal record written on top of the file holds a newer whole version: the game loads it, so
// show, get and check read it too, without writing anything.
TEST_F(SaveToolTest, ReadsTheNewerVersionInTheJournalAndChecksItsRecords) {
  auto entry = [](const std::string& tag, const std::string& data) {
    return R"({"tag":")" + tag + R"(","data":"{\"target\":[)" + data + R"(]}"})";
  };
  auto file = [&](const std::vector<std::string>& entries) {
    std::string s = R"({"target":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) s += (i ? "," : "") + entries[i];
    return s + "]}";
  };
  // The journal's newest record on top of the file as it is now, an older one below it.
  auto layJournal = [&](const std::string& content) {
    auto stamp = tl::Journal::StampOf(dir.File("Main_Data.pomelo"));
    ASSERT_TRUE(stamp);
    tl::Journal::Record older{1, *stamp, file({entry("STAGE_NUM", "5")}), 1};
    tl::Journal journal(dir.File("Main_Data.pomelo.journal"));
    journal.Lay(2, *stamp, content, &older);
  };
  const std::string newer = file({entry("STAGE_NUM", "7"), entry("COIN_NUM", "50.0")});

  dir.Write("Main_Data.pomelo", file({entry("STAGE_NUM", "3")}));
  layJournal(newer);
  auto before = Snapshot();
  Result show = Tool("show Main_Data");
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("from its journal: record 2, newer than the file"), std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("STAGE_NUM     7"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("COIN_NUM      50"), std::string::npos) << show.out;  // only there
  EXPECT_EQ(Tool("get STAGE_NUM").out, "7\n");
  Result check = Tool("check");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("Main_Data.pomelo.journal: journal, 2 valid records (newest 2); record 2 "
                           "is newer than the file and is what the game loads, 2 entries"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(GameReads<int>(PomeloStorageFilename::Main_Data, "STAGE_NUM"), 7);

  // A damaged file with a good newer version in its journal loses nothing; the tool reads the
  // version and leaves the recovery (moving the file aside) to the game.
  dir.Write("Main_Data.pomelo", "{\"target\":[{\"tag\":");
  layJournal(newer);
  before = Snapshot();
  check = Tool("check");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("Main_Data.pomelo: damaged"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("the game loads the newer version in its journal instead"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(Tool("get COIN_NUM").out, "50\n");
  show = Tool("show");
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("which cannot be read"), std::string::npos) << show.out;
  Result set = Tool("set STAGE_NUM 9");
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_NE(set.err.find("Its journal holds a newer version"), std::string::npos) << set.err;
  EXPECT_EQ(Snapshot(), before);

  // A newer record with a value the game refuses is a damaged save; a journal of torn slots
  // leaves the file alone in charge.
  dir.Write("Main_Data.pomelo", file({entry("STAGE_NUM", "3")}));
  layJournal(file({entry("STAGE_NUM", "0")}));
  check = Tool("check");
  EXPECT_EQ(check.exitCode, 1) << check.out;
  EXPECT_NE(check.out.find("      STAGE_NUM: "), std::string::npos) << check.out;
  dir.Write("Main_Data.pomelo.journal", std::string(4096, 'x'));
  check = Tool("check");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("no valid record (torn or damaged slots)"), std::string::npos)
      << check.out;
  EXPECT_EQ(Tool("get STAGE_NUM").out, "3\n");
}

}  // namespace
