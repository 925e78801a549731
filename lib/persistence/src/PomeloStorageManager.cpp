#include "persistence/PomeloStorageManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/core/Alert.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/Journal.h"
#include "platform/storage/PlayerPrefs.h"

namespace tl {
namespace {

// What the manager knows about a file on disk, next to its cached entries.
struct FileState {
  // The file on disk holds what the manager last read or wrote successfully: only such a file
  // may become the last good copy.
  bool diskGood = false;
  // The file failed to read and could not be moved aside: it must be moved before any write.
  bool damagedInPlace = false;
  // The file is there but could not be read: why, and the error. Writes are refused.
  std::string unreadable;
  int unreadableCode = 0;
  // The entries in memory hold changes that are not on disk.
  bool dirty = false;

  // The journal beside the file. Writes go into it; the file itself is brought up to date by a
  // checkpoint. `stamp` is the file's as last written or read (none: no file), `seq` the
  // highest record sequence in use, `newest` the newest version's text when the file is behind.
  std::unique_ptr<Journal> journal;
  std::optional<Journal::Record> journalNewest;  // as found on disk, for appending after it
  std::optional<Journal::Stamp> stamp;
  std::uint64_t seq = 0;
  bool checkpointDue = false;
  std::string newest;
  // The newest version on disk (the file, or the journal record on top of it), as text: a save
  // of the very same bytes onto the same file writes nothing.
  std::string durable;
};

std::map<std::string, PomeloStorageManager::Validator>& Validators() {
  static std::map<std::string, PomeloStorageManager::Validator> validators;
  return validators;
}

// Grouped saves: how deep the open groups are and the files they changed, in order.
struct GroupState {
  int depth = 0;
  std::vector<PomeloStorageFilename> pending;
};
GroupState& Groups() {
  static GroupState g;
  return g;
}

struct SaveStatus {
  std::exception_ptr lastError;
  std::string notice;
};
SaveStatus& Status() {
  static SaveStatus s;
  return s;
}

constexpr const char* kNoticePrefix = "Progress cannot be saved";
constexpr const char* kDiskFullNotice = "Progress cannot be saved: the disk is full";

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    std::string what = e.what();
    // A system_error's message already ends with the code's text; keep it as it is.
    return what;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

bool IsDiskFullError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    const auto& cat = e.code().category();
    const int code = e.code().value() & 0xFFFF;
    const bool posix = cat == std::generic_category() || cat == std::system_category();
    return posix && (code == ENOSPC || code == EDQUOT);
  } catch (...) {
    return false;
  }
}

// An error of reading a file that says nothing about its content: the file is unreadable, not
// damaged.
bool IsUnreadableError(const std::exception& e, int* code) {
  auto* se = dynamic_cast<const std::system_error*>(&e);
  if (!se) return false;
  if (se->code().category() != std::generic_category() &&
      se->code().category() != std::system_category())
    return false;
  if (se->code().value() == EILSEQ) return false;  // bytes that are not text: damaged content
  *code = se->code().value();
  return true;
}

std::map<std::string, FileState>& States() {
  static std::map<std::string, FileState> states;
  return states;
}

// The data directory whose stale temporary files were last cleared.
std::uint64_t& CleanedGeneration() {
  static std::uint64_t generation = 0;
  return generation;
}
std::string& CleanedDirectory() {
  static std::string dir;
  return dir;
}

// Clears what interrupted writes left behind, once per data directory and run.
void PrepareDirectory() {
  if (CleanedGeneration() == DataPath::Generation() && !CleanedDirectory().empty()) return;
  std::string dir = DataPath::PersistentDataPath();
  CleanedGeneration() = DataPath::Generation();
  if (CleanedDirectory() == dir) return;
  CleanedDirectory() = dir;
  int removed = 0;
  for (auto f : {PomeloStorageFilename::Main_Data, PomeloStorageFilename::Settings_Data,
                 PomeloStorageFilename::Wallet_Data, PomeloStorageFilename::Purchaser_Data})
    removed += FileIO::RemoveStaleTemporaries(
        dir, ToString(f) + std::string(PomeloStorageManager::FileExtension));
  if (removed > 0)
    Debug::Log("Removed " + std::to_string(removed) + " unfinished save file(s) in '" + dir + "'");
}

