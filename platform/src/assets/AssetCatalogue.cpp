/*
 * Maps text addresses to assets, either files found under search roots or objects registered in
 * memory, and hands out counted loads of them. LoadAssetAsync resolves the address, shares one
 * load state per address and queues file loads for a single loader thread, which reads and
 * decodes. The engine object is made later, on the main thread, when WaitForCompletion, Succeeded
 * or Result is called. Release looks up the handle's id and unloads the asset when the last count
 * goes. The catalogue itself has no lock, so its functions belong on the main thread; the loader
 * thread sees just the queued load states.
 */
#include "platform/assets/AssetCatalogue.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/math/Rect.h"
#include "platform/texture/PngCodec.h"
#include "platform/texture/Sprite.h"
#include "platform/texture/Texture2D.h"

namespace tl {

// One load in flight or done. The loader thread fills `payload` or `error`; the main thread
// turns the payload into the asset.
struct AssetLoadState {
  std::mutex mutex;
  std::condition_variable cv;
  // Set under the mutex after payload and error, so a waiter that sees it true sees both. Loads
  // that fail at once, and registered assets, start with it already true.
  bool read = false;  // the loader thread is done with it
  bool made = false;  // the main thread has made the asset
  std::string error;
  std::string path, type, address;
  std::any payload;
  AssetValue value;
};

namespace {

struct Entry {
  std::string type;
  std::string file;    // relative to a search root; empty for in-memory assets
  AssetValue memory;   // registered assets
  // The asset came from Register or RegisterShared. Unload does not destroy such an object, and
  // Load carries the entry over into the new catalogue.
  bool registered = false;
};

struct Loaded {
  // LoadAssetAsync calls for this address not yet released, including ones that failed on a wrong
  // type.
  int count = 0;
  std::shared_ptr<AssetLoadState> state;
};

struct Catalogue {
  std::map<std::string, Entry> entries;
  std::vector<std::string> roots;
  std::map<std::string, Loaded> loaded;
  std::map<std::uint64_t, std::string> handles;  // live handle id -> address
  // Starts at 1 because a released handle has its id set to 0, which must match no live entry.
  std::uint64_t nextId = 1;
  bool listening = false;
};

Catalogue& C() {
  static Catalogue c;
  return c;
}

// The loader thread: reads and decodes files in the order asked.
class Loader {
 public:
  ~Loader() {
    {
      std::lock_guard<std::mutex> lock(m_);
      // Set under the lock so the loader cannot test the condition and then miss the wake-up. Run
      // still works off what is queued before it returns, so the join waits for those reads.
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Main thread: drops the loader's references to the loads it has finished.
  void Collect() {
    // Declared outside the locked block on purpose: the references die after m_ is unlocked, so
    // releasing assets never holds up the loader thread.
    std::vector<std::shared_ptr<AssetLoadState>> done;
    {
      std::lock_guard<std::mutex> lock(m_);
      done.swap(finished_);
    }
  }
  void Push(std::shared_ptr<AssetLoadState> s) {
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(std::move(s));
      // The thread starts with the first file load, so a program that uses just registered assets
      // never has one.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::shared_ptr<AssetLoadState> s;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_ && queue_.empty()) return;
        s = std::move(queue_.front());
        queue_.pop_front();
      }
      std::any payload;
      std::string error;
      try {
        payload = Read(*s);
      } catch (const std::exception& e) {
        // An exception leaving the thread function would end the program, so it becomes the error
        // text of this one load and the loop goes on.
        error = "address \"" + s->address + "\": " + e.what();
      }
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->payload = std::move(payload);
        s->error = std::move(error);
        s->read = true;
      }
      s->cv.notify_all();
      // The main thread lets go of it: a load state holds engine handles, which only that
      // thread may release.
      std::lock_guard<std::mutex> lock(m_);
      // The move leaves s empty, so this thread drops no reference. A waiter may wake before this
      // push, and its Collect then misses the state; a later Collect picks it up.
      finished_.push_back(std::move(s));
    }
  }

  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Runs on the loader thread without the state's lock. That works because type, path and address
  // are filled in before Push and not changed afterwards.
  static std::any Read(const AssetLoadState& s) {
    if (s.type == "AudioClip") return AudioClip::Decode(s.path);
    if (s.type == "TextAsset") return Bytes(s.path);
    if (s.type == "Font") {
      std::string b = Bytes(s.path);
      // The bytes are read to report a missing or tiny file early. Make passes the path to
      // FontAsset and drops these bytes.
      if (b.size() < 4) throw std::runtime_error(s.path + ": not a font file");
      return b;
    }
    if (s.type == "Texture2D" || s.type == "Sprite") {
      std::string b = Bytes(s.path);
      std::string err;
      auto img = PngCodec::Decode(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), &err);
      if (!img) throw std::runtime_error(s.path + ": " + err);
      return std::move(*img);
    }
    // AddFile accepts any type text, so a type with no reader surfaces here as a load error.
    throw std::runtime_error("unknown asset type " + s.type);
  }

