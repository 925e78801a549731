#include "SaveTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/Journal.h"
#include "scene/MainScene.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
using Store = PomeloStorageManager;
using File = PomeloStorageFilename;

const char* kUsage =
    "usage: tierlane save show  [--data-dir DIR] [FILE]\n"
    "       tierlane save get   [--data-dir DIR] TAG\n"
    "       tierlane save set   [--data-dir DIR] TAG VALUE\n"
    "       tierlane save check [--data-dir DIR]";

// Bad input: a message, exit code 2, nothing touched.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Words that are no command of the tool: the same, with the usage.
struct UsageError : InputError {
  using InputError::InputError;
};
// A file or value that cannot be read: exit code 1.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How the game stores and reads a tag.
enum class Kind {
  Stage,  // int, 1 or more
  Count,  // a whole number written through the float path and read as an int: 0 ... 2^24
  Bool,
  Unit,   // float 0 ... 1
  Rate,   // float above 0, at most 1
  Grid,   // the record of the fighters on the grid
  Other,  // a tag the game does not know: any JSON value
};

struct TagInfo {
  const char* tag;
  File file;
  Kind kind;
};

constexpr TagInfo kTags[] = {
    {"STAGE_NUM", File::Main_Data, Kind::Stage},
    {"COIN_NUM", File::Main_Data, Kind::Count},
    {"PURCHASE_NUM", File::Main_Data, Kind::Count},
    {"PLAYER_INFO", File::Main_Data, Kind::Grid},
    {"EnabledBGM", File::Settings_Data, Kind::Bool},
    {"EnabledSE", File::Settings_Data, Kind::Bool},
    {"EnabledVoice", File::Settings_Data, Kind::Bool},
    {"VolumeBGM", File::Settings_Data, Kind::Unit},
    {"VolumeSE", File::Settings_Data, Kind::Unit},
    {"VolumeVoice", File::Settings_Data, Kind::Unit},
    {"Vibration", File::Settings_Data, Kind::Bool},
    {"SavedRate", File::Settings_Data, Kind::Rate},
};

constexpr File kFiles[] = {File::Main_Data, File::Settings_Data, File::Wallet_Data,
                           File::Purchaser_Data};

constexpr int kMaxExactCount = 16777216;  // the largest whole number a 32-bit float holds exactly

const TagInfo* FindTag(const std::string& tag) {
  for (const auto& t : kTags)
    if (tag == t.tag) return &t;
  return nullptr;
}

Kind KindOf(const std::string& tag) {
  const TagInfo* t = FindTag(tag);
  return t ? t->kind : Kind::Other;
}

std::string KnownTags() {
  std::string s;
  for (const auto& t : kTags) s += std::string(s.empty() ? "" : ", ") + t.tag;
  return s;
}

const char* KindText(Kind k) {
  switch (k) {
    case Kind::Stage: return "a stage number (a whole number from 1)";
    case Kind::Count: return "a whole number from 0 to 16777216";
    case Kind::Bool: return "true or false";
    case Kind::Unit: return "a number from 0 to 1";
    case Kind::Rate: return "a number above 0 and at most 1";
    case Kind::Grid: return "the grid as JSON";
    case Kind::Other: return "any JSON value";
  }
  return "";
}

std::string Describe(Kind k) {
  if (k == Kind::Grid)
    return "the grid as JSON: {\"infos\":[{\"posIndex\":CELL,\"tier\":TIER},...]} with cells "
           "0 ... 14, each at most once, and tiers 0 ... " +
           std::to_string(MainScene::kFighterTiers - 1);
  return KindText(k);
}