// A damaged file that could not be moved aside when it was read gets moved before anything is
// written over it; when that still fails, the write fails too.
void KeepDamaged(FileState& state, const std::string& path) {
  if (!state.damagedInPlace) return;
  if (FileIO::Exists(path)) {
    std::string movedTo = FileIO::MoveAside(path);
    Debug::LogError("Damaged save file '" + path + "' kept as '" + movedTo + "'");
  }
  state.damagedInPlace = false;
}

// Checkpoints after a quiet spell, done on a thread of their own so that the replace and its
// flushes never cost a frame. The store itself stays main-thread only: after each journal write
// the main thread hands the worker a copy of the file's newest text and what the replace needs;
// the worker replaces the file once no save has come for the quiet time, and the main thread
// takes the outcome back the next time it touches the files (Settle). A save that arrives while
// a replace is in flight waits for it: its record must be written on top of the file that the
// replace leaves.
class QuietCheckpointer {
 public:
  struct Job {
    std::string path, lastGood, text;
    Journal::Stamp expect;  // the file the text was journalled on top of
    std::uint64_t seq = 0;
  };
  struct Outcome {
    std::string key;
    std::uint64_t seq = 0;
    bool replaced = false;  // false: the file had changed (deleted, replaced) and was left
    std::optional<Journal::Stamp> stamp;
    std::string error;
  };

  static QuietCheckpointer& Get() {
    // Never destroyed: the exit hook stops the thread before the statics go.
    static auto* worker = new QuietCheckpointer();
    return *worker;
  }

  // The thread starts with the first job: a run that saves nothing (a start that only reads)
  // makes no thread and has none to stop at exit.
  void SetQuiet(std::optional<std::chrono::milliseconds> quiet) {
    std::unique_lock lock(m_);
    quiet_ = quiet;
    cv_.notify_all();
  }
  bool Enabled() {
    std::lock_guard lock(m_);
    return quiet_.has_value();
  }

  void Hand(const std::string& key, Job job) {
    std::lock_guard lock(m_);
    if (!quiet_) return;
    pending_[key] = std::move(job);
    deadline_ = std::chrono::steady_clock::now() + *quiet_;
    if (!thread_.joinable()) {
      stop_ = false;
      thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_all();
  }

  // Waits for a replace in flight, drops what is still waiting and returns what has finished.
  std::vector<Outcome> Settle() {
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return !busy_; });
    pending_.clear();
    std::vector<Outcome> out;
    out.swap(outcomes_);
    return out;
  }

  void Stop() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(m_);
    quiet_.reset();
    pending_.clear();
  }

 private:
  void Run() {
    std::unique_lock lock(m_);
    while (!stop_) {
      if (pending_.empty() || !quiet_) {
        cv_.wait(lock);
        continue;
      }
      if (std::chrono::steady_clock::now() < deadline_) {
        cv_.wait_until(lock, deadline_);
        continue;
      }
      auto node = pending_.extract(pending_.begin());
      busy_ = true;
      lock.unlock();
      Outcome outcome = Replace(node.key(), node.mapped());
      lock.lock();
      busy_ = false;
      outcomes_.push_back(std::move(outcome));
      done_.notify_all();
    }
  }

  static Outcome Replace(const std::string& key, const Job& job) {
    Outcome o;
    o.key = key;
    o.seq = job.seq;
    try {
      const auto current = Journal::StampOf(job.path);
      if (!current || !(*current == job.expect)) return o;  // a reset or an outside write
      FileIO::Replace(job.path, job.text, job.lastGood);
      o.replaced = true;
      o.stamp = Journal::StampOf(job.path);
    } catch (const std::exception& e) {
      o.error = e.what();
      o.stamp = Journal::StampOf(job.path);
    }
    return o;
  }

  std::mutex m_;
  std::condition_variable cv_, done_;
  std::thread thread_;
  bool stop_ = false, busy_ = false;
  std::optional<std::chrono::milliseconds> quiet_;
  std::chrono::steady_clock::time_point deadline_;
  std::map<std::string, Job> pending_;
  std::vector<Outcome> outcomes_;
};

