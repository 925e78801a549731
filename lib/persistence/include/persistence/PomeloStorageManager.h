#pragma once
// The tag store: a few save files in the data directory, each one line of compact JSON holding an
// ordered list of tagged entries whose values are JSON texts of their own:
//
//   {"target":[{"tag":"STAGE_NUM","data":"{\"target\":[3]}"}]}
//
// A file is read once, on its first use, and kept in memory; every change rewrites the whole
// file. Writes are atomic, and the previous good version of each file is kept beside it as
// "<name>.pomelo.bak". A file that cannot be read is moved aside as
// "<name>.pomelo.damaged-<UTC time>" (never overwritten); for a progress file the last good copy
// is then loaded when it reads. Only when neither reads does the first operation fail with
// SaveFileReadError (Settings_Data: silently empty), after which the file reads as empty.
//
// Main thread only.
#include <exception>
#include <functional>
#include <map>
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
  SaveFileReadError(const std::string& message, std::exception_ptr cause, std::string movedTo)
      : std::runtime_error(message), cause_(std::move(cause)), movedTo_(std::move(movedTo)) {}
  // The error of reading the file itself.
  std::exception_ptr Cause() const { return cause_; }
  // Where the damaged file now is (empty when it could not be moved).
  const std::string& MovedTo() const { return movedTo_; }

 private:
  std::exception_ptr cause_;
  std::string movedTo_;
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

  static std::string ToPath(PomeloStorageFilename filename);
  // Where the previous good version of the file is kept.
  static std::string LastGoodPath(PomeloStorageFilename filename);

  // Creates or replaces the entry (keeping its place), then rewrites the file.
  template <class T>
  static void Save(PomeloStorageFilename filename, const std::string& tag, const T& value) {
    auto& list = SaveDataSet(filename, tag, value);
    SaveList(filename, list);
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
    for (auto& d : list) {
      if (d.tag == tag) {
        d.Save(tag, value);
        return list;
      }
    }
    list.push_back(DataSet::CreateInstance(tag, value));
    return list;
  }

  static DataSet* LoadDataSet(PomeloStorageFilename filename, const std::string& tag);
  static bool ExistsDataSet(PomeloStorageFilename filename, const std::string& tag);
  static void SaveList(PomeloStorageFilename filename, std::vector<DataSet>& list);
  static std::vector<DataSet> LoadList(const std::string& path);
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
