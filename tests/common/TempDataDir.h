#pragma once
// A fresh, empty data directory for one test: created in the system temporary folder, made the
// app's data directory (DataPath override) while it lives, then removed with its content.
#include <string>
#include <vector>

namespace tl::test {

class TempDataDir {
 public:
  explicit TempDataDir(bool makeDataPath = true);
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Reads or writes a file inside the directory directly (no atomic replace), for fixtures.
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  bool Has(const std::string& name) const;
  // The names of the files in the directory, sorted.
  std::vector<std::string> Files() const;

 private:
  std::string path_;
  bool madeDataPath_;
};

}  // namespace tl::test
