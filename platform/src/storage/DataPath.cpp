/*
 * Decides where the program keeps its data and creates that directory on demand. Resolve only
 * works out the path, while PersistentDataPath also makes sure it exists and remembers the last
 * one it checked. A generation counter lets callers notice that the override was set again.
 */
#include "platform/storage/DataPath.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace tl {
namespace {

struct DataPathState {
  std::mutex mutex;
  std::string override;
  std::string created;  // the last directory known to exist
  std::atomic<std::uint64_t> generation{1};
};

DataPathState& State() {
  static DataPathState state;
  return state;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Turns "/data//" into "/data" but leaves "/" alone, since an empty path would mean something
// else.
std::string StripTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string DataPath::Resolve() {
  auto& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (!s.override.empty()) return s.override;
  }
  if (auto dir = Env("TIERLANE_DATA_DIR"); !dir.empty()) return StripTrailingSlash(dir);
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME decides
  // instead.
  if (auto xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
    return StripTrailingSlash(xdg) + "/tierlane";
  auto home = Env("HOME");
  if (home.empty()) home = ".";
  return StripTrailingSlash(home) + "/.local/share/tierlane";
}

std::string DataPath::PersistentDataPath() {
  std::string dir = Resolve();
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // The file system is touched just when the path differs from the last one created.
  if (s.created != dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
      // Gives the exception a real error code when creation reported none but the name is not a
      // directory.
      if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
      throw std::system_error(ec, "cannot create the data directory '" + dir + "'");
    }
    s.created = dir;
  }
  return dir;
}

void DataPath::SetOverride(const std::string& directory) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.override = directory.empty() ? std::string() : StripTrailingSlash(directory);
  s.generation.fetch_add(1);
}

std::uint64_t DataPath::Generation() {
  return State().generation.load();
}

}  // namespace tl
