#pragma once
// Module assets: the catalogue that maps text addresses to assets. Uses core, math, audio and
// texture.
//
// One catalogue file lists the assets by address with their type and file (looked up under the
// search roots in order); the game adds templates and other in-memory assets by address. A load
// is started on a loader thread (it reads and decodes the file) and waited for by the caller;
// loads are counted per address, and when the last one is released the asset is unloaded (at the
// end of the frame, so what a caller already holds stays valid until then). Registered in-memory
// assets are never unloaded. A missing address, a file that cannot be read or decoded, or an
// asset of another type than asked for makes the load fail with a message naming the address.
// Loads and releases happen on the main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace tl {

class AssetCatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text asset (JSON, a table) by address.
class TextAsset : public Object {
 public:
  TextAsset(std::string name, std::string text) : Object(std::move(name)), text(std::move(text)) {}
  std::string text;
};

// A font file by address: its path (for the text renderer) and bytes.
class FontAsset : public Object {
 public:
  FontAsset(std::string name, std::string path) : Object(std::move(name)), path(std::move(path)) {}
  std::string path;
};

// A reference to one asset set in the scene data: its address in the catalogue.
struct AssetReference {
  std::string RuntimeKey;
  bool RuntimeKeyIsValid() const { return !RuntimeKey.empty(); }
};

// What one load gave: an engine object (clips, templates, text, fonts) or a shared value
// (textures, sprites).
struct AssetValue {
  Ref<Object> object;
  std::shared_ptr<void> shared;
  const std::type_info* type = nullptr;  // the type of `shared`
};

// One counted load of an address. Copies share the one count; Release gives it back (once).
class AssetHandle {
 public:
  AssetHandle() = default;
  bool IsValid() const { return id_ != 0; }
  const std::string& address() const { return address_; }
  // Waits for the loader thread; true when the asset is there.
  bool WaitForCompletion();
  // Whether the loader thread is done with it (WaitForCompletion would not wait); no wait.
  bool IsDone() const;
  bool Succeeded();
  // Why the load failed ("" while it has not).
  const std::string& error() const;
  const AssetValue& Result();
  void Release();

 private:
  friend class AssetCatalogue;
  std::uint64_t id_ = 0;
  std::string address_;
  std::shared_ptr<struct AssetLoadState> state_;
};

class AssetCatalogue {
 public:
  // The asset types the catalogue file may name: "AudioClip", "TextAsset", "Font",
  // "Texture2D", "Sprite" (a whole texture as a sprite), "GameObject" (a template the game
  // registers).
  static void Load(const std::string& catalogueFile);
  static void AddSearchRoot(const std::string& directory);
  static const std::vector<std::string>& searchRoots();
  // The file of an address under the search roots ("" when it is in memory or missing).
  static std::string FileOf(const std::string& address);
  static bool Contains(const std::string& address);
  // Adds a file asset by address (as a catalogue entry would); false when the address is taken.
  static bool AddFile(const std::string& address, const std::string& type, const std::string& file);
  // An in-memory asset (a template, a clip made in code): registered, never unloaded.
  static void Register(const std::string& address, Ref<Object> asset);
  static void RegisterShared(const std::string& address, std::shared_ptr<void> value,
                             const std::type_info& type);

  // Starts the load of `address` as `type` ("AudioClip", …; empty: as the catalogue says).
  static AssetHandle LoadAssetAsync(const std::string& address, const std::string& type = "");
  // Counted loads of the address at the moment, and whether its asset is in memory.
  static int LoadCount(const std::string& address);
  static bool IsLoaded(const std::string& address);

  // Binds the handle to `target`: it is released when the object is destroyed.
  static void Bind(const AssetHandle& handle, const Ref<GameObject>& target);

  // Type names for the C++ types that loads ask for.
  template <class T>
  static const char* TypeNameFor();

  // Forgets the catalogue, roots, registrations and loads. Engine::Reset forgets the
  // registrations and loads (their objects die with the engine) and keeps the catalogue.
  static void Clear();
};

class AudioClip;
class Texture2D;
class Sprite;
template <> inline const char* AssetCatalogue::TypeNameFor<AudioClip>() { return "AudioClip"; }
template <> inline const char* AssetCatalogue::TypeNameFor<TextAsset>() { return "TextAsset"; }
template <> inline const char* AssetCatalogue::TypeNameFor<FontAsset>() { return "Font"; }
template <> inline const char* AssetCatalogue::TypeNameFor<GameObject>() { return "GameObject"; }
template <> inline const char* AssetCatalogue::TypeNameFor<Texture2D>() { return "Texture2D"; }
template <> inline const char* AssetCatalogue::TypeNameFor<Sprite>() { return "Sprite"; }

}  // namespace tl
