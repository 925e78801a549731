#pragma once
// The tag store: a few save files in the data directory, each one line of compact JSON holding an
// ordered list of tagged entries whose values are JSON texts of their own:
//
//   {"target":[{"tag":"STAGE_NUM","data":"{\"target\":[3]}"}]}
//
// A file is read once, on its first use, and kept in memory; every change rewrites the whole
// file. Writes are atomic, and the previous good version of each file is kept beside it as
// "<name>.pomelo.bak" (only ever a version known to be whole).
//
// Reading tells two failures apart:
//  - unreadable: the file is there but cannot be read (no permission, an I/O error, a directory
//    or another special file in its place). It is left exactly where it is, the first operation
//    fails with SaveFileReadError (Unreadable() true; Settings_Data: silently empty), and the
//    entries live in memory only: every write of that file is refused until Reset(), so the
//    file is never overwritten.
//  - damaged: the content is not valid text or JSON of the store's shape, or a value fails the
//    file's validator (SetValidator). The file is moved aside as
//    "<name>.pomelo.damaged-<UTC time>" (never overwritten); for a progress file the last good
//    copy is then loaded when it reads whole. Only when neither reads does the first operation
//    fail with SaveFileReadError (Settings_Data: silently empty), after which the file reads as
//    empty.
//
// Grouped saves: a game action that saves several values (a purchase: the grid, the coins and
// the purchase count) opens a Group, or runs inside SaveTogether, so that all its values reach
// the disk in one write or not at all.
//
// Main thread only.
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/PomeloStorageFilename.h"
#include "persistence/Serialization.h"
#include "platform/storage/JsonUtility.h"

namespace tl {

// A save file (and its last good copy, if any) could not be read.
class SaveFileReadError : public std::runtime_error {
 public:
  SaveFileReadError(const std::string& message, std::exception_ptr cause, std::string movedTo,
                    bool unreadable = false)
      : std::runtime_error(message),
        cause_(std::move(cause)),
        movedTo_(std::move(movedTo)),
        unreadable_(unreadable) {}
  // The error of reading the file itself.
  std::exception_ptr Cause() const { return cause_; }
  // Where the damaged file now is (empty when it could not be moved).
  const std::string& MovedTo() const { return movedTo_; }
  // True when the file could not be read at all (it is left in place and not overwritten),
  // false when its content was damaged.
  bool Unreadable() const { return unreadable_; }

 private:
  std::exception_ptr cause_;
  std::string movedTo_;
  bool unreadable_ = false;
};

class PomeloStorageManager {
 public:
  static constexpr std::string_view FileExtension = ".pomelo";

  // One tagged entry: the tag and the JSON text of a one-element Serialization<T>.
  class DataSet {
   public:
    std::string tag;
    std::string data;

    DataSet() = default;

    template <class T>
    static DataSet CreateInstance(const std::string& tag, const T& value) {
      DataSet d;
      d.Save(tag, value);
      return d;
    }

    template <class T>
    void Save(const std::string& newTag, const T& value) {
      std::vector<T> list{value};
      std::string text = JsonUtility::ToJson(Serialization<T>(list));
      tag = newTag;
      data = std::move(text);
    }

    // The stored value; JsonError when `data` does not hold a T (or holds no value at all).
    template <class T>
    T Load() const {
      auto wrapper = JsonUtility::FromJson<Serialization<T>>(data);
      auto& list = wrapper.ToList();
      if (list.empty()) throw JsonError("the entry holds no value (empty \"target\" array)");
      return list[0];
    }

    TL_JSON_FIELDS(DataSet, tag, data)
  };

  // Checks run on every version of a file that is read from disk (the file, its last good copy):
  // it throws any std::exception, whose message names the value, when a value cannot be read as
  // its type or lies outside its range. Such a version counts as damaged as a whole.
  using Validator = std::function<void(const std::vector<DataSet>& entries)>;
  // Sets (or with {} removes) the validator of a file; versions read afterwards are checked.
  static void SetValidator(PomeloStorageFilename filename, Validator validator);

