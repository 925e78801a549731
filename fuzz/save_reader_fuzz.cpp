// The save reader through its public API: the input is the progress file on disk, read the way
// the game reads it at start-up (with the game's own checks on the values). Any error must be
// one of the reader's own; nothing may crash, and a value that loads must load again the same
// after the store has been reset and the file read anew.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"

namespace fs = std::filesystem;
using namespace tl;

namespace {

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tierlane-fuzz-save-" + std::to_string(getpid()));
    fs::create_directories(d);
    DataPath::SetOverride(d.string());
    Debug::SetConsoleEnabled(false);
    PomeloStorageManager::SetValidator(PomeloStorageFilename::Main_Data, [](const auto& entries) {
      StageManager::CheckSavedProgress(entries, 8);
    });
    std::atexit([] { std::error_code ec; fs::remove_all(Dir(), ec); });
    return d;
  }();
  return dir;
}

struct Read {
  bool ok = false;
  std::string text;
};

// Loads one tag as T, its value as JSON text for comparison; expected failures are not ok.
template <class T>
Read Load(const std::string& tag) {
  try {
    T v = PomeloStorageManager::Load<T>(PomeloStorageFilename::Main_Data, tag);
    return {true, JsonUtility::ToJson(Serialization<T>(std::vector<T>{v}))};
  } catch (const SaveFileReadError&) {
  } catch (const JsonError&) {
  } catch (const std::out_of_range&) {
  }
  return {};
}

void ReadAll(Read out[5]) {
  out[0] = Load<int>("STAGE_NUM");
  out[1] = Load<float>("COIN_NUM");
  out[2] = Load<float>("PURCHASE_NUM");
  out[3] = Load<PlayerInfoWrapper>("PLAYER_INFO");
  out[4] = Load<std::string>("NAME");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& dir = Dir();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  {
    std::ofstream out(dir / "Main_Data.pomelo", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  PomeloStorageManager::Reset();
  Read first[5];
  ReadAll(first);
  // Whatever was accepted reads the same from what is on disk now (the file, or the copy that
  // replaced a damaged one).
  PomeloStorageManager::Reset();
  Read again[5];
  ReadAll(again);
  for (int i = 0; i < 5; ++i)
    if (first[i].ok && (!again[i].ok || again[i].text != first[i].text)) std::abort();
  return 0;
}
