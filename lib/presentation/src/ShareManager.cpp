/*
 * Hands a message and a picture file to the phone host and passes the host's answer back as a
 * bool. The Twitter and Facebook entries store their callback first, then either write a texture
 * to TexturePath or check the given path, and end in Post, which calls a short-lived host object.
 * The answer comes in through the receiver registered in Awake and goes to whichever callback was
 * stored last.
 */
#include "presentation/ShareManager.h"

#include <stdexcept>

#include "platform/core/Debug.h"
#include "platform/host/HostShare.h"
#include "platform/host/PhoneHost.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/texture/Texture2D.h"

namespace tl {

void ShareManager::Awake() {
  if (CheckInstance()) return;
  TexturePath = DataPath::PersistentDataPath() + "/SNSTexture.png";
  // The lambda captures this, so OnDestroy has to remove the receiver before the object goes away.
  receiver_ = HostMessages::AddReceiver(PhoneHost::kShareAnswerMethod, [this](const HostMessage& m) {
    OnShareManagerResult(m.value);
  });
}

void ShareManager::OnDestroy() {
  // A handle of 0 means nothing is registered, so a repeated call removes nothing.
  if (receiver_) HostMessages::RemoveReceiver(receiver_);
  receiver_ = 0;
  SceneSingleton<ShareManager>::OnDestroy();
}

void ShareManager::WriteTexture(const std::shared_ptr<Texture>& texture) const {
  // The cast also gives null for a null texture, so that case throws here too, before the file is
  // touched.
  const auto* t2d = dynamic_cast<const Texture2D*>(texture.get());
  if (!t2d) throw std::invalid_argument("ShareManager: only in-memory textures can be shared");
  FileIO::WriteAllBytes(TexturePath, t2d->EncodeToPNG());
}

// A refusal is reported through the stored callback, so callers must set callback before they call
// this.
bool ShareManager::CheckPath(const std::string& path) {
  if (HostShareFolder::IsInsideDataDirectory(path)) return true;
  Debug::LogError("ShareManager: refusing to share " + path +
                  ", which is not inside the data directory");
  if (callback) callback(false);
  return false;
}

void ShareManager::ShareTwitter(const std::string& message, const std::shared_ptr<Texture>& texture,
                                ResultAction cb) {
  callback = std::move(cb);
  WriteTexture(texture);
  Post(true, message, TexturePath);
}

void ShareManager::ShareTwitter(const std::string& message, const std::string& path, ResultAction cb) {
  callback = std::move(cb);
  if (CheckPath(path)) Post(true, message, path);
}

void ShareManager::ShareFacebook(const std::string&, const std::shared_ptr<Texture>& texture,
                                 ResultAction cb) {
  callback = std::move(cb);
  WriteTexture(texture);
  Post(false, "", TexturePath);
}

void ShareManager::ShareFacebook(const std::string&, const std::string& path, ResultAction cb) {
  callback = std::move(cb);
  if (CheckPath(path)) Post(false, "", path);
}

void ShareManager::OnShareManagerResult(const std::string& result) {
  // Only the exact string "0" counts as success; other answers, an empty one included, report
  // false.
  if (callback) callback(result == "0");
}

void ShareManager::Post(bool twitter, const std::string& message, const std::string& path) {
  Worker().Call("postTwitterOrFacebook",
                {twitter, twitter ? message : std::string(), std::string(), path});
  worker.Dispose();
}

HostObject& ShareManager::Worker() {
  // The new object replaces the one in worker, and callers dispose of it after their single call.
  worker = HostRuntime::Current().NewObject(PhoneHost::kActivityClass, "share worker");
  return worker;
}

void ShareManager::CreateChooser(const std::string& message, const std::string& path) {
  if (!HostShareFolder::IsInsideDataDirectory(path)) return;
  Worker().Call("createChooser", {message, path});
  worker.Dispose();
}

}  // namespace tl