// Takes back what the checkpoint worker did, so that the files' states match the disk.
void SettleQuietCheckpoints() {
  for (auto& o : QuietCheckpointer::Get().Settle()) {
    auto it = States().find(o.key);
    if (it == States().end()) continue;  // forgotten by Reset meanwhile
    auto& state = it->second;
    if (!o.error.empty()) {
      Debug::LogWarning("Checkpoint of " + o.key + " failed: " + o.error);
      // A failure after the rename leaves a new file: the next save sees another stamp and
      // writes the file whole.
      continue;
    }
    if (state.seq != o.seq) continue;  // a newer record came first (cannot happen: saves settle)
    if (o.replaced) {
      state.diskGood = true;
      state.newest.clear();
      state.stamp = o.stamp;
    }
    state.checkpointDue = false;
  }
}

}  // namespace

std::string ToString(PomeloStorageFilename filename) {
  switch (filename) {
    case PomeloStorageFilename::Main_Data:
      return "Main_Data";
    case PomeloStorageFilename::Settings_Data:
      return "Settings_Data";
    case PomeloStorageFilename::Wallet_Data:
      return "Wallet_Data";
    case PomeloStorageFilename::Purchaser_Data:
      return "Purchaser_Data";
  }
  return std::to_string(static_cast<std::int32_t>(filename));
}

std::string PomeloStorageManager::ToPath(PomeloStorageFilename filename) {
  return DataPath::PersistentDataPath() + "/" + ToString(filename) + std::string(FileExtension);
}

std::string PomeloStorageManager::LastGoodPath(PomeloStorageFilename filename) {
  return ToPath(filename) + ".bak";
}

std::string PomeloStorageManager::MissingTagMessage(PomeloStorageFilename filename,
                                                    const std::string& tag) {
  return ToString(filename) + " holds no entry with tag \"" + tag + "\"";
}