// Checks a grid record; throws std::runtime_error naming the first fault.
void CheckGrid(const PlayerInfoWrapper& grid) {
  std::set<int> cells;
  for (std::size_t i = 0; i < grid.infos.size(); ++i) {
    const auto& p = grid.infos[i];
    std::string where = "fighter " + std::to_string(i) + ": ";
    if (p.posIndex < 0 || p.posIndex >= StageManager::PlayerPosIndexCount())
      throw std::runtime_error(where + "cell " + std::to_string(p.posIndex) + " is outside 0 ... 14");
    if (p.tier < 0 || p.tier >= MainScene::kFighterTiers)
      throw std::runtime_error(where + "tier " + std::to_string(p.tier) + " is outside 0 ... " +
                               std::to_string(MainScene::kFighterTiers - 1));
    if (!cells.insert(p.posIndex).second)
      throw std::runtime_error(where + "cell " + std::to_string(p.posIndex) + " is taken twice");
  }
}

// A decoded value of a tag, checked against what the game accepts; thrown errors name the fault.
struct Value {
  Kind kind = Kind::Other;
  int i = 0;
  bool b = false;
  float f = 0;
  PlayerInfoWrapper grid;
  Json other;
};

void Check(const Value& v) {
  switch (v.kind) {
    case Kind::Stage:
      if (v.i < 1) throw std::runtime_error("stage " + std::to_string(v.i) + " is below 1");
      break;
    case Kind::Count:
      if (v.i < 0 || v.i > kMaxExactCount)
        throw std::runtime_error(std::to_string(v.i) + " is outside 0 ... 16777216");
      break;
    case Kind::Unit:
      if (!(v.f >= 0.0f && v.f <= 1.0f)) throw std::runtime_error("the value is outside 0 ... 1");
      break;
    case Kind::Rate:
      if (!(v.f > 0.0f && v.f <= 1.0f)) throw std::runtime_error("the value is not above 0 and at most 1");
      break;
    case Kind::Grid:
      CheckGrid(v.grid);
      break;
    default:
      break;
  }
}

// Decodes with `load`, a callable given a type tag that returns the stored value of that type.
template <class Load>
Value Decode(Kind kind, Load&& load) {
  Value v;
  v.kind = kind;
  switch (kind) {
    case Kind::Stage:
    case Kind::Count: v.i = load(int{}); break;
    case Kind::Bool: v.b = load(bool{}); break;
    case Kind::Unit:
    case Kind::Rate: v.f = load(float{}); break;
    case Kind::Grid: v.grid = load(PlayerInfoWrapper{}); break;
    case Kind::Other: v.other = load(Json{}); break;
  }
  Check(v);
  return v;
}

// The value as the game stores it: the JSON of the element, compact.
std::string ToText(const Value& v) {
  switch (v.kind) {
    case Kind::Stage:
    case Kind::Count: return std::to_string(v.i);
    case Kind::Bool: return v.b ? "true" : "false";
    case Kind::Unit:
    case Kind::Rate: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, v.f);
      return std::string(buf, r.ptr);
    }
    case Kind::Grid: return JsonUtility::ToJson(v.grid);
    case Kind::Other: return v.other.dump();
  }
  return "";
}

// The grid as a picture: the front row (cells 10 ... 14, nearest the enemies) on top, a tier per
// fighter, "." for an empty cell.
std::string Picture(const PlayerInfoWrapper& grid, const std::string& indent) {
  constexpr int kCols = StageManager::COLUMN_COUNT, kRows = StageManager::PLAYER_ROW_COUNT;
  std::vector<std::string> cell(kCols * kRows, ".");
  for (const auto& p : grid.infos)
    if (p.posIndex >= 0 && p.posIndex < kCols * kRows) cell[p.posIndex] = std::to_string(p.tier);
  std::ostringstream out;
  for (int r = kRows - 1; r >= 0; --r) {
    out << indent;
    for (int c = 0; c < kCols; ++c) {
      std::string s = cell[c + r * kCols];
      out << std::string(s.size() < 3 ? 3 - s.size() : 1, ' ') << s;
    }
    out << (r == kRows - 1 ? "   front (cells 10 ... 14)" : r == 0 ? "   back (cells 0 ... 4)" : "")
        << "\n";
  }
  return out.str();
}

