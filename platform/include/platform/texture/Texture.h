#pragma once
// Module texture: textures, sprites and the PNG codec. Uses core (log) and math.
//
// Texture is the base of every image the renderers sample: a size in pixels, sampling settings,
// a process-unique id and a version. Drawing backends keep their own copy of a texture's pixels
// (on the GPU) keyed by id() and upload it again whenever version() differs from the one they
// uploaded; Texture2D bumps the version on Apply(), so pixel writes show once applied.
// Textures are shared values held through std::shared_ptr (materials, sprites, images).
#include <cstdint>
#include <string>

namespace tl {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

class Texture {
 public:
  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;

  Texture();
  Texture(const Texture& other);             // a new id, version 1
  Texture& operator=(const Texture& other);  // keeps this texture's id, bumps its version
  virtual ~Texture();

  virtual int width() const = 0;
  virtual int height() const = 0;

  // Unique among the textures of this process, never reused.
  std::uint64_t id() const noexcept { return id_; }
  // Starts at 1; grows whenever the content a backend must upload changes.
  std::uint64_t version() const noexcept { return version_; }

 protected:
  void BumpVersion() noexcept { ++version_; }

 private:
  std::uint64_t id_;
  std::uint64_t version_ = 1;
};

}  // namespace tl