  // Guards queue_, finished_ and stop_. The result of a load is guarded by that load's own mutex.
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<AssetLoadState>> queue_;
  std::vector<std::shared_ptr<AssetLoadState>> finished_;
  std::thread thread_;
  bool stop_ = false;
};

Loader& TheLoader() {
  static Loader l;
  return l;
}

// Last path part without its extension: "sfx/hit.wav" gives "hit" and "a.b.png" gives "a.b". A
// leading dot is no extension, so ".cfg" stays whole.
std::string NameOf(const std::string& address) {
  auto slash = address.find_last_of('/');
  std::string n = slash == std::string::npos ? address : address.substr(slash + 1);
  auto dot = n.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? n : n.substr(0, dot);
}

// Main thread: the asset from what the loader read.
void Make(AssetLoadState& s) {
  // Makes the call repeatable: each wait on any handle of the address comes through here, and just
  // the first one builds the asset.
  if (s.made || !s.error.empty()) return;
  // Set before the work, so a conversion that throws is not tried again with a payload already
  // used up.
  s.made = true;
  std::string name = NameOf(s.address);
  try {
    if (s.type == "AudioClip") {
      // The rvalue cast moves the decoded audio out of the payload instead of copying its samples.
      s.value.object = Object::CreateInstance<AudioClip>(name, std::any_cast<AudioData&&>(std::move(s.payload)));
    } else if (s.type == "TextAsset") {
      s.value.object = Object::CreateInstance<TextAsset>(name, std::any_cast<std::string&>(s.payload));
    } else if (s.type == "Font") {
      s.value.object = Object::CreateInstance<FontAsset>(name, s.path);
    } else {
      auto& img = std::any_cast<PngImage&>(s.payload);
      auto tex = Texture2D::Create(img.width, img.height);
      std::vector<Color32> px(static_cast<std::size_t>(img.width) * img.height);
      for (int y = 0; y < img.height; ++y) {
        // Turns the image upside down: texture row 0 is filled from the last image row. With a
        // height of 4, y = 0 reads row 3 and y = 3 reads row 0.
        const std::uint8_t* row = &img.pixels[static_cast<std::size_t>(img.height - 1 - y) * img.width * img.channels];
        for (int x = 0; x < img.width; ++x) {
          const std::uint8_t* p = row + x * img.channels;
          px[static_cast<std::size_t>(y) * img.width + x] =
              Color32(p[0], p[1], p[2], img.channels == 4 ? p[3] : 255);
        }
      }
      tex->SetPixels32(px);
      tex->Apply();
      if (s.type == "Texture2D") {
        s.value.shared = tex;
        s.value.type = &typeid(Texture2D);
      } else {
        auto sprite = Sprite::Create(tex, Rect(0, 0, static_cast<float>(img.width), static_cast<float>(img.height)),
                                     Vector2(0.5f, 0.5f));
        sprite->name = name;
        s.value.shared = sprite;
        s.value.type = &typeid(Sprite);
      }
    }
  } catch (const std::exception& e) {
    s.error = "address \"" + s.address + "\": " + e.what();
  }
  // The decoded bytes are no longer needed, whether the asset was made or not.
  s.payload.reset();
}