// Parses VALUE as the tag's type; throws UsageError saying what was expected.
Value Parse(const std::string& tag, Kind kind, const std::string& text) {
  auto refuse = [&](const std::string& why) {
    return InputError(tag + " takes " + Describe(kind) + "; " + why);
  };
  Value v;
  v.kind = kind;
  switch (kind) {
    case Kind::Stage:
    case Kind::Count: {
      double d = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), d);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
        throw refuse("\"" + text + "\" is not a number");
      if (d != std::floor(d)) throw refuse(text + " is not a whole number");
      if (d < INT32_MIN || d > INT32_MAX) throw refuse(text + " is out of range");
      v.i = static_cast<int>(d);
      break;
    }
    case Kind::Bool:
      if (text == "true") v.b = true;
      else if (text == "false") v.b = false;
      else throw refuse("\"" + text + "\" is neither");
      break;
    case Kind::Unit:
    case Kind::Rate: {
      auto r = std::from_chars(text.data(), text.data() + text.size(), v.f);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v.f))
        throw refuse("\"" + text + "\" is not a number");
      break;
    }
    case Kind::Grid: {
      Json j;
      try {
        j = Json::parse(text);
      } catch (const std::exception&) {
        throw refuse("the text is not JSON");
      }
      if (!j.is_object() || !j.contains("infos") || !j["infos"].is_array())
        throw refuse("it needs an object with an \"infos\" array");
      for (const auto& e : j["infos"]) {
        if (!e.is_object()) throw refuse("every fighter is an object");
        for (auto it = e.begin(); it != e.end(); ++it)
          if (it.key() != "posIndex" && it.key() != "tier")
            throw refuse("unknown member \"" + it.key() + "\" of a fighter");
        if (!e.contains("posIndex") || !e.contains("tier"))
          throw refuse("every fighter has \"posIndex\" and \"tier\"");
      }
      try {
        v.grid = JsonUtility::FromJson<PlayerInfoWrapper>(text);
      } catch (const std::exception& e) {
        throw refuse(e.what());
      }
      break;
    }
    case Kind::Other:
      throw InputError("unknown tag " + tag + "; the game's tags are " + KnownTags());
  }
  try {
    Check(v);
  } catch (const std::runtime_error& e) {
    throw refuse(e.what());
  }
  return v;
}

// The data directory as the game finds it, without creating it.
std::string DataDirectory(const std::string& option) {
  if (!option.empty()) return option;
  auto env = [](const char* n) { const char* v = std::getenv(n); return std::string(v ? v : ""); };
  if (auto d = env("TIERLANE_DATA_DIR"); !d.empty()) return d;
  if (auto x = env("XDG_DATA_HOME"); !x.empty() && x.front() == '/') return x + "/tierlane";
  auto home = env("HOME");
  return (home.empty() ? std::string(".") : home) + "/.local/share/tierlane";
}

void RequireDirectory(const std::string& dir, bool writable) {
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) throw InputError("the data directory " + dir + " does not exist");
  if (!S_ISDIR(st.st_mode)) throw InputError(dir + " is not a directory");
  if (::access(dir.c_str(), R_OK | X_OK) != 0)
    throw InputError("the data directory " + dir + " cannot be read");
  if (writable && ::access(dir.c_str(), W_OK) != 0)
    throw InputError("the data directory " + dir + " cannot be written");
}

std::string FileName(File f) { return ToString(f) + std::string(Store::FileExtension); }

// A file decoded as the store reads it, without the store: reading changes nothing on disk.
struct Inspected {
  bool exists = false;
  std::string error;  // why the file cannot be read; empty when it reads
  std::vector<Store::DataSet> entries;
};

