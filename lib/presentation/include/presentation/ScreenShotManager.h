#pragma once
// Captures the screen into a PNG file in the private data directory, in a fixed order of
// frames with a caller's action just before and another just after the capture, and reads the
// file back as a texture or sprite (the designer's default picture when there is no usable
// file).
//
// The capture replaces the file atomically (written aside, then renamed), so the callback, which
// waits for the file to exist, never sees half a file. shareImageFileName must be a plain file
// name: one with a directory part or "..", which could lead outside the data directory, is
// refused with an error in the log and the default "ScreenShot.png" is used instead.
#include <functional>
#include <memory>
#include <string>

#include "platform/texture/Sprite.h"
#include "platform/texture/Texture.h"
#include "util/SceneSingleton.h"

namespace tl {

class ScreenShotManager : public SceneSingleton<ScreenShotManager> {
 public:
  using Action = std::function<void()>;
  using ResultAction = std::function<void(bool)>;
  static constexpr const char* kDefaultFileName = "ScreenShot.png";

  std::shared_ptr<Texture> defaultScreenShotTexture;
  std::string shareImageFileName = kDefaultFileName;

  void Awake() override;

  // "<data directory>/<shareImageFileName>".
  std::string ImagePath() const;
  bool ExistsScreenShot() const;
  // Starts the capture sequence and returns at once:
  //   1. the old file is deleted; one frame;
  //   2. justBeforeAction(); the end of that frame, after drawing;
  //   3. the screen is read; a worker thread encodes it into ImagePath(); one frame;
  //   4. justAfterAction(); then once per frame until the worker is done;
  //   5. callback() once the file is in place. A capture that fails (no window, a file that
  //      cannot be written) logs an error and ends without the callback.
  void CaptureScreenShot(Action justBeforeAction, Action justAfterAction, Action callback);
  // The screenshot decoded from ImagePath(), or defaultScreenShotTexture when the file is
  // missing, unreadable, not an image or decodes to the placeholder. Never throws.
  std::shared_ptr<Texture> GetTexture() const;
  std::shared_ptr<Sprite> GetSprite() const;

  // Post the screenshot through the live ShareManager (Facebook takes no message).
  void ShareTwitter(const std::string& message, ResultAction callback);
  void ShareFacebook(const std::string& message, ResultAction callback);
};

}  // namespace tl