// Destroys an object made from a file; a registered one stays with whoever registered it. Textures
// and sprites sit in value.shared and go when their last shared pointer does.
void Unload(const std::string& address, Loaded& l) {
  if (l.state && l.state->value.object) {
    auto it = C().entries.find(address);
    bool registered = it != C().entries.end() && it->second.registered;
    if (!registered) Object::Destroy(l.state->value.object);
  }
}

// Adds the engine reset listener once. A reset drops in-memory entries and all loads but keeps
// file entries and search roots. Handles from before the reset no longer find their id, so
// releasing them does nothing.
void ListenForReset() {
  if (C().listening) return;
  C().listening = true;
  Engine::AddResetListener([] {
    Catalogue& c = C();
    for (auto it = c.entries.begin(); it != c.entries.end();) {
      if (it->second.registered && it->second.file.empty())
        it = c.entries.erase(it);
      else
        ++it;
    }
    c.loaded.clear();
    c.handles.clear();
    TheLoader().Collect();
  });
}

// A component that holds loads for its object and gives them back when the object goes.
class AssetBinding : public Component {
 public:
  AssetBinding() = default;
  AssetBinding(const AssetBinding& other) : Component(other) {
    // A copy of the object keeps the same assets loaded: it takes loads of its own.
    for (const auto& h : other.handles) handles.push_back(AssetCatalogue::LoadAssetAsync(h.address()));
  }
  ~AssetBinding() override {
    for (auto& h : handles) h.Release();
  }
  std::vector<AssetHandle> handles;
};

}  // namespace

// ---- handle ----

bool AssetHandle::WaitForCompletion() {
  if (!state_) return false;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The condition covers a load that finished before the wait began, which would otherwise block
    // for good on a notification already sent.
    state_->cv.wait(lock, [this] { return state_->read; });
  }
  TheLoader().Collect();
  // Creates engine objects on the calling thread, which is why waiting belongs on the main thread.
  Make(*state_);
  return state_->error.empty();
}
// Tells that reading has ended, not that it succeeded: a failed load is done too, and the asset
// may not be made yet.
bool AssetHandle::IsDone() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->read;
}
bool AssetHandle::Succeeded() { return WaitForCompletion(); }
// Read it once the load is done. A failure while making the asset shows up only after
// WaitForCompletion, Succeeded or Result.
const std::string& AssetHandle::error() const {
  static const std::string none;
  return state_ ? state_->error : none;
}
// Blocks until the load ends. A failure gives a shared empty value, so the reference is valid
// either way.
const AssetValue& AssetHandle::Result() {
  static const AssetValue empty;
  return WaitForCompletion() ? state_->value : empty;
}

void AssetHandle::Release() {
  TheLoader().Collect();
  Catalogue& c = C();
  auto it = c.handles.find(id_);
  // Cleared first, so a second Release on the same handle finds no entry and cannot take a count
  // that belongs to another handle.
  id_ = 0;
  if (it == c.handles.end()) return;
  // Copied, because erasing the entry destroys the string it refers to.
  std::string address = it->second;
  c.handles.erase(it);
  auto l = c.loaded.find(address);
  if (l == c.loaded.end()) return;
  // With two loads of an address the first Release goes from 2 to 1 and keeps the asset; the
  // second reaches 0 and unloads it.
  if (--l->second.count <= 0) {
    Unload(address, l->second);
    c.loaded.erase(l);
  }
}

// ---- catalogue ----