Inspected Inspect(const std::string& path) {
  Inspected r;
  std::error_code ec;
  if (!fs::exists(path, ec)) return r;
  r.exists = true;
  try {
    if (!fs::is_regular_file(path, ec)) throw std::runtime_error("not a regular file");
    auto wrapper = JsonUtility::FromJson<Serialization<Store::DataSet>>(FileIO::ReadAllText(path));
    r.entries = std::move(wrapper.ToList());
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

// The journal beside a save file as the store reads it: the newest valid record written on top
// of the file as it is now holds a whole newer version, which the game loads instead of the file.
struct JournalView {
  bool exists = false;
  std::string error;                     // the journal cannot be read at all
  std::vector<Journal::Record> records;  // its valid records, newest first
  int applies = -1;                      // the record the game loads, or -1
  std::vector<Store::DataSet> entries;   // that record's entries
  std::vector<std::string> skipped;      // records on top of the file that do not decode
};

JournalView ReadJournal(const std::string& path) {
  JournalView j;
  std::string journal = path + ".journal";
  std::error_code ec;
  if (!fs::exists(journal, ec)) return j;
  j.exists = true;
  try {
    j.records = Journal::ReadRecords(journal);
  } catch (const std::exception& e) {
    j.error = e.what();
    return j;
  }
  auto stamp = Journal::StampOf(path);
  for (std::size_t i = 0; i < j.records.size() && stamp; ++i) {
    const auto& r = j.records[i];
    if (!(r.base == *stamp)) continue;
    try {
      auto wrapper = JsonUtility::FromJson<Serialization<Store::DataSet>>(r.content);
      j.entries = std::move(wrapper.ToList());
      j.applies = static_cast<int>(i);
      break;
    } catch (const std::exception& e) {
      j.skipped.push_back("record " + std::to_string(r.seq) + " does not read: " + e.what());
    }
  }
  return j;
}

Value DecodeEntry(const Store::DataSet& d) {
  return Decode(KindOf(d.tag), [&](auto type) { return d.Load<decltype(type)>(); });
}

Value LoadThroughStore(File file, const std::string& tag) {
  return Decode(KindOf(tag), [&](auto type) { return Store::Load<decltype(type)>(file, tag); });
}

// Refuses to go on with a file that does not read (the store would move it aside).
void RequireReadable(const std::string& dir, File file) {
  std::string path = dir + "/" + FileName(file);
  Inspected in = Inspect(path);
  if (!in.error.empty()) {
    bool rescued = ReadJournal(path).applies >= 0;
    throw ReadError(FileName(file) + " cannot be read (" + in.error + "); nothing was changed." +
                    (rescued ? " Its journal holds a newer version, which the game loads at its "
                               "next start." : "") +
                    " `tierlane save check` lists its copies.");
  }
}

struct Args {
  std::string command;
  std::string dataDir;
  std::vector<std::string> rest;
};

Args ParseArgs(int argc, char** argv) {
  Args a;
  std::vector<std::string> words(argv + 1, argv + argc);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--data-dir") {
      if (i + 1 >= words.size() || words[i + 1].empty())
        throw UsageError("--data-dir needs a directory");
      a.dataDir = words[++i];
    } else if (a.command.empty()) {
      a.command = words[i];
    } else {
      a.rest.push_back(words[i]);
    }
  }
  return a;
}

void PrintEntry(std::ostream& out, const std::string& tag, const Value& v) {
  std::string pad(tag.size() < 14 ? 14 - tag.size() : 1, ' ');
  if (v.kind == Kind::Grid) {
    out << "  " << tag << pad << v.grid.infos.size() << " fighter"
        << (v.grid.infos.size() == 1 ? "" : "s") << "\n"
        << Picture(v.grid, "  " + std::string(14, ' '));
  } else {
    out << "  " << tag << pad << ToText(v) << (v.kind == Kind::Other ? "   (not a tag of the game)" : "")
        << "\n";
  }
}

