/*
 * Captures the screen into an image file in the persistent data folder, and offers that file as a
 * texture, as a sprite or for sharing. CaptureScreenShot starts CaptureSequence as a coroutine and
 * returns at once, so the new picture can be relied on only when the callback runs. Capturing,
 * reading and sharing all get their path from ImagePath, so they agree as long as
 * shareImageFileName is not changed in between.
 */
#include "presentation/ScreenShotManager.h"

#include <exception>

#include "DataDirectoryPaths.h"
#include "platform/core/Debug.h"
#include "platform/render/ScreenCapture.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/texture/Texture2D.h"
#include "presentation/ShareManager.h"
#include "presentation/TextureExtensions.h"
#include "presentation/TextureSpriteExtensions.h"

namespace tl {
namespace {

// The path and the actions are taken by value because the coroutine goes on after the caller has
// returned; references could dangle.
Task CaptureSequence(std::string path, ScreenShotManager::Action before,
                     ScreenShotManager::Action after, ScreenShotManager::Action callback) {
  // Removing the old picture lets the later existence check prove that this capture wrote the
  // file.
  if (FileIO::Exists(path)) FileIO::Remove(path);
  co_await WaitForNextFrame();
  // Runs early in the frame whose end is captured, so whatever it shows or hides is already in the
  // picture.
  before();
  co_await WaitForEndOfFrame();
  // The pixels are read now; a worker encodes and writes them while the frames go on.
  std::shared_ptr<ScreenshotJob> job = ScreenCapture::CaptureScreenshotInBackground(path);
  co_await WaitForNextFrame();
  // Runs whether or not the capture succeeds, and before the file is finished, so changes made for
  // the picture can be undone without waiting for the disk.
  after();
  while (!job->finished()) co_await WaitForNextFrame();
  if (!job->succeeded() || !FileIO::Exists(path)) {
    // No file will come: the callback, which would read it, does not run.
    Debug::LogError("Screen capture: " + job->error());
    co_return;
  }
  callback();
}

}  // namespace

void ScreenShotManager::Awake() { CheckInstance(); }

std::string ScreenShotManager::ImagePath() const {
  std::string name = shareImageFileName;
  // A name such as "../a.png" would lead out of the data folder, so the default name takes its
  // place.
  if (!presentation::IsPlainFileName(name)) {
    Debug::LogError("ScreenShotManager: \"" + name +
                    "\" is not a plain file name; using " + kDefaultFileName);
    name = kDefaultFileName;
  }
  return DataPath::PersistentDataPath() + "/" + name;
}

bool ScreenShotManager::ExistsScreenShot() const { return FileIO::Exists(ImagePath()); }

void ScreenShotManager::CaptureScreenShot(Action justBeforeAction, Action justAfterAction,
                                          Action callback) {
  StartCoroutine(CaptureSequence(ImagePath(), std::move(justBeforeAction),
                                 std::move(justAfterAction), std::move(callback)));
}

std::shared_ptr<Texture> ScreenShotManager::GetTexture() const {
  try {
    std::vector<std::uint8_t> bytes = FileIO::ReadAllBytes(ImagePath());
    auto texture = Texture2D::Create(0, 0);
    const bool decoded = texture->LoadImage(bytes);
    // Data that does not decode, or a texture that isBogus rejects, leads to the default picture,
    // just as a failed read does.
    if (decoded && !TextureExtensions::isBogus(texture)) return texture;
  } catch (const std::exception&) {
    // A missing or unreadable file: the default picture below.
  }
  return defaultScreenShotTexture;
}

std::shared_ptr<Sprite> ScreenShotManager::GetSprite() const {
  return TextureSpriteExtensions::ToSprite(GetTexture());
}

// Without a ShareManager instance nothing is shared and the callback is not called.
void ScreenShotManager::ShareTwitter(const std::string& message, ResultAction callback) {
  if (Ref<ShareManager> share = ShareManager::Instance())
    share->ShareTwitter(message, ImagePath(), std::move(callback));
}

void ScreenShotManager::ShareFacebook(const std::string& message, ResultAction callback) {
  if (Ref<ShareManager> share = ShareManager::Instance())
    share->ShareFacebook(message, ImagePath(), std::move(callback));
}

}  // namespace tl