void AssetCatalogue::Load(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw AssetCatalogueError("asset catalogue " + file + ": cannot be read");
  nlohmann::json j;
  try {
    in >> j;
  } catch (const std::exception& e) {
    throw AssetCatalogueError("asset catalogue " + file + ": not valid JSON: " + e.what());
  }
  static const char* kTypes[] = {"AudioClip", "TextAsset", "Font", "Texture2D", "Sprite", "GameObject"};
  if (!j.is_object() || !j.contains("assets") || !j["assets"].is_array())
    throw AssetCatalogueError("asset catalogue " + file + ": needs an \"assets\" array");
  // Built on the side, so an error in any entry throws before the current catalogue is touched.
  std::map<std::string, Entry> entries;
  std::size_t i = 0;
  for (const auto& a : j["assets"]) {
    std::string where = "asset catalogue " + file + ": entry " + std::to_string(i++);
    if (!a.is_object() || !a.contains("address") || !a["address"].is_string() || !a.contains("type") ||
        !a["type"].is_string())
      throw AssetCatalogueError(where + " needs a text \"address\" and \"type\"");
    Entry e;
    std::string address = a["address"];
    e.type = a["type"];
    bool known = false;
    for (const char* t : kTypes) known |= e.type == t;
    if (!known) throw AssetCatalogueError(where + " (" + address + "): unknown type " + e.type);
    if (e.type != "GameObject") {
      if (!a.contains("file") || !a["file"].is_string() || a["file"].get<std::string>().empty())
        throw AssetCatalogueError(where + " (" + address + "): needs a \"file\"");
      e.file = a["file"];
      // Refuses any ".." in the text, even inside a name such as "a..b.png", as well as absolute
      // paths starting with a slash.
      if (e.file.find("..") != std::string::npos || e.file.front() == '/')
        throw AssetCatalogueError(where + " (" + address + "): the file must lie under the asset folder");
    }
    if (entries.count(address)) throw AssetCatalogueError(where + ": address " + address + " is listed twice");
    entries.emplace(address, std::move(e));
  }
  ListenForReset();
  Catalogue& c = C();
  // Registered assets win over a file entry with the same address. Other old entries, those from
  // AddFile among them, are gone unless the new file lists them.
  for (auto& [k, v] : c.entries)
    if (v.registered) entries[k] = v;
  c.entries = std::move(entries);
}

// Order counts: FileOf takes the first root that has the file, so earlier roots hide later ones.
void AssetCatalogue::AddSearchRoot(const std::string& directory) {
  for (const auto& r : C().roots)
    if (r == directory) return;
  C().roots.push_back(directory);
}
const std::vector<std::string>& AssetCatalogue::searchRoots() { return C().roots; }