// Prints every entry of `path`; values come through the store when `file` names a save file of
// the data directory, else from the file alone. Returns false when something did not read.
bool ShowFile(std::ostream& out, const std::string& path, const File* file) {
  Inspected in = Inspect(path);
  out << path << "\n";
  if (!in.exists) {
    out << "  (no file: the game uses its defaults)\n";
    return true;
  }
  // What the game loads: a newer version in the journal beside a save file, else the file.
  JournalView journal = file ? ReadJournal(path) : JournalView{};
  const std::vector<Store::DataSet>* entries = &in.entries;
  bool throughStore = file != nullptr;
  if (journal.applies >= 0) {
    out << "  (from its journal: record " << journal.records[journal.applies].seq
        << ", newer than the file" << (in.error.empty() ? "" : ", which cannot be read: " + in.error)
        << ")\n";
    entries = &journal.entries;
    // A damaged file is left to the game's recovery: the values are decoded here alone.
    throughStore = throughStore && in.error.empty();
  } else if (!in.error.empty()) {
    out << "  cannot be read: " << in.error << "\n";
    return false;
  }
  bool good = true;
  std::set<std::string> seen;
  for (const auto& d : *entries) {
    if (!seen.insert(d.tag).second) {
      out << "  " << d.tag << "  (a second entry with this tag; the game reads the first)\n";
      continue;
    }
    try {
      PrintEntry(out, d.tag, throughStore ? LoadThroughStore(*file, d.tag) : DecodeEntry(d));
    } catch (const std::exception& e) {
      out << "  " << d.tag << "  damaged value: " << e.what() << "\n";
      good = false;
    }
  }
  if (entries->empty()) out << "  (no entries)\n";
  return good;
}

int Show(const Args& a, std::ostream& out) {
  if (a.rest.size() > 1) throw UsageError("show takes at most one FILE");
  std::string dir = DataDirectory(a.dataDir);
  std::vector<File> files(std::begin(kFiles), std::end(kFiles));
  if (a.rest.size() == 1) {
    std::string name = a.rest[0];
    files.clear();
    for (File f : kFiles)
      if (name == ToString(f) || name == FileName(f)) files.push_back(f);
    if (files.empty()) {
      // A path to a file of its own (a copy such as Main_Data.pomelo.bak): read it alone.
      std::error_code ec;
      if (!fs::is_regular_file(name, ec))
        throw InputError("no save file " + name + " (give Main_Data, Settings_Data, Wallet_Data, "
                         "Purchaser_Data or the path of a file)");
      return ShowFile(out, name, nullptr) ? 0 : 1;
    }
  }
  RequireDirectory(dir, false);
  DataPath::SetOverride(dir);
  bool good = true;
  bool shown = false;
  for (File f : files) {
    std::string path = dir + "/" + FileName(f);
    // Without a FILE, files that are not there are left out.
    if (a.rest.empty() && !Inspect(path).exists) continue;
    good = ShowFile(out, path, &f) && good;
    shown = true;
  }
  if (!shown) out << dir << ": no save files (a new player)\n";
  return good ? 0 : 1;
}