  // Gathers the saves of one action into one write per file. While any Group is open, Save and
  // Remove change the entries in memory only; the outermost Group writes each file it changed
  // once, on Commit() or, without it, when it ends. Groups nest; an inner one writes nothing.
  class Group {
   public:
    Group();
    // Commits unless Commit() was called; a write error is then kept as LastSaveError() and
    // logged, never thrown.
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    // Writes now (outermost group only). Every changed file is tried; the first error is
    // thrown, and the changes that did not reach the disk stay pending for the next write.
    void Commit();
    // Commit() that does not throw: a failure is reported as SaveTogether reports it. Returns
    // whether the changes were written.
    bool CommitOrReport();

   private:
    bool done_ = false;
  };

  // Runs `action` inside a Group and commits it without throwing a write error: on a failure
  // the changes stay in memory (any later write of the file carries them, so the next save
  // retries them), the error is kept as LastSaveError(), and the player is told once: a full
  // disk through IsDiskFull ("Progress cannot be saved: the disk is full"), any other error in
  // its own words, through the platform alert. The notice ends with the next write that
  // succeeds. Errors thrown by `action` itself (not by writing) propagate. Returns whether the
  // action's changes were written (true inside an enclosing Group, which writes them later).
  static bool SaveTogether(const std::function<void()>& action);
  // The notice shown while saving fails ("Progress cannot be saved: ..."); empty once a write
  // has succeeded again.
  static const std::string& SaveFailureNotice();
  // The error of the last write that failed; null once a write has succeeded again.
  static std::exception_ptr LastSaveError();
  // Whether the file holds changes in memory that are not on disk yet.
  static bool HasUnsavedChanges(PomeloStorageFilename filename);

  static std::string ToPath(PomeloStorageFilename filename);
  // The journal beside the file ("<name>.pomelo.journal"): a durable save is one record written
  // there with one flush; the file itself is brought up to date by Checkpoint.
  static std::string JournalPath(PomeloStorageFilename filename);
  // Brings every file (or one) whose journal holds a newer version up to date by atomic
  // replace, so that anything reading the file finds the newest version. Off the hot path: the
  // game calls it at scene load, when the app goes to the background and when it quits.
  // Checkpoint() never throws (a failure is a warning; the journal still holds the version);
  // the one-file form throws std::system_error.
  // A process that ends normally checkpoints on its way out.
  static void Checkpoint();
  static void Checkpoint(PomeloStorageFilename filename);
  // Whether saves go through the journal (the default). A writer that saves once and quits (a
  // command-line tool) can write the files themselves instead; switching off checkpoints first.
  static void UseJournal(bool enabled);
  // Also checkpoints on a thread of its own once `quiet` has passed without a save (none, the
  // default: only at the moments above). The thread works on a copy of the newest text; a save
  // that comes while it replaces the file waits for it, and the store stays main-thread only.
  static void CheckpointWhenQuiet(std::optional<std::chrono::milliseconds> quiet);
  static bool CheckpointsWhenQuiet();
  static bool JournalEnabled();
  // Where the previous good version of the file is kept.
  static std::string LastGoodPath(PomeloStorageFilename filename);

  // Creates or replaces the entry (keeping its place), then rewrites the file (inside a Group:
  // when the outermost group commits). A tag or text that cannot be written (not valid UTF-8) is
  // refused with JsonError before anything changes.
  template <class T>
  static void Save(PomeloStorageFilename filename, const std::string& tag, const T& value) {
    auto& list = SaveDataSet(filename, tag, value);
    WriteOrDefer(filename, list);
  }
  static void Save(PomeloStorageFilename filename, const std::string& tag, const char* value) {
    Save(filename, tag, std::string(value));
  }

  // The entry's value; std::out_of_range when there is no such entry, JsonError when it does not
  // hold a T.
  template <class T>
  static T Load(PomeloStorageFilename filename, const std::string& tag) {
    const DataSet* d = LoadDataSet(filename, tag);
    if (!d) throw std::out_of_range(MissingTagMessage(filename, tag));
    try {
      return d->Load<T>();
    } catch (const JsonError& e) {
      throw JsonError("tag \"" + tag + "\" of " + ToString(filename) + ": " + e.what());
    }
  }