// Looks on disk at each call. An unknown address, an in-memory asset and a file in none of the
// roots all give an empty string.
std::string AssetCatalogue::FileOf(const std::string& address) {
  auto it = C().entries.find(address);
  if (it == C().entries.end() || it->second.file.empty()) return "";
  for (const auto& root : C().roots) {
    std::string p = root + "/" + it->second.file;
    std::error_code ec;
    // The error_code form treats a path that cannot be checked as not found instead of throwing.
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return "";
}

bool AssetCatalogue::Contains(const std::string& address) { return C().entries.count(address) != 0; }

// Does not replace an entry: if the address is taken it returns false and leaves the old one. Type
// and path are not checked here, unlike in Load.
bool AssetCatalogue::AddFile(const std::string& address, const std::string& type, const std::string& file) {
  ListenForReset();
  if (C().entries.count(address)) return false;
  Entry e;
  e.type = type;
  e.file = file;
  C().entries.emplace(address, std::move(e));
  return true;
}

void AssetCatalogue::Register(const std::string& address, Ref<Object> asset) {
  ListenForReset();
  Entry e;
  Object* o = asset.Get();
  // Uses the same type words as the catalogue file, because LoadAssetAsync compares them as text
  // with the type asked for.
  if (dynamic_cast<GameObject*>(o)) e.type = "GameObject";
  else if (dynamic_cast<AudioClip*>(o)) e.type = "AudioClip";
  else if (dynamic_cast<TextAsset*>(o)) e.type = "TextAsset";
  else if (dynamic_cast<FontAsset*>(o)) e.type = "Font";
  else e.type = o ? o->TypeName() : "";
  e.memory.object = std::move(asset);
  e.registered = true;
  // Replaces any entry at the address. Loads already live there keep the old value until they are
  // released.
  C().entries[address] = std::move(e);
}

void AssetCatalogue::RegisterShared(const std::string& address, std::shared_ptr<void> value,
                                    const std::type_info& type) {
  ListenForReset();
  Entry e;
  e.type = type == typeid(Texture2D) ? "Texture2D" : type == typeid(Sprite) ? "Sprite" : type.name();
  e.memory.shared = std::move(value);
  // Keeping a pointer is fine, as type_info objects last for the whole program.
  e.memory.type = &type;
  e.registered = true;
  C().entries[address] = std::move(e);
}

AssetHandle AssetCatalogue::LoadAssetAsync(const std::string& address, const std::string& type) {
  ListenForReset();
  TheLoader().Collect();
  Catalogue& c = C();
  AssetHandle h;
  h.id_ = c.nextId++;
  h.address_ = address;
  Loaded& l = c.loaded[address];
  if (!l.state) {
    auto s = std::make_shared<AssetLoadState>();
    s->address = address;
    auto it = c.entries.find(address);
    if (it == c.entries.end()) {
      s->error = "no asset at address \"" + address + "\"";
      s->read = true;
    } else if (!type.empty() && it->second.type != type) {
      s->error = "the asset at address \"" + address + "\" is a " + it->second.type + ", not a " + type;
      s->read = true;
    } else if (it->second.registered) {
      s->value = it->second.memory;
      if (s->value.object == nullptr && !s->value.shared)
        s->error = "the asset at address \"" + address + "\" was destroyed";
      // Marks it finished in both steps: nobody waits for the loader, and Make does not try to
      // convert an empty payload.
      s->read = s->made = true;
    } else {
      s->type = it->second.type;
      s->path = FileOf(address);
      if (s->path.empty()) {
        s->error = "the file of address \"" + address + "\" (" + it->second.file + ") is not in the asset folders";
        s->read = true;
      } else {
        // Pushed last, since the loader thread may read type, path and address as soon as it has
        // the state.
        TheLoader().Push(s);
      }
    }
    l.state = s;
  } else if (!type.empty() && l.state->error.empty()) {
    auto it = c.entries.find(address);
    if (it != c.entries.end() && it->second.type != type) {
      // Another type than the one loaded: a failed load of its own.
      auto s = std::make_shared<AssetLoadState>();
      s->address = address;
      s->error = "the asset at address \"" + address + "\" is a " + it->second.type + ", not a " + type;
      s->read = true;
      h.state_ = s;
      // The failed handle still counts on the address, so its Release takes back just what it
      // added and leaves the good load alone.
      ++l.count;
      c.handles[h.id_] = address;
      return h;
    }
  }
  ++l.count;
  h.state_ = l.state;
  c.handles[h.id_] = address;
  return h;
}

int AssetCatalogue::LoadCount(const std::string& address) {
  auto it = C().loaded.find(address);
  return it == C().loaded.end() ? 0 : it->second.count;
}
// Never waits. A file that has been read but whose asset nobody has asked for yet still counts as
// not loaded.
bool AssetCatalogue::IsLoaded(const std::string& address) {
  auto it = C().loaded.find(address);
  return it != C().loaded.end() && it->second.state && it->second.state->made && it->second.state->error.empty();
}

void AssetCatalogue::Bind(const AssetHandle& handle, const Ref<GameObject>& target) {
  if (!target) return;
  Ref<AssetBinding> b = target->GetComponent<AssetBinding>();
  if (!b) b = target->AddComponent<AssetBinding>();
  // From here the component releases the handle in its destructor, so the load lasts as long as
  // the object.
  b->handles.push_back(handle);
}

void AssetCatalogue::Clear() {
  Catalogue& c = C();
  c.entries.clear();
  c.roots.clear();
  c.loaded.clear();
  // The id counter and the listening flag stay: an old handle cannot match a new id, and the reset
  // listener is not added twice.
  c.handles.clear();
}

}  // namespace tl
