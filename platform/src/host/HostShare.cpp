/*
 * Stores a share as a folder on disk and carries messages from the host back to the game. A
 * share's image must lie inside the data directory; it is then copied, together with a small JSON
 * description, into a new folder named after the time, and the outcome is returned as an answer
 * code. Messages wait in a queue until the engine's frame start, when they go to the receivers
 * registered for their method. Posting or adding a receiver also makes sure that the current
 * engine runs this delivery.
 */
#include "platform/host/HostShare.h"

#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"

namespace tl {
namespace {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

struct MessageState {
  std::vector<HostMessage> queue;
  std::map<int, std::pair<std::string, HostMessages::Receiver>> receivers;
  int nextId = 1;
  std::uint64_t systemGeneration = 0;
};

MessageState& M() {
  static MessageState m;
  return m;
}

// Registers the delivery once per engine generation; without the check each post would add another
// system. Receivers survive a change of engine, queued messages do not.
void EnsureDeliverySystem() {
  Engine& engine = Engine::Instance();
  if (M().systemGeneration == engine.generation()) return;
  M().systemGeneration = engine.generation();
  M().queue.clear();  // messages of an engine that is gone
  engine.AddSystem(EnginePhase::FrameStart, "HostMessages", [] { HostMessages::Deliver(); });
}

}  // namespace

std::string HostShare::NetworkName() const {
  switch (kind) {
    case Kind::Twitter: return "Twitter";
    case Kind::Facebook: return "Facebook";
    case Kind::Chooser: return "Chooser";
  }
  return "";
}

std::string HostShare::ToString() const {
  return NetworkName() + " post of " + imagePath + ": " + JsonString(message);
}

bool HostShareFolder::IsInsideDataDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(DataPath::PersistentDataPath()), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  // Compares whole path parts, so with the root /data/app the path /data/app2/x.png fails at app2,
  // where a plain text prefix would match.
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;
    if (q == p.end() || *q != *r) return false;
  }
  // Something must be left after the root, so the data directory itself does not count as inside.
  return q != p.end();
}

std::string HostShareFolder::Write(const HostShare& share, std::string* folderOut) {
  namespace fs = std::filesystem;
  if (folderOut) folderOut->clear();
  // Tested before existence, so a path outside gets the same answer whether or not a file is
  // there.
  if (share.imagePath.empty() || !IsInsideDataDirectory(share.imagePath)) {
    Debug::LogWarning("Share refused: the image " + share.imagePath +
                      " is not inside the data directory");
    return HostShareAnswer::kOutsideDataDirectory;
  }
  if (!FileIO::Exists(share.imagePath)) {
    Debug::LogWarning("Share failed: no image at " + share.imagePath);
    return HostShareAnswer::kImageMissing;
  }
  fs::path folder;
  try {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    const fs::path base = fs::path(DataPath::PersistentDataPath()) / "Shares";
    fs::create_directories(base);
    // create_directory both tests and claims the name. A second share within the same second finds
    // the plain stamp taken and gets the stamp with -1 added.
    for (int n = 0;; ++n) {
      folder = base / (n == 0 ? std::string(stamp) : std::string(stamp) + "-" + std::to_string(n));
      if (fs::create_directory(folder)) break;  // false: taken already
    }
    const std::vector<std::uint8_t> image = FileIO::ReadAllBytes(share.imagePath);
    // The copy has this name whatever the source is called, because post.json refers to it.
    FileIO::WriteAllBytes((folder / "image.png").string(), image);
    FileIO::WriteAllText((folder / "post.json").string(),
                         "{\"network\":" + JsonString(share.NetworkName()) +
                             ",\"message\":" + JsonString(share.message) +
                             ",\"image\":\"image.png\"}\n");
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Share failed: the post could not be written: ") + e.what());
    std::error_code ec;
    // Takes back a half-written post. folder is still empty if the base directory could not be
    // made.
    if (!folder.empty()) fs::remove_all(folder, ec);
    return HostShareAnswer::kNotWritable;
  }
  if (folderOut) *folderOut = folder.string();
  return HostShareAnswer::kSuccess;
}

void HostMessages::Post(HostMessage message) {
  EnsureDeliverySystem();
  M().queue.push_back(std::move(message));
}

int HostMessages::AddReceiver(const std::string& method, Receiver receiver) {
  EnsureDeliverySystem();
  const int id = M().nextId++;
  M().receivers.emplace(id, std::make_pair(method, std::move(receiver)));
  return id;
}

void HostMessages::RemoveReceiver(int id) { M().receivers.erase(id); }

std::size_t HostMessages::pending() { return M().queue.size(); }

void HostMessages::Deliver() {
  std::vector<HostMessage> batch;
  // Emptying the queue first means that a message posted by a receiver waits for the next delivery
  // instead of extending this loop.
  batch.swap(M().queue);
  for (const HostMessage& msg : batch) {
    // Receivers are copied out before they run, so they may add or remove receivers. One removed
    // by another during this message still gets it. Only the method is matched; the target appears
    // just in the warning.
    std::vector<Receiver> to;
    for (auto& [id, r] : M().receivers)
      if (r.first == msg.method) to.push_back(r.second);
    if (to.empty())
      Debug::LogWarning("Host message " + msg.method + " to " + msg.target + " reached nobody");
    for (auto& r : to) r(msg);
  }
}

}  // namespace tl