int Get(const Args& a, std::ostream& out) {
  if (a.rest.size() != 1) throw UsageError("get needs TAG");
  const std::string& tag = a.rest[0];
  const TagInfo* info = FindTag(tag);
  if (!info) throw InputError("unknown tag " + tag + "; the game's tags are " + KnownTags());
  std::string dir = DataDirectory(a.dataDir);
  RequireDirectory(dir, false);
  std::string path = dir + "/" + FileName(info->file);
  Inspected in = Inspect(path);
  if (!in.exists)  // (the store would also drop a journal left without its file)
    throw ReadError(ToString(info->file) + " holds no " + tag + " (the game uses its default)");
  if (!in.error.empty()) {
    // A damaged file whose journal holds a newer version: the game loads that one.
    JournalView journal = ReadJournal(path);
    if (journal.applies >= 0) {
      for (const auto& d : journal.entries) {
        if (d.tag != tag) continue;
        try {
          out << ToText(DecodeEntry(d)) << "\n";
        } catch (const std::exception& e) {
          throw ReadError("damaged value of " + tag + ": " + e.what());
        }
        return 0;
      }
      throw ReadError(ToString(info->file) + " holds no " + tag + " (the game uses its default)");
    }
  }
  RequireReadable(dir, info->file);
  DataPath::SetOverride(dir);
  if (!Store::Exists(info->file, tag))
    throw ReadError(ToString(info->file) + " holds no " + tag + " (the game uses its default)");
  try {
    out << ToText(LoadThroughStore(info->file, tag)) << "\n";
  } catch (const std::exception& e) {
    throw ReadError("damaged value of " + tag + ": " + e.what());
  }
  return 0;
}

int Set(const Args& a, std::ostream& out) {
  if (a.rest.size() != 2) throw UsageError("set needs TAG VALUE");
  const std::string& tag = a.rest[0];
  const TagInfo* info = FindTag(tag);
  if (!info) throw InputError("unknown tag " + tag + "; the game's tags are " + KnownTags());
  Value v = Parse(tag, info->kind, a.rest[1]);
  std::string dir = DataDirectory(a.dataDir);
  RequireDirectory(dir, true);
  RequireReadable(dir, info->file);
  DataPath::SetOverride(dir);
  try {
    switch (v.kind) {
      case Kind::Stage: Store::Save(info->file, tag, v.i); break;
      // The game writes counts through the float path and reads them as ints.
      case Kind::Count: Store::Save(info->file, tag, static_cast<float>(v.i)); break;
      case Kind::Bool: Store::Save(info->file, tag, v.b); break;
      case Kind::Unit:
      case Kind::Rate: Store::Save(info->file, tag, v.f); break;
      case Kind::Grid: Store::Save(info->file, tag, v.grid); break;
      case Kind::Other: break;
    }
  } catch (const std::exception& e) {
    throw ReadError("cannot save " + tag + ": " + e.what());
  }
  // Read back from the disk, as the game's next start will.
  Store::Reset();
  out << tag << " = " << ToText(LoadThroughStore(info->file, tag)) << "\n";
  return 0;
}