std::vector<PomeloStorageManager::DataSet>& PomeloStorageManager::GetDataSetList(
    PomeloStorageFilename filename) {
  const std::string key = ToString(filename);
  if (auto it = dataSetDictionary.find(key); it != dataSetDictionary.end()) return it->second;

  PrepareDirectory();
  const std::string path = ToPath(filename);
  const bool settings = filename == PomeloStorageFilename::Settings_Data;
  // From here on the file counts as read, whatever happens below.
  auto& list = dataSetDictionary[key];
  auto& state = States()[key];
  state = {};

  auto unreadable = [&](const std::string& why, int code, std::exception_ptr cause) {
    state.unreadable = why;
    state.unreadableCode = code;
    list.clear();
    Debug::LogError("Save file '" + path + "' cannot be read (" + why +
                    "); it is left as it is, and progress is kept in memory only");
    if (settings) return;
    throw SaveFileReadError("cannot read save file '" + path + "': " + why +
                                " (left in place; nothing is saved over it)",
                            cause, "", true);
  };

  const std::string journalPath = JournalPath(filename);
  std::string why;
  switch (FileIO::KindOf(path, &why)) {
    case FileIO::Kind::Missing:
      // Deleting the file resets it: a journal left beside it is not brought back.
      try {
        FileIO::Remove(journalPath);
      } catch (const std::exception& e) {
        Debug::LogWarning(std::string("A journal of a deleted save file stays: ") + e.what());
      }
      return list;
    case FileIO::Kind::Other:
      unreadable(why, EINVAL, nullptr);
      return list;
    case FileIO::Kind::File:
      break;
  }

  // The records of the journal that were written on top of this very file are newer than it.
  state.stamp = Journal::StampOf(path);
  std::vector<Journal::Record> records;
  try {
    records = Journal::ReadRecords(journalPath);
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("The journal of '") + path + "' is ignored: " + e.what());
  }
  if (!records.empty()) {
    state.journalNewest = records.front();
    state.seq = records.front().seq;
  }
  auto fromJournal = [&]() -> bool {
    for (const auto& r : records) {
      if (!state.stamp || !(r.base == *state.stamp)) continue;
      try {
        list = ParseChecked(filename, r.content);
      } catch (const std::exception& e) {
        Debug::LogWarning("Journal record " + std::to_string(r.seq) + " of '" + path +
                          "' ignored: " + e.what());
        continue;
      }
      state.checkpointDue = true;
      state.newest = r.content;
      return true;
    }
    return false;
  };

  std::exception_ptr cause;
  std::string reason;
  try {
    std::string text = LoadJson(path);
    list = ParseChecked(filename, text);
    state.diskGood = true;
    if (fromJournal() && state.newest == text) {
      // The newest record is the file itself: nothing for a checkpoint to do.
      state.checkpointDue = false;
      state.newest.clear();
    }
    state.durable = state.checkpointDue ? state.newest : std::move(text);
    return list;
  } catch (const std::exception& e) {
    int code = 0;
    if (IsUnreadableError(e, &code)) {
      unreadable(e.what(), code, std::current_exception());
      return list;
    }
    cause = std::current_exception();
    reason = e.what();
  }
  const bool journalNewer = fromJournal();

  std::string movedTo;
  try {
    movedTo = FileIO::MoveAside(path);
    Debug::LogError("Save file '" + path + "' is damaged (" + reason + "); kept as '" + movedTo +
                    "'");
  } catch (const std::exception& e) {
    state.damagedInPlace = true;
    Debug::LogError("Save file '" + path + "' is damaged (" + reason +
                    ") and could not be moved aside (" + e.what() + ")");
  }
  state.stamp = Journal::StampOf(path);
  if (journalNewer) return list;  // a whole newer version; the checkpoint writes it out

  const std::string lastGood = LastGoodPath(filename);
  if (!settings && FileIO::Exists(lastGood)) {
    try {
      list = ReadChecked(filename, lastGood);
      Debug::LogWarning("Loaded the last good copy of " + key + " from '" + lastGood + "'");
      return list;
    } catch (const std::exception& e) {
      std::string lastGoodAside;
      int code = 0;
      if (!IsUnreadableError(e, &code)) {
        try {
          lastGoodAside = FileIO::MoveAside(lastGood);
        } catch (const std::exception&) {
        }
      }
      Debug::LogError("The last good copy '" + lastGood + "' could not be read either (" +
                      e.what() + ")" +
                      (lastGoodAside.empty() ? "" : "; kept as '" + lastGoodAside + "'"));
    }
  }
  list.clear();
  if (settings) return list;
  throw SaveFileReadError("cannot read save file '" + path + "': " + reason +
                              (movedTo.empty() ? "" : " (kept as '" + movedTo + "')"),
                          cause, movedTo);
}

std::vector<PomeloStorageManager::DataSet> PomeloStorageManager::ReadChecked(
    PomeloStorageFilename filename, const std::string& path) {
  return ParseChecked(filename, LoadJson(path));
}

std::vector<PomeloStorageManager::DataSet> PomeloStorageManager::ParseChecked(
    PomeloStorageFilename filename, const std::string& text) {
  if (!FileIO::IsValidUtf8(text)) throw JsonError("the content is not valid UTF-8 text");
  auto wrapper = Deserialize<Serialization<DataSet>>(text);
  auto list = std::move(SerializationToList(wrapper));
  auto it = Validators().find(ToString(filename));
  if (it != Validators().end() && it->second) {
    try {
      it->second(list);
    } catch (const std::exception& e) {
      throw JsonError(std::string("a damaged value: ") + e.what());
    }
  }
  return list;
}

PomeloStorageManager::DataSet* PomeloStorageManager::LoadDataSet(PomeloStorageFilename filename,
                                                                 const std::string& tag) {
  for (auto& d : GetDataSetList(filename))
    if (d.tag == tag) return &d;
  return nullptr;
}

bool PomeloStorageManager::ExistsDataSet(PomeloStorageFilename filename, const std::string& tag) {
  return LoadDataSet(filename, tag) != nullptr;
}

bool PomeloStorageManager::Exists(PomeloStorageFilename filename, const std::string& tag) {
  return ExistsDataSet(filename, tag);
}

bool PomeloStorageManager::Exists(PomeloStorageFilename filename) {
  return FileIO::Exists(ToPath(filename));
}

