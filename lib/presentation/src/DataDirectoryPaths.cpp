#include "DataDirectoryPaths.h"

#include <filesystem>
#include <system_error>

#include "platform/storage/DataPath.h"

namespace tl::presentation {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsInsideDataDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(DataPath::PersistentDataPath()), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator
    if (q == p.end() || *q != *r) return false;
  }
  return q != p.end();  // strictly below the directory
}

}  // namespace tl::presentation
