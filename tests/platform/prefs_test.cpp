/*
 * Checks that PlayerPrefs, a static key-value store, agrees with the JSON file it keeps in the
 * data directory, also when that file is damaged, a write fails or a text is refused. Setters
 * change memory only, Save writes the file, and after Reload the next access reads it again.
 * Because the store outlives a single test, the fixture gives each one a fresh directory and
 * reloads before and after its body. The tests then compare the file byte for byte with what the
 * getters return.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <system_error>

#include "TempDataDir.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/JsonUtility.h"
#include "platform/storage/PlayerPrefs.h"

using namespace tl;
using tl::test::TempDataDir;

class PlayerPrefsTest : public ::testing::Test {
 protected:
  TempDataDir dir;
  // The member dir is built before SetUp runs, so the store forgets its old values with the new
  // directory already in place.
  void SetUp() override { PlayerPrefs::Reload(); }
  void TearDown() override {
    // The injector is global. Left in place by a failing test, it would also break the writes of
    // the tests after it.
    FileIO::SetFaultInjector({});
    PlayerPrefs::Reload();
  }
};

TEST_F(PlayerPrefsTest, ValuesSurviveSaveAndReload) {
  PlayerPrefs::SetString("Main_Data?tag=COIN_NUM", "12 \"q\" \xC3\xA9");
  PlayerPrefs::SetInt("n", -5);
  PlayerPrefs::SetFloat("f", 0.1f);
  EXPECT_FALSE(dir.Has("PlayerPrefs.json"));  // nothing is written before Save
  PlayerPrefs::Save();
  // Keys come out in byte order, not in the order of setting: n was set before f. 0.1f is written
  // as the short 0.1, which still reads back as the same float.
  EXPECT_EQ(dir.Read("PlayerPrefs.json"),
            "{\"Main_Data?tag=COIN_NUM\":\"12 \\\"q\\\" \xC3\xA9\",\"f\":0.1,\"n\":-5}");

  PlayerPrefs::Reload();
  EXPECT_TRUE(PlayerPrefs::HasKey("n"));
  EXPECT_EQ(PlayerPrefs::GetString("Main_Data?tag=COIN_NUM"), "12 \"q\" \xC3\xA9");
  EXPECT_EQ(PlayerPrefs::GetInt("n"), -5);
  EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.1f);
  // A getter of another kind, or an absent key, gives the default.
  EXPECT_EQ(PlayerPrefs::GetInt("f", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetString("n", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetString("absent"), "");
  EXPECT_FALSE(PlayerPrefs::HasKey("absent"));

  PlayerPrefs::DeleteKey("n");
  EXPECT_FALSE(PlayerPrefs::HasKey("n"));
  PlayerPrefs::DeleteAll();
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("f"));
}

TEST_F(PlayerPrefsTest, FollowsTheDataDirectory) {
  PlayerPrefs::SetString("k", "first");
  PlayerPrefs::Save();
  {
    TempDataDir other;
    // No Reload is called here: the store has to notice by itself that the directory changed.
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::SetString("k", "second");
    PlayerPrefs::Save();
    EXPECT_EQ(other.Read("PlayerPrefs.json"), "{\"k\":\"second\"}");
  }
  DataPath::SetOverride(dir.Path());
  EXPECT_EQ(PlayerPrefs::GetString("k"), "first");
}

TEST_F(PlayerPrefsTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  // The closing brace is missing, so parsing fails. The file is first read by HasKey below, as
  // SetUp only dropped the old values.
  dir.Write("PlayerPrefs.json", "{\"k\":\"v\"");
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::HasKey("k"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  auto files = dir.Files();
  ASSERT_EQ(files.size(), 1u);
  // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
  // name varies.
  EXPECT_EQ(files[0].rfind("PlayerPrefs.json.damaged-", 0), 0u);
  EXPECT_EQ(dir.Read(files[0]), "{\"k\":\"v\"");

  PlayerPrefs::SetString("k", "new");
  PlayerPrefs::Save();
  EXPECT_EQ(dir.Read(files[0]), "{\"k\":\"v\"");
  EXPECT_EQ(dir.Read("PlayerPrefs.json"), "{\"k\":\"new\"}");
}

// Two damaged files within one second keep both copies: the second takes a numbered name.
TEST_F(PlayerPrefsTest, SecondDamagedFileDoesNotOverwriteTheFirstCopy) {
  LogCapture log;
  dir.Write("PlayerPrefs.json", "{\"a\":");
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  dir.Write("PlayerPrefs.json", "{\"b\":");
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  auto files = dir.Files();
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::string> contents{dir.Read(files[0]), dir.Read(files[1])};
  // Sorted because the order of the names need not be the order in which the copies were made.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"{\"a\":", "{\"b\":"}));
}

TEST_F(PlayerPrefsTest, FailedSaveKeepsTheOldFileAndTheValuesInMemory) {
  PlayerPrefs::SetString("k", "old");
  PlayerPrefs::Save();
  PlayerPrefs::SetString("k", "new");
  FileIO::SetFaultInjector([](FileIO::WriteStage s, const std::string&) {
    // A nonzero result is the error the stage fails with; 0 lets it go on.
    return s == FileIO::WriteStage::Write ? ENOSPC : 0;
  });
  EXPECT_THROW(PlayerPrefs::Save(), std::system_error);
  EXPECT_EQ(dir.Read("PlayerPrefs.json"), "{\"k\":\"old\"}");
  // A failed save must not leave a partial or temporary file beside the old one.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"PlayerPrefs.json"});
  FileIO::SetFaultInjector({});
  EXPECT_EQ(PlayerPrefs::GetString("k"), "new");
  PlayerPrefs::Save();
  EXPECT_EQ(dir.Read("PlayerPrefs.json"), "{\"k\":\"new\"}");
}

TEST_F(PlayerPrefsTest, TextThatIsNotUtf8IsRefusedAndLeavesTheStoreWritable) {
  PlayerPrefs::SetString("k", "old");
  EXPECT_THROW(PlayerPrefs::SetString("bad", "\xFF\xFE"), JsonError);
  // \xC3 opens a two-byte sequence that never gets its second byte, so keys are checked like
  // values. Refusing in the setter keeps the later Save from failing.
  EXPECT_THROW(PlayerPrefs::SetInt("key \xC3", 1), JsonError);
  EXPECT_FALSE(PlayerPrefs::HasKey("bad"));
  PlayerPrefs::SetString("k", "new");
  PlayerPrefs::Save();
  EXPECT_EQ(dir.Read("PlayerPrefs.json"), "{\"k\":\"new\"}");
}