void PomeloStorageManager::Remove(PomeloStorageFilename filename, const std::string& tag) {
  auto& list = GetDataSetList(filename);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->tag == tag) {
      list.erase(it);
      WriteOrDefer(filename, list);
      return;
    }
  }
}

void PomeloStorageManager::Reset() {
  SettleQuietCheckpoints();
  dataSetDictionary.clear();
  States().clear();
  Groups().pending.clear();
}

void PomeloStorageManager::SetValidator(PomeloStorageFilename filename, Validator validator) {
  if (validator) {
    Validators()[ToString(filename)] = std::move(validator);
  } else {
    Validators().erase(ToString(filename));
  }
}

void PomeloStorageManager::CheckTag(const std::string& tag) {
  if (!FileIO::IsValidUtf8(tag)) throw JsonError("the tag is not valid UTF-8 text");
}

void PomeloStorageManager::WriteOrDefer(PomeloStorageFilename filename,
                                        std::vector<DataSet>& list) {
  States()[ToString(filename)].dirty = true;
  auto& groups = Groups();
  if (groups.depth > 0) {
    if (std::find(groups.pending.begin(), groups.pending.end(), filename) == groups.pending.end())
      groups.pending.push_back(filename);
    return;
  }
  SaveList(filename, list);
}

void PomeloStorageManager::SaveList(PomeloStorageFilename filename, std::vector<DataSet>& list) {
  const std::string key = ToString(filename);
  const std::string path = ToPath(filename);
  auto& state = States()[key];
  if (!state.unreadable.empty() && filename == PomeloStorageFilename::Settings_Data) {
    // Settings are never worth an error: they stay in memory, and the file stays as it is.
    Debug::LogWarning("Settings not saved: '" + path + "' could not be read (" + state.unreadable +
                      ")");
    return;
  }
  try {
    if (!state.unreadable.empty())
      throw std::system_error(
          state.unreadableCode ? state.unreadableCode : EIO, std::generic_category(),
          "not saving over '" + path + "', which could not be read (" + state.unreadable + ")");
    std::string text = JsonUtility::ToJson(Serialization<DataSet>(list));
    SettleQuietCheckpoints();  // the stamp below must be the file's as the worker left it
    const bool unchanged = state.diskGood && !state.damagedInPlace && !state.durable.empty() &&
                           text == state.durable && state.stamp &&
                           Journal::StampOf(path) == state.stamp;
    if (!unchanged) {
      KeepDamaged(state, path);
      WriteDurably(filename, &state, path, text);
    }
  } catch (...) {
    Status().lastError = std::current_exception();
    throw;
  }
  state.diskGood = true;
  state.dirty = false;
  for (auto& [name, other] : States())
    if (other.dirty && !Groups().depth) return;  // another file still waits for its write
  auto& status = Status();
  status.lastError = nullptr;
  if (!status.notice.empty()) {
    Debug::Log("Progress is saved again");
    status.notice.clear();
  }
}

void PomeloStorageManager::WriteDurably(PomeloStorageFilename filename, void* stateP,
                                        const std::string& path, const std::string& text) {
  auto& state = *static_cast<FileState*>(stateP);
  state.durable.clear();  // until one of the writes below has succeeded
  // A process that ends normally leaves its files up to date; a killed one leaves the journal.
  static const bool atExit = [] {
    QuietCheckpointer::Get();
    std::atexit([] {
      Checkpoint();
      QuietCheckpointer::Get().Stop();
    });
    return true;
  }();
  (void)atExit;
  SettleQuietCheckpoints();
  const auto current = Journal::StampOf(path);
  if (!state.stamp || !current || !(*current == *state.stamp)) {
    // No file yet, or it was deleted or replaced by someone else: write the file itself, then
    // start a journal on top of it.
    FileIO::Replace(path, text, state.diskGood && current ? LastGoodPath(filename) : "");
    state.diskGood = true;
    state.checkpointDue = false;
    state.newest.clear();
    state.stamp = Journal::StampOf(path);
    state.durable = text;
    if (!state.stamp || !JournalEnabled()) return;
    try {
      if (!state.journal) state.journal = std::make_unique<Journal>(JournalPath(filename));
      state.journal->Lay(++state.seq, *state.stamp, text);
    } catch (const std::exception& e) {
      // The file holds the save; only the next writes lose their speed.
      state.journal.reset();
      Debug::LogWarning(std::string("No journal for '") + path + "': " + e.what());
    }
    return;
  }
  if (!JournalEnabled()) {
    FileIO::Replace(path, text, state.diskGood ? LastGoodPath(filename) : "");
    state.diskGood = true;
    state.checkpointDue = false;
    state.newest.clear();
    state.stamp = Journal::StampOf(path);
    state.durable = text;
    return;
  }
  if (!state.journal) {
    state.journal = std::make_unique<Journal>(JournalPath(filename));
    if (state.journalNewest && !state.journal->Open(*state.journalNewest))
      Debug::LogWarning("The journal of '" + path + "' is laid anew");
  }
  state.journal->Append(++state.seq, *state.stamp, text);
  state.checkpointDue = true;
  state.newest = text;
  state.durable = text;
  QuietCheckpointer::Get().Hand(
      ToString(filename), {path, state.diskGood ? LastGoodPath(filename) : "", text, *state.stamp,
                           state.seq});
}