// Every file of the directory that belongs to a save file: the file, its last good copy, kept
// damaged copies and temporaries left by an interrupted write.
int CheckDir(const Args& a, std::ostream& out) {
  if (!a.rest.empty()) throw UsageError("check takes no arguments");
  std::string dir = DataDirectory(a.dataDir);
  RequireDirectory(dir, false);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  bool damaged = false;
  auto checkOne = [&](const std::string& name, const char* role) {
    Inspected in = Inspect(dir + "/" + name);
    if (!in.error.empty()) {
      out << "  " << name << ": damaged (" << in.error << ")\n";
      return false;
    }
    std::vector<std::string> faults;
    for (const auto& d : in.entries) {
      try {
        DecodeEntry(d);
      } catch (const std::exception& e) {
        faults.push_back(d.tag + ": " + e.what());
      }
    }
    out << "  " << name << ": " << (faults.empty() ? "reads" : "damaged values") << ", "
        << in.entries.size() << " entr" << (in.entries.size() == 1 ? "y" : "ies") << role << "\n";
    for (const auto& f : faults) out << "      " << f << "\n";
    return faults.empty();
  };
  // The journal's records: which one the game loads, and its values checked as the file's.
  auto checkJournal = [&](const std::string& name, const JournalView& j, bool fileThere) {
    out << "  " << name << ": ";
    if (!j.error.empty()) {
      out << "cannot be read (" << j.error << "); the game reads the file alone\n";
      return true;
    }
    if (j.records.empty()) {
      out << "no valid record (torn or damaged slots); the game reads the file alone\n";
      return true;
    }
    out << "journal, " << j.records.size() << " valid record" << (j.records.size() == 1 ? "" : "s")
        << " (newest " << j.records.front().seq << ")";
    if (!fileThere) {
      out << "; without its file it is not used (the game removes it)\n";
      return true;
    }
    for (const auto& why : j.skipped) out << "\n      " << why;
    if (j.applies < 0) {
      out << (j.skipped.empty() ? "; all already in the file" : "") << "\n";
      return true;
    }
    out << "; record " << j.records[j.applies].seq << " is newer than the file and is what the game "
        << "loads, " << j.entries.size() << " entr" << (j.entries.size() == 1 ? "y" : "ies") << "\n";
    bool good = true;
    for (const auto& d : j.entries) {
      try {
        DecodeEntry(d);
      } catch (const std::exception& e) {
        out << "      " << d.tag << ": " << e.what() << "\n";
        good = false;
      }
    }
    return good;
  };
  out << dir << "\n";
  for (File f : kFiles) {
    std::string base = FileName(f);
    bool any = false;
    bool fileThere = std::find(names.begin(), names.end(), base) != names.end();
    JournalView journal = ReadJournal(dir + "/" + base);
    for (const auto& n : names) {
      if (n.rfind(base, 0) != 0) continue;
      any = true;
      std::string suffix = n.substr(base.size());
      if (suffix.empty()) {
        // A damaged file with a good newer version in its journal loses nothing: the game loads
        // that version (and keeps the damaged file aside).
        if (!checkOne(n, "") && journal.applies < 0) damaged = true;
        else if (journal.applies >= 0 && !Inspect(dir + "/" + n).error.empty())
          out << "      the game loads the newer version in its journal instead\n";
      } else if (suffix == ".bak") {
        checkOne(n, " (the last good copy)");
      } else if (suffix.rfind(".damaged-", 0) == 0) {
        out << "  " << n << ": a damaged copy kept aside\n";
      } else if (suffix == ".journal") {
        if (!checkJournal(n, journal, fileThere)) damaged = true;
      } else if (FileIO::IsTemporaryName(n)) {
        out << "  " << n << ": left by an interrupted write (the game removes it at start)\n";
      } else {
        out << "  " << n << ": not a file of the game\n";
      }
    }
    if (any && std::find(names.begin(), names.end(), base) == names.end())
      out << "  " << base << ": missing (the game starts from its defaults; a copy can be renamed back)\n";
  }
  if (names.empty()) out << "  (empty: a new player)\n";
  return damaged ? 1 : 0;
}

}  // namespace

int SaveTool::Main(int argc, char** argv) {
  // The store's own log lines (a recovered file, removed temporaries) are not the output.
  Debug::SetConsoleEnabled(false);
  int sink = Debug::AddSink([](LogLevel level, std::string_view text) {
    if (level != LogLevel::Info) std::cerr << LogLevelName(level) << ": " << text << "\n";
  });
  int code = 0;
  // One save per run: the file itself is written, no journal is started beside it.
  Store::UseJournal(false);
  try {
    Args a = ParseArgs(argc, argv);
    if (a.command == "show") code = Show(a, std::cout);
    else if (a.command == "get") code = Get(a, std::cout);
    else if (a.command == "set") code = Set(a, std::cout);
    else if (a.command == "check") code = CheckDir(a, std::cout);
    else throw UsageError(a.command.empty() ? "save needs a command" : "unknown command " + a.command);
  } catch (const UsageError& e) {
    std::cerr << "tierlane save: " << e.what() << "\n" << kUsage << "\n";
    code = 2;
  } catch (const InputError& e) {
    std::cerr << "tierlane save: " << e.what() << "\n";
    code = 2;
  } catch (const std::exception& e) {
    std::cerr << "tierlane save: " << e.what() << "\n";
    code = 1;
  }
  Debug::RemoveSink(sink);
  return code;
}

}  // namespace tl
