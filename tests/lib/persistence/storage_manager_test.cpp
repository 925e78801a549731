/*
 * Runs the tag store of PomeloStorageManager against real files in a temporary data directory and
 * checks both the values read back and the exact bytes written. The manager is used through static
 * calls, so its cached entries, its journal switch and the fault injector of FileIO are shared by
 * the tests; the fixture resets them around each one. Most cases save or plant a file, call Reset
 * to drop the cache, and load again so that the value must come from disk. Failures are produced
 * through WriteProbe or a plain injector, and in one case by a file system that is really full.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "TempDataDir.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/PlayerPrefs.h"

using namespace tl;
using tl::test::TempDataDir;
using PSM = PomeloStorageManager;
using File = PomeloStorageFilename;

namespace {

// The member names are also the JSON keys, as the byte-for-byte examples show, so renaming one
// changes the stored format.
struct PlayerInfo {
  int posIndex = 0;
  int tier = 0;
  TL_JSON_FIELDS(PlayerInfo, posIndex, tier)
};
struct PlayerInfoWrapper {
  std::vector<PlayerInfo> infos;
  TL_JSON_FIELDS(PlayerInfoWrapper, infos)
};

// Each entry's data is itself JSON written as a string, hence the escaped quotes. The inner text
// wraps the value in a one-element "target" array, so the number 3 is stored as {"target":[3]}.
const std::string kMainExample =
    R"({"target":[{"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[{\"posIndex\":7,\"tier\":0},{\"posIndex\":12,\"tier\":1}]}]}"},{"tag":"STAGE_NUM","data":"{\"target\":[3]}"}]})";
const std::string kSettingsExample =
    R"({"target":[{"tag":"EnabledBGM","data":"{\"target\":[false]}"},{"tag":"VolumeSE","data":"{\"target\":[0.5]}"}]})";

// Counts replacing writes, and fails those whose path ends with `failSuffix` with `err`.
struct WriteProbe {
  // Counts every write that reaches the Create stage, whether or not its path matches the suffix.
  int writes = 0;
  // The error code handed to matching writes; 0 lets them through, which turns the probe into a
  // plain counter.
  int err = 0;
  // Matches save files such as Main_Data.pomelo but not Main_Data.pomelo.bak, which ends
  // differently.
  std::string failSuffix = ".pomelo";
  // The injector holds a pointer to this probe, so the probe must live for as long as writes can
  // happen with it installed. Changing err afterwards takes effect at the next write, without a
  // second Install.
  void Install() {
    FileIO::SetFaultInjector([this](FileIO::WriteStage s, const std::string& path) {
      // The injector is asked at several stages of one write. Reacting to Create alone counts a
      // write once and makes it fail before any of its later stages.
      if (s != FileIO::WriteStage::Create) return 0;
      ++writes;
      // The length is tested first because the subtraction on unsigned sizes would wrap for a path
      // shorter than the suffix.
      bool match =
          path.size() >= failSuffix.size() &&
          path.compare(path.size() - failSuffix.size(), failSuffix.size(), failSuffix) == 0;
      return match ? err : 0;
    });
  }
};

}  // namespace

class StorageManagerTest : public ::testing::Test {
 protected:
  // Declared before the log, so it is built first and destroyed last.
  TempDataDir dir;
  LogCapture log;
  // These cases watch the save files themselves, so each save writes its file directly; the
  // journal that stands between a save and its file is tested on its own.
  void SetUp() override {
    // Entries cached by an earlier test would otherwise answer for files that this test's
    // directory does not hold.
    PSM::Reset();
    PSM::UseJournal(false);
    PlayerPrefs::Reload();
  }
  void TearDown() override {
    // The test body has ended by now and a probe declared in it is gone, so the injector that
    // points at it is removed before anything else runs.
    FileIO::SetFaultInjector({});
    // Turns the journal back on, undoing the switch made in SetUp for tests that run later in the
    // same process.
    PSM::UseJournal(true);
    PSM::Reset();
    PlayerPrefs::Reload();
  }
  // Files in the data directory whose name starts with the prefix.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. "Main_Data.pomelo.damaged-" therefore does not pick up
    // "Main_Data.pomelo.bak.damaged-" files.
    for (auto& f : dir.Files())
      if (f.rfind(prefix, 0) == 0) out.push_back(f);
    return out;
  }
};

TEST_F(StorageManagerTest, PathsAndNames) {
  EXPECT_EQ(PSM::ToPath(File::Main_Data), dir.Path() + "/Main_Data.pomelo");
  EXPECT_EQ(PSM::ToPath(File::Purchaser_Data), dir.Path() + "/Purchaser_Data.pomelo");
  EXPECT_EQ(PSM::FileExtension, ".pomelo");
  // Pins the numeric value of the enumerator, so inserting a name before it or reordering the list
  // fails here.
  EXPECT_EQ(static_cast<int>(File::Wallet_Data), 2);
  // The key is built from the file name without its extension, then "?tag=" and the tag.
  EXPECT_EQ(PSM::BackupKey(File::Settings_Data, "VolumeSE"), "Settings_Data?tag=VolumeSE");
}

TEST_F(StorageManagerTest, ExampleFilesRoundTripByteForByte) {
  // Written from scratch.
  PlayerInfoWrapper grid{{{7, 0}, {12, 1}}};
  // The order of the saves decides the order of the entries in the file, so it has to follow the
  // example texts.
  PSM::Save(File::Main_Data, "PLAYER_INFO", grid);
  PSM::Save(File::Main_Data, "STAGE_NUM", 3);
  PSM::Save(File::Settings_Data, "EnabledBGM", false);
  PSM::Save(File::Settings_Data, "VolumeSE", 0.5f);
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), kMainExample);
  EXPECT_EQ(dir.Read("Settings_Data.pomelo"), kSettingsExample);

  // Read from hand-written files, then written back unchanged.
  PSM::Reset();
  // The cache was dropped just before, so the loads below parse these texts and not the entries
  // saved above.
  dir.Write("Main_Data.pomelo", kMainExample);
  dir.Write("Settings_Data.pomelo", kSettingsExample);
  auto loaded = PSM::Load<PlayerInfoWrapper>(File::Main_Data, "PLAYER_INFO");
  ASSERT_EQ(loaded.infos.size(), 2u);
  EXPECT_EQ(loaded.infos[1].posIndex, 12);
  EXPECT_EQ(loaded.infos[1].tier, 1);
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 3);
  EXPECT_FALSE(PSM::Load<bool>(File::Settings_Data, "EnabledBGM"));
  EXPECT_EQ(PSM::Load<float>(File::Settings_Data, "VolumeSE"), 0.5f);
  // Saving the value already held must give back the same bytes, including the entries that were
  // not touched, such as PLAYER_INFO.
  PSM::Save(File::Main_Data, "STAGE_NUM", 3);
  PSM::Save(File::Settings_Data, "VolumeSE", 0.5f);
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), kMainExample);
  EXPECT_EQ(dir.Read("Settings_Data.pomelo"), kSettingsExample);
}

TEST_F(StorageManagerTest, FirstStartYieldsDefaultsAndCreatesNothing) {
  // A missing file and a missing tag both give the caller's default, and the default is not
  // stored: the tag still does not exist afterwards.
  EXPECT_EQ(PSM::LoadOrDefault(File::Main_Data, "STAGE_NUM", 1), 1);
  EXPECT_EQ(PSM::LoadOrDefault(File::Main_Data, "COIN_NUM", 15), 15);
  EXPECT_TRUE(PSM::LoadOrDefault(File::Settings_Data, "EnabledSE", true));
  EXPECT_EQ(PSM::LoadOrDefault(File::Settings_Data, "SavedRate", 1.0f), 1.0f);
  EXPECT_TRUE(
      PSM::LoadOrDefault(File::Main_Data, "PLAYER_INFO", PlayerInfoWrapper{}).infos.empty());
  EXPECT_FALSE(PSM::Exists(File::Main_Data, "STAGE_NUM"));
  EXPECT_FALSE(PSM::Exists(File::Main_Data));
  // Load has no default to fall back on, so a missing tag is an exception there.
  EXPECT_THROW(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), std::out_of_range);
  // Reading alone must leave the directory empty; a file appears with the first save.
  EXPECT_TRUE(dir.Files().empty());
}

TEST_F(StorageManagerTest, SaveKeepsPositionsAppendsNewTagsAndRemoveWritesOnlyWhenFound) {
  PSM::Save(File::Main_Data, "A", 1);
  PSM::Save(File::Main_Data, "B", 2);
  // The second save of A replaces the value where it stands, so A stays ahead of B instead of
  // moving to the end.
  PSM::Save(File::Main_Data, "A", 10);
  EXPECT_EQ(
      dir.Read("Main_Data.pomelo"),
      R"({"target":[{"tag":"A","data":"{\"target\":[10]}"},{"tag":"B","data":"{\"target\":[2]}"}]})");
  // Installed after the saves above so that the count starts at zero; with err left at 0 nothing
  // fails.
  WriteProbe probe;
  probe.Install();
  // Removing an unknown tag changes nothing, so it must not cost a write.
  PSM::Remove(File::Main_Data, "absent");
  EXPECT_EQ(probe.writes, 0);
  PSM::Remove(File::Main_Data, "A");
  EXPECT_EQ(probe.writes, 1);
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), R"({"target":[{"tag":"B","data":"{\"target\":[2]}"}]})");
  // Tags compare exactly.
  EXPECT_FALSE(PSM::Exists(File::Main_Data, "b"));
  // The list stays cached: a second read finds the value without the file.
  std::filesystem::remove(dir.File("Main_Data.pomelo"));
  // The file was deleted above, so only the cached list can supply this value.
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "B"), 2);
}

TEST_F(StorageManagerTest, ValuesComeBackAsSaved) {
  // Saved as a float and later read as an int: a number with a fraction of zero is accepted as an
  // integer.
  PSM::Save(File::Main_Data, "COIN_NUM", static_cast<float>(150));
  // 16777217 is 2^24 + 1, which a float cannot hold; the cast rounds it to 16777216, and that is
  // the value expected back.
  PSM::Save(File::Main_Data, "BIG", static_cast<float>(16777217));
  PSM::Save(File::Main_Data, "NEG", -12);
  PSM::Save(File::Main_Data, "VOL", 0.1f);
  PSM::Save(File::Main_Data, "ON", true);
  // Mixes characters that JSON must escape (quotes, a backslash, a newline) with a three-byte and
  // a four-byte UTF-8 sequence. They pass through two levels of escaping, since the data is JSON
  // inside a JSON string.
  PSM::Save(File::Main_Data, "TEXT", "a \"quote\", \\ back\nnew \xE3\x81\x82 \xF0\x9F\x98\x80");
  // Forces the loads below to parse the file instead of reading cached entries.
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 150);
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "BIG"), 16777216);
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "NEG"), -12);
  EXPECT_EQ(PSM::Load<float>(File::Main_Data, "VOL"), 0.1f);
  EXPECT_TRUE(PSM::Load<bool>(File::Main_Data, "ON"));
  EXPECT_EQ(PSM::Load<std::string>(File::Main_Data, "TEXT"),
            "a \"quote\", \\ back\nnew \xE3\x81\x82 \xF0\x9F\x98\x80");
  // Records are copied into text at once: later changes do not reach the store.
  PlayerInfoWrapper w{{{1, 1}}};
  // The record is cleared right after the save, yet one element must still come back.
  PSM::Save(File::Main_Data, "PLAYER_INFO", w);
  w.infos.clear();
  EXPECT_EQ(PSM::Load<PlayerInfoWrapper>(File::Main_Data, "PLAYER_INFO").infos.size(), 1u);
}

TEST_F(StorageManagerTest, DataThatDoesNotHoldTheRequestedTypeIsAnError) {
  const std::string file =
      R"({"target":[{"tag":"T","data":"{\"target\":[\"abc\"]}"},{"tag":"E","data":"{\"target\":[]}"},{"tag":"F","data":"{\"target\":[1.5]}"},{"tag":"J","data":"not json"}]})";
  // The file as a whole is well formed; only single values are bad. T holds a string, E an empty
  // array, F a fraction, and J is not JSON at all.
  dir.Write("Main_Data.pomelo", file);
  struct Case {
    const char* tag;
    const char* fragment;
  };
  // The fragments check that a message says where the value is and what was expected. For T that
  // means the tag, the file and the position inside the data.
  for (auto c : {Case{"T", "tag \"T\" of Main_Data: at .target[0]: expected an integer"},
                 Case{"E", "empty \"target\" array"},
                 Case{"F", "expected an integer, got a number 1.5"}, Case{"J", "invalid JSON"}}) {
    try {
      PSM::Load<int>(File::Main_Data, c.tag);
      // Reached only if Load returned normally, which would mean the bad value was accepted.
      ADD_FAILURE() << c.tag;
    } catch (const JsonError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
  // The same entry is valid when asked for as a float, so the error belongs to the requested type
  // and not to the file.
  EXPECT_EQ(PSM::Load<float>(File::Main_Data, "F"), 1.5f);
  // A value that does not fit the type must not make the file count as damaged: it stays in place,
  // byte for byte.
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), file);
}

TEST_F(StorageManagerTest, TagStoredTwiceIsActedOnAtTheFirst) {
  dir.Write(
      "Main_Data.pomelo",
      R"({"target":[{"tag":"S","data":"{\"target\":[1]}"},{"tag":"S","data":"{\"target\":[2]}"}]})");
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "S"), 1);
  // Only the first S is overwritten; the second keeps its 2 and its position.
  PSM::Save(File::Main_Data, "S", 5);
  EXPECT_EQ(
      dir.Read("Main_Data.pomelo"),
      R"({"target":[{"tag":"S","data":"{\"target\":[5]}"},{"tag":"S","data":"{\"target\":[2]}"}]})");
  // Removes the first S alone, which uncovers the second, so the next load gives 2 instead of
  // failing.
  PSM::Remove(File::Main_Data, "S");
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "S"), 2);
}

TEST_F(StorageManagerTest, AcceptedVariantsOfTheFormat) {
  struct Case {
    std::string text;
    // 0 means the tag must be absent, 1 that it must be present with the value 4. The entry with 2
    // is checked for presence only, since its STAGE_NUM is 3.
    std::size_t entries;
  };
  for (auto& c :
       {Case{"\xEF\xBB\xBF" + kMainExample, 2}, Case{"{}", 0}, Case{"{\"target\":[]}", 0},
        Case{" {\n \"target\" : [ "
             "{\"data\":\"{\\\"target\\\":[4.0]}\",\"tag\":\"STAGE_NUM\",\"x\":1} ] }\n",
             1},
        Case{R"({"target":[{"tag":"\u0053TAGE_NUM","data":"{\"target\":[4e0]}"}]})", 1}}) {
    PSM::Reset();
    // Written after the reset, so the first access of this round reads the new text.
    dir.Write("Main_Data.pomelo", c.text);
    EXPECT_EQ(PSM::Exists(File::Main_Data, "STAGE_NUM"), c.entries > 0) << c.text;
    if (c.entries == 1) {
      EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 4);
    }
  }
  // None of these variants may be treated as damage, which would have left an error in the log.
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(StorageManagerTest, DamagedProgressFileFailsOnceIsKeptAsideAndThenReadsEmpty) {
  // 5000 opening brackets that are never closed; the parser has to answer with an error and not
  // exhaust the stack.
  std::string deep = "{\"target\":" + std::string(5000, '[');
  // Built with an explicit length, because a literal would end at its first zero byte.
  std::string zeros(64, '\0');
  struct Case {
    const char* name;
    std::string content;
  };
  for (auto& c : {Case{"truncated", kMainExample.substr(0, kMainExample.size() / 2)},
                  Case{"empty", ""}, Case{"zero-filled", zeros},
                  Case{"not UTF-8", "{\"target\":[\"\xFF\"]}"}, Case{"UTF-16", "\xFF\xFE{\0\"\0"},
                  Case{"deeply nested", deep}, Case{"wrong shape", R"({"target":{"tag":"A"}})"},
                  Case{"wrong member type", R"({"target":[{"tag":1,"data":"x"}]})"}}) {
    SCOPED_TRACE(c.name);
    PSM::Reset();
    // Clears what the previous round left, including its file set aside, so that exactly one is
    // expected below. It also removes any last good copy, leaving nothing to fall back on.
    for (auto& f : dir.Files()) std::filesystem::remove(dir.File(f));
    dir.Write("Main_Data.pomelo", c.content);

    // Even LoadOrDefault throws here: damage to progress must reach the caller once and not pass
    // for a first start.
    try {
      PSM::LoadOrDefault(File::Main_Data, "STAGE_NUM", 1);
      ADD_FAILURE() << "damaged file read without an error";
    } catch (const SaveFileReadError& e) {
      EXPECT_NE(std::string(e.what()).find("Main_Data.pomelo"), std::string::npos);
      EXPECT_TRUE(e.Cause());
      // An assertion that ends the test, because the next line reads the file at this path.
      ASSERT_FALSE(e.MovedTo().empty());
      // The bytes set aside must equal the damaged content, so nothing is lost by moving it.
      EXPECT_EQ(FileIO::ReadAllBytes(e.MovedTo()),
                std::vector<std::uint8_t>(c.content.begin(), c.content.end()));
    }
    // The failure is reported once. From here on the file counts as empty, so the default is
    // returned and saving works again.
    EXPECT_EQ(PSM::LoadOrDefault(File::Main_Data, "STAGE_NUM", 1), 1);
    PSM::Save(File::Main_Data, "STAGE_NUM", 2);
    EXPECT_EQ(dir.Read("Main_Data.pomelo"),
              R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[2]}"}]})");
    auto aside = FilesStartingWith("Main_Data.pomelo.damaged-");
    // Neither the second read nor the save may set another file aside.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(dir.Read(aside[0]), c.content);
  }
}

TEST_F(StorageManagerTest, DamagedProgressFileFallsBackToTheLastGoodCopy) {
  // Each save keeps the version before it as the .bak file. After the third save the main file
  // holds 120.0 and the copy holds the state after the second, with 100.0.
  PSM::Save(File::Main_Data, "STAGE_NUM", 4);
  PSM::Save(File::Main_Data, "COIN_NUM", 100.0f);
  PSM::Save(File::Main_Data, "COIN_NUM", 120.0f);
  EXPECT_EQ(
      dir.Read("Main_Data.pomelo.bak"),
      R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[4]}"},{"tag":"COIN_NUM","data":"{\"target\":[100.0]}"}]})");

  PSM::Reset();
  dir.Write("Main_Data.pomelo", std::string(40, '\0'));
  // Gives 100 and not 120: recovery costs the last save, since the copy is one version behind.
  EXPECT_EQ(PSM::LoadOrDefault(File::Main_Data, "COIN_NUM", 0), 100);
  EXPECT_EQ(PSM::LoadOrDefault(File::Main_Data, "STAGE_NUM", 1), 4);
  // The damaged file is set aside even when the copy can stand in for it.
  EXPECT_EQ(FilesStartingWith("Main_Data.pomelo.damaged-").size(), 1u);
  EXPECT_TRUE(log.Contains("Loaded the last good copy of Main_Data"));

  // Saving again writes the recovered entries; the last good copy stays until the new file is
  // known good.
  PSM::Save(File::Main_Data, "COIN_NUM", 130.0f);
  EXPECT_EQ(
      dir.Read("Main_Data.pomelo"),
      R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[4]}"},{"tag":"COIN_NUM","data":"{\"target\":[130.0]}"}]})");
  // Still the copy used for recovery. Replacing it with the main file of that moment would have
  // put damaged bytes in its place.
  EXPECT_NE(dir.Read("Main_Data.pomelo.bak").find("100.0"), std::string::npos);

  // When the last good copy is damaged too, the error reaches the caller once.
  PSM::Reset();
  // Two different broken texts, so that neither the file nor its copy can be read.
  dir.Write("Main_Data.pomelo", "{");
  dir.Write("Main_Data.pomelo.bak", "}");
  // Any access may be the one that reports the damage, Exists included.
  EXPECT_THROW(PSM::Exists(File::Main_Data, "COIN_NUM"), SaveFileReadError);
  EXPECT_FALSE(PSM::Exists(File::Main_Data, "COIN_NUM"));
  // One file was set aside in the first half of the test and one just now.
  EXPECT_EQ(FilesStartingWith("Main_Data.pomelo.damaged-").size(), 2u);
  EXPECT_EQ(FilesStartingWith("Main_Data.pomelo.bak.damaged-").size(), 1u);
}

// Unlike progress, settings are not worth stopping for: damage neither throws nor falls back to
// the copy, it simply reads as defaults.
TEST_F(StorageManagerTest, DamagedSettingsReadAsDefaultsWithoutAnError) {
  PSM::Save(File::Settings_Data, "VolumeBGM", 0.25f);
  PSM::Save(File::Settings_Data, "VolumeBGM", 0.75f);  // a last good copy exists
  PSM::Reset();
  dir.Write("Settings_Data.pomelo", "{\"target\":[{\"tag\":");
  // The copy holds 0.25, yet the default of 1.0 is expected, which shows that it was not
  // consulted.
  EXPECT_EQ(PSM::LoadOrDefault(File::Settings_Data, "VolumeBGM", 1.0f), 1.0f);
  EXPECT_TRUE(PSM::LoadOrDefault(File::Settings_Data, "Vibration", true));
  // The new file starts from an empty list, so it contains this one entry and none of the earlier
  // volume values.
  PSM::Save(File::Settings_Data, "Vibration", false);
  EXPECT_EQ(dir.Read("Settings_Data.pomelo"),
            R"({"target":[{"tag":"Vibration","data":"{\"target\":[false]}"}]})");
  auto aside = FilesStartingWith("Settings_Data.pomelo.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(dir.Read(aside[0]), "{\"target\":[{\"tag\":");
}

TEST_F(StorageManagerTest, StaleTemporariesAreClearedAtStartUp) {
  // The names begin with one of the manager's own save files or its copy, and so count as
  // leftovers of its unfinished writes.
  dir.Write("Main_Data.pomelo.tmp-Ab12Cd", "{\"target\":[");
  dir.Write("Settings_Data.pomelo.bak.tmp-Ab12Cd", "");
  // Does not belong to a save file, so the clearing has to leave it alone.
  dir.Write("events.jsonl.tmp-Ab12Cd", "another writer's");
  dir.Write("Main_Data.pomelo", kMainExample);
  // The first access since the reset in SetUp, and the one by which the leftovers must be gone.
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 3);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Main_Data.pomelo", "events.jsonl.tmp-Ab12Cd"}));
}

TEST_F(StorageManagerTest, FailedSaveLeavesTheFileAndReportsTheError) {
  PSM::Save(File::Main_Data, "COIN_NUM", 10.0f);
  // A second save, so that a .bak file exists and can be checked as well.
  PSM::Save(File::Main_Data, "COIN_NUM", 20.0f);
  const std::string before = dir.Read("Main_Data.pomelo");
  const std::string bakBefore = dir.Read("Main_Data.pomelo.bak");
  WriteProbe probe;
  // Stands in for a full disk: creating the new file fails before a byte is written.
  probe.err = ENOSPC;
  probe.Install();

  // Kept as a pointer because IsDiskFull takes the error in this form, after the handler has
  // ended.
  std::exception_ptr error;
  try {
    PSM::Save(File::Main_Data, "COIN_NUM", 30.0f);
  } catch (...) {
    error = std::current_exception();
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), before);
  EXPECT_EQ(dir.Read("Main_Data.pomelo.bak"), bakBefore);
  // The list is compared in full, so a temporary file left behind by the failed write would show
  // up here.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Main_Data.pomelo", "Main_Data.pomelo.bak"}));
  // The change is kept in memory for this run.
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 30);

  int asked = 0;
  // The error is a full disk, so the callback is asked for the text and an alert is raised instead
  // of an exception.
  PSM::IsDiskFull(error, [&] {
    ++asked;
    return std::string("The storage is full.");
  });
  EXPECT_EQ(asked, 1);
  // Ends the test when nothing was logged, since the next line takes the last entry of the list.
  ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
  const std::string& alert = log.Entries().back().text;
  EXPECT_EQ(alert.rfind("ALERT: cannot create a file beside '", 0), 0u) << alert;
  EXPECT_NE(alert.find(": The storage is full."), std::string::npos);

  // The next successful save writes everything kept in memory.
  FileIO::SetFaultInjector({});
  // Saves a different tag on purpose: the whole list is written, so the coin value of 30 reaches
  // the disk with it.
  PSM::Save(File::Main_Data, "STAGE_NUM", 2);
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 30);
}

TEST_F(StorageManagerTest, IsDiskFullRaisesOtherErrorsAgainUnchanged) {
  int asked = 0;
  auto message = [&] {
    // Counts the requests for the text, which should be made only when an alert is really shown.
    ++asked;
    return std::string("m");
  };
  // A used-up quota is treated like a full disk.
  PSM::IsDiskFull(
      std::make_exception_ptr(std::system_error(EDQUOT, std::generic_category(), "quota")),
      message);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(log.Contains("ALERT: quota: "));

  auto other =
      std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "denied"));
  try {
    PSM::IsDiskFull(other, message);
    ADD_FAILURE();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EACCES);
    // Equal pointers mean the very same exception object was raised again, not a copy or a
    // wrapper.
    EXPECT_EQ(std::current_exception(), other);
  }
  EXPECT_THROW(PSM::IsDiskFull(std::make_exception_ptr(std::runtime_error("x")), message),
               std::runtime_error);
  // The Windows-style codes 112 and 39 mean other things here.
  EXPECT_THROW(
      PSM::IsDiskFull(std::make_exception_ptr(std::system_error(112, std::generic_category())),
                      message),
      std::system_error);
  // Still 1: none of the errors passed on asked for a message.
  EXPECT_EQ(asked, 1);
}

TEST_F(StorageManagerTest, SaveOnAFullFileSystem) {
  const std::string mnt = dir.File("mnt");
  std::filesystem::create_directory(mnt);
  // Mounting needs rights that a test run often lacks, so the case is skipped and not failed
  // without them.
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // Unmounts when the test body is left, also through a failed assertion, and so before the
  // fixture's directory is destroyed.
  struct Unmount {
    std::string m;
    ~Unmount() { std::system(("umount '" + m + "'").c_str()); }
  } unmount{mnt};
  // Points the manager at the small file system; the reset that follows drops entries cached from
  // the old directory.
  DataPath::SetOverride(mnt);
  PSM::Reset();

  PSM::Save(File::Main_Data, "STAGE_NUM", 7);
  const std::string before = FileIO::ReadAllText(mnt + "/Main_Data.pomelo");
  std::exception_ptr error;
  try {
    // 102400 characters do not fit into the 65536 bytes of the mount, so a real write fails here
    // and no injector is needed.
    PSM::Save(File::Main_Data, "BLOB", std::string(100 * 1024, 'x'));
  } catch (...) {
    error = std::current_exception();
  }
  ASSERT_TRUE(error);
  EXPECT_NO_THROW(PSM::IsDiskFull(error, [] { return std::string("full"); }));
  EXPECT_EQ(FileIO::ReadAllText(mnt + "/Main_Data.pomelo"), before);
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(mnt)) names.push_back(e.path().filename());
  // Neither a partly written temporary nor a .bak file may remain after the failure.
  EXPECT_EQ(names, std::vector<std::string>{"Main_Data.pomelo"});
  DataPath::SetOverride(dir.Path());
}

TEST_F(StorageManagerTest, BackupsLiveInThePreferencesStore) {
  EXPECT_FALSE(PSM::ExistsBackup(File::Settings_Data, "VolumeSE"));
  // A missing backup reads as empty text, so ExistsBackup is needed to tell it from one saved
  // empty.
  EXPECT_EQ(PSM::LoadBackup(File::Settings_Data, "VolumeSE"), "");
  PSM::SaveAndBackup(File::Main_Data, "NAME", "Pomelo");
  EXPECT_EQ(PSM::Load<std::string>(File::Main_Data, "NAME"), "Pomelo");
  EXPECT_TRUE(PSM::ExistsBackup(File::Main_Data, "NAME"));
  PlayerPrefs::Reload();  // flushed to disk at once
  EXPECT_EQ(PlayerPrefs::GetString("Main_Data?tag=NAME"), "Pomelo");

  // A failing save is ignored and the backup still written.
  WriteProbe probe;
  // Fails writes to the save file only; the backup goes to the preferences store and must still
  // succeed.
  probe.err = EACCES;
  probe.Install();
  EXPECT_NO_THROW(PSM::SaveAndBackup(File::Main_Data, "NAME", "Second"));
  EXPECT_EQ(PSM::LoadBackup(File::Main_Data, "NAME"), "Second");
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("Main_Data?tag=NAME"), "Second");
  // The file keeps the first name while the backup already has the second, so the two can differ
  // after a failed save.
  EXPECT_EQ(dir.Read("Main_Data.pomelo"),
            R"({"target":[{"tag":"NAME","data":"{\"target\":[\"Pomelo\"]}"}]})");

  // The backup never touches the save file.
  FileIO::SetFaultInjector({});
  PSM::SaveBackup(File::Settings_Data, "VolumeSE", "0.5");
  EXPECT_FALSE(PSM::Exists(File::Settings_Data));
}

TEST_F(StorageManagerTest, RawStringsBypassTheCachedEntries) {
  // The inner handler checks the error code and throws again, because the macro itself can only
  // check the type.
  EXPECT_THROW(
      {
        try {
          PSM::LoadRawString(File::Wallet_Data);
        } catch (const std::system_error& e) {
          EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
          throw;
        }
      },
      std::system_error);

  PSM::Save(File::Main_Data, "STAGE_NUM", 3);
  // Replaces the file but not the cached list, so Load keeps answering 3 until the reset and gives
  // 9 after it.
  PSM::SaveRawString(File::Main_Data,
                     R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[9]}"}]})");
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 3);
  EXPECT_EQ(PSM::LoadRawString(File::Main_Data),
            R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[9]}"}]})");
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 9);

  // Raw text is not checked on writing; whether it can be parsed matters only at the next load.
  PSM::SaveRawString(File::Main_Data, "free text");
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), "free text");
  EXPECT_EQ(PSM::LoadRawString(File::Main_Data), "free text");
  // Text that is not a tag store reads as damaged: it is kept aside and the version before it
  // is loaded.
  PSM::Reset();
  // The raw save of the free text also kept the version before it, the one with 9, and that copy
  // is used now.
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 9);
  auto aside = FilesStartingWith("Main_Data.pomelo.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(dir.Read(aside[0]), "free text");
}

TEST_F(StorageManagerTest, GroupedSavesAreOneWritePerFileAndNest) {
  WriteProbe probe;
  probe.Install();
  {
    // While a group is open, saves and removals change only the entries in memory.
    PSM::Group outer;
    PSM::Save(File::Main_Data, "STAGE_NUM", 2);
    {
      PSM::Group inner;
      PSM::Save(File::Main_Data, "COIN_NUM", 5.0f);
      PSM::Save(File::Settings_Data, "VolumeSE", 0.5f);
      inner.Commit();  // an inner group writes nothing
    }
    // Removing and saving again moves the tag to the end, so COIN_NUM comes first in the expected
    // file.
    PSM::Remove(File::Main_Data, "STAGE_NUM");
    PSM::Save(File::Main_Data, "STAGE_NUM", 3);
    EXPECT_EQ(probe.writes, 0);
    EXPECT_TRUE(PSM::HasUnsavedChanges(File::Main_Data));
    // Asked without a tag, Exists looks for the file itself, and that has not been written yet.
    EXPECT_FALSE(PSM::Exists(File::Main_Data));
    outer.Commit();
  }
  // Five changes to two files cost two writes, one per file, and the end of the committed group
  // adds none.
  EXPECT_EQ(probe.writes, 2);
  EXPECT_FALSE(PSM::HasUnsavedChanges(File::Main_Data));
  EXPECT_EQ(dir.Read("Main_Data.pomelo"),
            R"({"target":[{"tag":"COIN_NUM","data":"{\"target\":[5.0]}"},{"tag":"STAGE_NUM","data":"{\"target\":[3]}"}]})");
  // Without Commit the group writes when it ends.
  {
    PSM::Group g;
    PSM::Save(File::Main_Data, "STAGE_NUM", 4);
  }
  EXPECT_EQ(probe.writes, 3);
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 4);
}

TEST_F(StorageManagerTest, SaveTogetherReportsOnceKeepsTheChangesAndRetriesThem) {
  // Leaves a good file on disk to compare with after the failures.
  PSM::Save(File::Main_Data, "COIN_NUM", 1.0f);
  const std::string before = dir.Read("Main_Data.pomelo");
  WriteProbe probe;
  probe.err = EIO;
  probe.Install();
  // The error is not thrown to the caller; it shows in the return value, the alert and the notice.
  EXPECT_FALSE(PSM::SaveTogether([] { PSM::Save(File::Main_Data, "COIN_NUM", 2.0f); }));
  EXPECT_FALSE(PSM::SaveTogether([] { PSM::Save(File::Main_Data, "STAGE_NUM", 9); }));
  int alerts = 0;
  // Adds 1 for each entry that starts with the alert text, since the comparison counts as 0 or 1.
  for (const auto& e : log.Entries()) alerts += e.text.rfind("ALERT: Progress cannot be saved: ", 0) == 0;
  // Two saves failed in a row, but the player is told only once.
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(PSM::SaveFailureNotice().rfind("Progress cannot be saved: cannot create a file", 0),
            0u);
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), before);
  probe.err = 0;
  EXPECT_TRUE(PSM::SaveTogether([] {}));  // nothing changed: nothing to retry, notice stays
  EXPECT_FALSE(PSM::SaveFailureNotice().empty());
  // A change to the same file writes the whole list, and with it the two values that failed
  // earlier. That success also clears the notice.
  EXPECT_TRUE(PSM::SaveTogether([] { PSM::Save(File::Main_Data, "PURCHASE_NUM", 1.0f); }));
  EXPECT_TRUE(PSM::SaveFailureNotice().empty());
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 2);
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 9);
}

TEST_F(StorageManagerTest, ATagThatCannotBeWrittenIsRefusedBeforeAnythingChanges) {
  PSM::Save(File::Main_Data, "STAGE_NUM", 2);
  const std::string before = dir.Read("Main_Data.pomelo");
  // The byte 0xFF never occurs in UTF-8, so this tag has no JSON form.
  EXPECT_THROW(PSM::Save(File::Main_Data, "BAD\xff", 1), JsonError);
  // 0xC3 opens a two-byte sequence that is cut off here, so this time the value is refused and not
  // the tag.
  EXPECT_THROW(PSM::Save(File::Main_Data, "TEXT", std::string("\xc3")), std::exception);
  // The refusal has to come before the entry is added. A bad entry left in the list would make
  // every later save of the file fail.
  EXPECT_FALSE(PSM::Exists(File::Main_Data, "BAD\xff"));
  EXPECT_FALSE(PSM::Exists(File::Main_Data, "TEXT"));
  EXPECT_EQ(dir.Read("Main_Data.pomelo"), before);
  // Later saves and removals work as before.
  PSM::Save(File::Main_Data, "COIN_NUM", 3.0f);
  PSM::Remove(File::Main_Data, "STAGE_NUM");
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "COIN_NUM"), 3);
  EXPECT_FALSE(PSM::Exists(File::Main_Data, "STAGE_NUM"));
}

TEST_F(StorageManagerTest, AFailedDirectoryFlushAfterTheRenameIsOnlyAWarning) {
  PSM::Save(File::Main_Data, "STAGE_NUM", 2);
  // Lets all stages pass except the flush of the directory, by which time the new file already has
  // its final name.
  FileIO::SetFaultInjector([](FileIO::WriteStage s, const std::string&) {
    return s == FileIO::WriteStage::SyncDirectory ? EIO : 0;
  });
  EXPECT_NO_THROW(PSM::Save(File::Main_Data, "STAGE_NUM", 3));
  EXPECT_TRUE(log.Contains("may not survive a power cut"));
  // Drops the cache to prove that the 3 really is in the file despite the warning.
  PSM::Reset();
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 3);
}

TEST_F(StorageManagerTest, AValidatorMakesAFileWithADamagedValueDamaged) {
  PSM::Save(File::Main_Data, "STAGE_NUM", 2);
  PSM::Save(File::Main_Data, "STAGE_NUM", 5);  // the 2 becomes the last good copy
  PSM::Reset();
  // The validator receives all entries of the file at once, and throwing rejects the file as a
  // whole. The 5 in the main file exceeds 4, so the file is set aside and the copy with 2, which
  // passes, is loaded.
  PSM::SetValidator(File::Main_Data, [](const std::vector<PSM::DataSet>& entries) {
    for (const auto& d : entries)
      if (d.tag == "STAGE_NUM" && d.Load<int>() > 4) throw std::out_of_range("STAGE_NUM > 4");
  });
  EXPECT_EQ(PSM::Load<int>(File::Main_Data, "STAGE_NUM"), 2);
  // The text of the validator's exception becomes part of the logged reason.
  EXPECT_TRUE(log.Contains("is damaged (a damaged value: STAGE_NUM > 4)"));
  EXPECT_EQ(FilesStartingWith("Main_Data.pomelo.damaged-").size(), 1u);
  PSM::SetValidator(File::Main_Data, {});
}