void PomeloStorageManager::Checkpoint(PomeloStorageFilename filename) {
  SettleQuietCheckpoints();
  auto it = States().find(ToString(filename));
  if (it == States().end() || !it->second.checkpointDue) return;
  auto& state = it->second;
  const std::string path = ToPath(filename);
  const auto current = Journal::StampOf(path);
  if (!current || !state.stamp || !(*current == *state.stamp)) {
    // Deleted (a reset: not brought back) or changed by someone else meanwhile: the next save
    // decides, as it would without a journal.
    state.checkpointDue = false;
    return;
  }
  FileIO::Replace(path, state.newest, state.diskGood && current ? LastGoodPath(filename) : "");
  state.diskGood = true;
  state.checkpointDue = false;
  state.newest.clear();
  state.stamp = Journal::StampOf(path);
}

void PomeloStorageManager::Checkpoint() {
  for (auto f : {PomeloStorageFilename::Main_Data, PomeloStorageFilename::Settings_Data,
                 PomeloStorageFilename::Wallet_Data, PomeloStorageFilename::Purchaser_Data}) {
    try {
      Checkpoint(f);
    } catch (const std::exception& e) {
      // The journal still holds the newest version; the file catches up at the next moment.
      Debug::LogWarning(std::string("Checkpoint of ") + ToString(f) + " failed: " + e.what());
    }
  }
}

static bool& JournalFlag() {
  static bool enabled = true;
  return enabled;
}

bool PomeloStorageManager::JournalEnabled() {
  return JournalFlag();
}

void PomeloStorageManager::UseJournal(bool enabled) {
  if (!enabled) Checkpoint();
  JournalFlag() = enabled;
}

void PomeloStorageManager::CheckpointWhenQuiet(std::optional<std::chrono::milliseconds> quiet) {
  if (!quiet) {
    SettleQuietCheckpoints();
    QuietCheckpointer::Get().Stop();
    return;
  }
  QuietCheckpointer::Get().SetQuiet(quiet);
}

bool PomeloStorageManager::CheckpointsWhenQuiet() {
  return QuietCheckpointer::Get().Enabled();
}

std::string PomeloStorageManager::JournalPath(PomeloStorageFilename filename) {
  return ToPath(filename) + ".journal";
}

PomeloStorageManager::Group::Group() {
  ++Groups().depth;
}

PomeloStorageManager::Group::~Group() {
  if (done_) return;
  try {
    Commit();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Saving failed: ") + e.what());
  }
}

