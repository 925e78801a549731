/*
 * Exercises how the data directory is chosen, how files are read and replaced, and where user
 * alerts end up. The file tests work in a temporary directory and compare its exact listing
 * afterwards, so a leftover temporary shows up as a failure. Environment variables, the path
 * override, the fault injector and the alert presenter are state shared by the whole process. A
 * test that sets one has to put it back, through a scope guard or an explicit clear, or later
 * tests would inherit it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "TempDataDir.h"
#include "platform/core/Alert.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"

using namespace tl;
using tl::test::TempDataDir;

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied into a string before the variable changes, because the pointer from
  // getenv may become invalid on the next setenv or unsetenv. A null value removes the variable
  // instead of setting it to empty.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Nested guards on one name unwind in reverse order: the inner one restores what the outer one
  // had set, and the outer one restores the state from before the test.
  ~EnvVar() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied, so the name must outlive the guard; the callers pass string literals.
  const char* name_;
  std::string old_;
  // Tells a variable that was set but empty from one that was absent; old_ is empty in both cases.
  bool had_ = false;
};

// Clears the process-wide injector when the scope ends, including when an exception leaves the
// test early.
struct InjectorGuard {
  ~InjectorGuard() { FileIO::SetFaultInjector({}); }
};

}  // namespace

// Walks up the precedence one source at a time: HOME, then XDG_DATA_HOME, then TIERLANE_DATA_DIR,
// then the override. The weaker sources stay set, so each step shows that the stronger one wins.
TEST(DataPathTest, ResolutionOrderAndCreationOnDemand) {
  TempDataDir root(false);
  EnvVar home("HOME", root.Path().c_str());
  EnvVar xdg("XDG_DATA_HOME", nullptr);
  EnvVar env("TIERLANE_DATA_DIR", nullptr);

  EXPECT_EQ(DataPath::PersistentDataPath(), root.Path() + "/.local/share/tierlane");
  EXPECT_TRUE(std::filesystem::is_directory(root.Path() + "/.local/share/tierlane"));

  {
    // The trailing slash must not survive into the result: "/xdg/" gives "/xdg/tierlane".
    EnvVar x("XDG_DATA_HOME", (root.Path() + "/xdg/").c_str());
    EXPECT_EQ(DataPath::PersistentDataPath(), root.Path() + "/xdg/tierlane");
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() + "/xdg/tierlane"));
    {
      // A relative XDG_DATA_HOME is invalid and ignored.
      EnvVar rel("XDG_DATA_HOME", "relative/dir");
      EXPECT_EQ(DataPath::PersistentDataPath(), root.Path() + "/.local/share/tierlane");
    }
    // Used as it stands, with no "tierlane" added, unlike the two sources below it.
    EnvVar e("TIERLANE_DATA_DIR", (root.Path() + "/env").c_str());
    EXPECT_EQ(DataPath::PersistentDataPath(), root.Path() + "/env");

    // A path change must change the generation; the test asks for a different number, not a
    // particular one.
    auto gen = DataPath::Generation();
    DataPath::SetOverride(root.Path() + "/cli/");
    EXPECT_NE(DataPath::Generation(), gen);
    EXPECT_EQ(DataPath::PersistentDataPath(), root.Path() + "/cli");
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() + "/cli"));
    DataPath::ClearOverride();
    EXPECT_EQ(DataPath::PersistentDataPath(), root.Path() + "/env");
  }
}

TEST(DataPathTest, UncreatableDirectoryIsAnError) {
  TempDataDir root(false);
  root.Write("file", "x");
  // A directory cannot be created below a regular file, whatever rights the test runs with, so
  // this fails even for root.
  DataPath::SetOverride(root.File("file") + "/sub");
  EXPECT_THROW(DataPath::PersistentDataPath(), std::system_error);
  DataPath::ClearOverride();
}

TEST(FileIOTest, TextRoundTripSkipsByteOrderMarkAndRejectsInvalidUtf8) {
  TempDataDir dir;
  const std::string path = dir.File("a.txt");
  FileIO::WriteAllText(path, "h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_EQ(dir.Read("a.txt"), "h\xC3\xA9llo \xF0\x9F\x98\x80");  // no byte-order mark written
  EXPECT_EQ(FileIO::ReadAllText(path), "h\xC3\xA9llo \xF0\x9F\x98\x80");

  dir.Write("bom.txt", "\xEF\xBB\xBF{}");
  EXPECT_EQ(FileIO::ReadAllText(dir.File("bom.txt")), "{}");

  // In order: a byte that never occurs in UTF-8, a two-byte sequence cut short, an overlong form
  // of '/', an encoded surrogate (U+D800), and U+110000, one past the last code point.
  for (std::string bad :
       {"\xFF\xFE{\0}", "abc\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    dir.Write("bad.txt", bad);
    try {
      FileIO::ReadAllText(dir.File("bad.txt"));
      ADD_FAILURE() << "accepted invalid UTF-8";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EILSEQ);
      // The message has to name the file, since the error code alone does not say which one was
      // bad.
      EXPECT_NE(std::string(e.what()).find("bad.txt"), std::string::npos);
    }
  }
  // Bytes are bytes.
  std::vector<std::uint8_t> bytes{0, 0xFF, 0x80, 10};
  FileIO::WriteAllBytes(dir.File("b.bin"), bytes);
  EXPECT_EQ(FileIO::ReadAllBytes(dir.File("b.bin")), bytes);
}

TEST(FileIOTest, MissingFileIsNotFound) {
  TempDataDir dir;
  EXPECT_FALSE(FileIO::Exists(dir.File("none")));
  EXPECT_FALSE(FileIO::Exists(dir.Path()));  // a directory is not a file
  try {
    FileIO::ReadAllText(dir.File("none"));
    ADD_FAILURE();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

TEST(FileIOTest, ReplaceKeepsPermissionsAndPreviousVersion) {
  TempDataDir dir;
  const std::string path = dir.File("s.dat");
  FileIO::Replace(path, "one", path + ".bak");
  EXPECT_FALSE(dir.Has("s.dat.bak"));  // nothing to keep yet
  ::chmod(path.c_str(), 0640);
  // The backup moves one version at a time: after this call it holds "one", after the next it
  // holds "two" and "one" is gone.
  FileIO::Replace(path, "two", path + ".bak");
  FileIO::Replace(path, "three", path + ".bak");
  EXPECT_EQ(dir.Read("s.dat"), "three");
  EXPECT_EQ(dir.Read("s.dat.bak"), "two");
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mode was set after the first write and must survive two replacements. The mask drops the
  // file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.dat", "s.dat.bak"}));
}

TEST(FileIOTest, FailureAtAnyStepLeavesOldFilesAndNoTemporary) {
  TempDataDir dir;
  InjectorGuard guard;
  const std::string path = dir.File("s.dat");
  // Two writes are needed so that both the file and its backup exist with different contents
  // before the faults begin.
  FileIO::Replace(path, "old", path + ".bak");
  FileIO::Replace(path, "current", path + ".bak");

  for (auto stage :
       {FileIO::WriteStage::Create, FileIO::WriteStage::Write, FileIO::WriteStage::Sync,
        FileIO::WriteStage::Link, FileIO::WriteStage::Rename}) {
    SCOPED_TRACE(static_cast<int>(stage));
    // The injector returns an errno value to make a stage fail, or 0 to let it proceed.
    FileIO::SetFaultInjector(
        [stage](FileIO::WriteStage s, const std::string&) { return s == stage ? ENOSPC : 0; });
    try {
      FileIO::Replace(path, "new", path + ".bak");
      ADD_FAILURE() << "write reported success";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), ENOSPC);
    }
    EXPECT_EQ(dir.Read("s.dat"), "current");
    // If the backup were updated before a failing rename and not put back, it would read "current"
    // here.
    EXPECT_EQ(dir.Read("s.dat.bak"), "old");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.dat", "s.dat.bak"}));
  }
  // The same call now succeeds, so the earlier failures came from the injector and left nothing
  // behind that blocks a write.
  FileIO::SetFaultInjector({});
  FileIO::Replace(path, "new", path + ".bak");
  EXPECT_EQ(dir.Read("s.dat"), "new");
}

// Names count as temporaries when ".tmp-" is followed by six letters or digits; three characters,
// or six with an underscore, do not match.
TEST(FileIOTest, StaleTemporariesAreRecognisedAndRemoved) {
  TempDataDir dir;
  dir.Write("Main_Data.pomelo.tmp-a1B2c3", "half");
  dir.Write("x.tmp-abcdef", "half");
  dir.Write("keep.tmp-abc", "short suffix");
  dir.Write("keep.tmp-abc_ef", "not ours");
  dir.Write("Main_Data.pomelo", "{}");
  EXPECT_TRUE(FileIO::IsTemporaryName("a.tmp-Zz09Aa"));
  // Something must stand before ".tmp-".
  EXPECT_FALSE(FileIO::IsTemporaryName(".tmp-abcdef"));
  // With a base name given, just that file's temporaries go, so the one for "x" stays until the
  // unrestricted call below.
  EXPECT_EQ(FileIO::RemoveStaleTemporaries(dir.Path(), "Main_Data.pomelo"), 1);
  EXPECT_TRUE(dir.Has("x.tmp-abcdef"));
  EXPECT_EQ(FileIO::RemoveStaleTemporaries(dir.Path()), 1);
  EXPECT_EQ(dir.Files(),
            (std::vector<std::string>{"Main_Data.pomelo", "keep.tmp-abc", "keep.tmp-abc_ef"}));
}

TEST(FileIOTest, RealDiskFullOnTinyTmpfs) {
  TempDataDir dir;
  const std::string mnt = dir.File("mnt");
  std::filesystem::create_directory(mnt);
  std::string cmd = "mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null";
  // Mounting usually needs privileges, so a refusal skips the test instead of failing it.
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  // Declared after dir and therefore destroyed first: the mount is gone before the temporary
  // directory is cleaned up.
  struct Unmount {
    std::string m;
    ~Unmount() { std::system(("umount '" + m + "'").c_str()); }
  } unmount{mnt};

  const std::string path = mnt + "/s.dat";
  FileIO::Replace(path, "good", path + ".bak");
  try {
    // 200 KiB cannot fit into the 64 KiB file system, so the kernel itself reports the error here,
    // not the injector.
    FileIO::Replace(path, std::string(200 * 1024, 'x'), path + ".bak");
    ADD_FAILURE() << "write reported success";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOSPC);
  }
  EXPECT_EQ(FileIO::ReadAllText(path), "good");
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(mnt)) names.push_back(e.path().filename());
  // No backup either: the first write had nothing to keep, and the failed one must not leave one.
  EXPECT_EQ(names, std::vector<std::string>{"s.dat"});
}

TEST(PlatformAlertTest, WritesToTheLogUnlessAPresenterIsSet) {
  LogCapture log;
  PlatformAlert::Show("Disk full", "Free some space");
  EXPECT_EQ(log.Count(LogLevel::Warning, "ALERT: Disk full: Free some space"), 1u);

  std::string shown;
  PlatformAlert::SetPresenter(
      [&](const std::string& t, const std::string& m) { shown = t + "|" + m; });
  PlatformAlert::Show("T", "M");
  // The presenter refers to the local string, so it must be removed before that string goes out of
  // scope.
  PlatformAlert::SetPresenter({});
  EXPECT_EQ(shown, "T|M");
  // Still the single entry from the first alert: a presenter replaces the log output.
  EXPECT_EQ(log.Entries().size(), 1u);
}