  template <class T>
  static T LoadOrDefault(PomeloStorageFilename filename, const std::string& tag,
                         const T& defaultValue) {
    return Exists(filename, tag) ? Load<T>(filename, tag) : defaultValue;
  }
  static std::string LoadOrDefault(PomeloStorageFilename filename, const std::string& tag,
                                   const char* defaultValue) {
    return LoadOrDefault<std::string>(filename, tag, std::string(defaultValue));
  }

  static bool Exists(PomeloStorageFilename filename, const std::string& tag);
  // Whether the file is on disk (does not read it).
  static bool Exists(PomeloStorageFilename filename);
  // Removes the first entry with the tag and rewrites the file; nothing when there is none.
  static void Remove(PomeloStorageFilename filename, const std::string& tag);
  // Forgets every file's entries; the next access reads the files again.
  static void Reset();

  // Text values with a copy in the preferences store under "<file>?tag=<tag>".
  static void SaveAndBackup(PomeloStorageFilename filename, const std::string& tag,
                            const std::string& value);
  static void SaveBackup(PomeloStorageFilename filename, const std::string& tag,
                         const std::string& value);
  static bool ExistsBackup(PomeloStorageFilename filename, const std::string& tag);
  static std::string LoadBackup(PomeloStorageFilename filename, const std::string& tag);
  static std::string BackupKey(PomeloStorageFilename filename, const std::string& tag);

  // For a caller that caught an error from a save: a disk-full error (ENOSPC, EDQUOT) shows an
  // alert titled with the error's message and the text of getDiskFullMessage (asked for only
  // then); any other error is thrown again unchanged.
  static void IsDiskFull(std::exception_ptr error,
                         const std::function<std::string()>& getDiskFullMessage);

  // The whole file as text, bypassing the entries in memory.
  static std::string LoadRawString(PomeloStorageFilename filename);
  static void SaveRawString(PomeloStorageFilename filename, const std::string& str);

 private:
  static std::vector<DataSet>& GetDataSetList(PomeloStorageFilename filename);

  template <class T>
  static std::vector<DataSet>& SaveDataSet(PomeloStorageFilename filename, const std::string& tag,
                                           const T& value) {
    auto& list = GetDataSetList(filename);
    // Encoded first, so that a value or tag that cannot be written changes nothing.
    DataSet fresh = DataSet::CreateInstance(tag, value);
    CheckTag(tag);
    for (auto& d : list) {
      if (d.tag == tag) {
        d = std::move(fresh);
        return list;
      }
    }
    list.push_back(std::move(fresh));
    return list;
  }
  static void CheckTag(const std::string& tag);
  static void WriteOrDefer(PomeloStorageFilename filename, std::vector<DataSet>& list);

  static DataSet* LoadDataSet(PomeloStorageFilename filename, const std::string& tag);
  static bool ExistsDataSet(PomeloStorageFilename filename, const std::string& tag);
  static void SaveList(PomeloStorageFilename filename, std::vector<DataSet>& list);
  static std::vector<DataSet> LoadList(const std::string& path);
  // LoadList and the file's validator; JsonError for a damaged value.
  static std::vector<DataSet> ReadChecked(PomeloStorageFilename filename, const std::string& path);
  static std::vector<DataSet> ParseChecked(PomeloStorageFilename filename, const std::string& text);
  // The write of a file's new text: one record in its journal, or the file itself by atomic
  // replace when there is no file yet or it changed outside the store. `state` is the file's.
  static void WriteDurably(PomeloStorageFilename filename, void* state, const std::string& path,
                           const std::string& text);
  static std::string LoadJson(const std::string& file);
  template <class T>
  static T Deserialize(const std::string& json) {
    return JsonUtility::FromJson<T>(json);
  }
  template <class T>
  static std::vector<T>& SerializationToList(Serialization<T>& wrapper) {
    return wrapper.ToList();
  }
  static std::string MissingTagMessage(PomeloStorageFilename filename, const std::string& tag);

  // Key: the file's enumerator name; an absent key means the file has not been read yet.
  inline static std::map<std::string, std::vector<DataSet>> dataSetDictionary;
};

}  // namespace tl