void PomeloStorageManager::Group::Commit() {
  if (done_) return;
  done_ = true;
  auto& groups = Groups();
  if (--groups.depth > 0) return;
  std::vector<PomeloStorageFilename> files;
  files.swap(groups.pending);
  std::exception_ptr first;
  for (auto f : files) {
    const std::string key = ToString(f);
    auto it = dataSetDictionary.find(key);
    if (it == dataSetDictionary.end()) continue;  // forgotten by Reset meanwhile
    try {
      SaveList(f, it->second);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

bool PomeloStorageManager::SaveTogether(const std::function<void()>& action) {
  Group group;
  try {
    action();
  } catch (...) {
    // The action's own error: what it changed so far is still written, then the error goes on.
    group.CommitOrReport();
    throw;
  }
  return group.CommitOrReport();
}

bool PomeloStorageManager::Group::CommitOrReport() {
  std::exception_ptr error;
  try {
    Commit();
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) return true;
  auto& status = Status();
  status.lastError = error;
  const bool first = status.notice.empty();
  std::string notice;
  if (IsDiskFullError(error)) {
    notice = kDiskFullNotice;
    if (first) IsDiskFull(error, [] { return std::string(kDiskFullNotice); });
  } else {
    notice = std::string(kNoticePrefix) + ": " + ErrorText(error);
    if (first) PlatformAlert::Show(kNoticePrefix, ErrorText(error));
  }
  if (!first) Debug::LogWarning(notice);
  status.notice = notice;
  return false;
}

const std::string& PomeloStorageManager::SaveFailureNotice() {
  return Status().notice;
}

std::exception_ptr PomeloStorageManager::LastSaveError() {
  return Status().lastError;
}

bool PomeloStorageManager::HasUnsavedChanges(PomeloStorageFilename filename) {
  auto it = States().find(ToString(filename));
  return it != States().end() && it->second.dirty;
}

std::vector<PomeloStorageManager::DataSet> PomeloStorageManager::LoadList(const std::string& path) {
  auto wrapper = Deserialize<Serialization<DataSet>>(LoadJson(path));
  return std::move(SerializationToList(wrapper));
}

std::string PomeloStorageManager::LoadJson(const std::string& file) {
  return FileIO::ReadAllText(file);
}

std::string PomeloStorageManager::BackupKey(PomeloStorageFilename filename,
                                            const std::string& tag) {
  return ToString(filename) + "?tag=" + tag;
}

void PomeloStorageManager::SaveAndBackup(PomeloStorageFilename filename, const std::string& tag,
                                         const std::string& value) {
  try {
    Save(filename, tag, value);
  } catch (const std::exception& e) {
    Debug::LogWarning("Saving tag \"" + tag + "\" of " + ToString(filename) +
                      " failed; keeping the backup only (" + e.what() + ")");
  }
  SaveBackup(filename, tag, value);
}

void PomeloStorageManager::SaveBackup(PomeloStorageFilename filename, const std::string& tag,
                                      const std::string& value) {
  PlayerPrefs::SetString(BackupKey(filename, tag), value);
  PlayerPrefs::Save();
}

bool PomeloStorageManager::ExistsBackup(PomeloStorageFilename filename, const std::string& tag) {
  return PlayerPrefs::HasKey(BackupKey(filename, tag));
}

std::string PomeloStorageManager::LoadBackup(PomeloStorageFilename filename,
                                             const std::string& tag) {
  return PlayerPrefs::GetString(BackupKey(filename, tag), "");
}

void PomeloStorageManager::IsDiskFull(std::exception_ptr error,
                                      const std::function<std::string()>& getDiskFullMessage) {
  if (!error) return;
  if (!IsDiskFullError(error)) std::rethrow_exception(error);
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    PlatformAlert::Show(e.what(), getDiskFullMessage ? getDiskFullMessage() : std::string());
  }
}

std::string PomeloStorageManager::LoadRawString(PomeloStorageFilename filename) {
  // The file is brought up to date from the journal first, so the text is the newest version.
  Checkpoint(filename);
  return LoadJson(ToPath(filename));
}

void PomeloStorageManager::SaveRawString(PomeloStorageFilename filename, const std::string& str) {
  SettleQuietCheckpoints();
  PrepareDirectory();
  const std::string key = ToString(filename);
  auto it = States().find(key);
  if (it != States().end()) KeepDamaged(it->second, ToPath(filename));
  const bool keep = it != States().end() && it->second.diskGood;
  FileIO::Replace(ToPath(filename), str, keep ? LastGoodPath(filename) : std::string());
  // The raw text is the caller's: it is not known to be a readable tag store.
  if (it != States().end()) it->second.diskGood = false;
}

}  // namespace tl
