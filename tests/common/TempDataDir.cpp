/*
 * Gives a test a uniquely named directory that lives as long as the object, optionally installed
 * as the DataPath override. The file helpers resolve names against it and throw when a file cannot
 * be opened or written.
 */
#include "TempDataDir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/storage/DataPath.h"

namespace tl::test {

TempDataDir::TempDataDir(bool makeDataPath) : madeDataPath_(makeDataPath) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tierlane-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so afterwards tmpl holds the real path.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = tmpl;
  if (madeDataPath_) DataPath::SetOverride(path_);
}

TempDataDir::~TempDataDir() {
  if (madeDataPath_) DataPath::ClearOverride();
  // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDataDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + File(name));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TempDataDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + File(name));
}

bool TempDataDir::Has(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

std::vector<std::string> TempDataDir::Files() const {
  // Direct entries only, subdirectories included; directory iteration has no defined order, hence
  // the sort.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tl::test
