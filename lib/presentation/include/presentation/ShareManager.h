#pragma once
// Hands an image file and a message to the host application, which posts to Twitter or
// Facebook (or opens a share chooser), and turns the host's answer ("OnShareManagerResult",
// "0" for success) into a success flag for the caller. One callback is pending at a time: each
// request replaces it, so a late answer to an earlier request goes to the newest callback.
//
// Only images inside the private data directory are handed over: a path that leads outside
// it (through "..", an absolute path elsewhere or a link) is refused, the callback gets false
// at once and nothing reaches the host. Sharing a texture writes its PNG to TexturePath first
// (replacing the file atomically); a failed write propagates and nothing is posted.
#include <functional>
#include <memory>
#include <string>

#include "platform/host/HostBridge.h"
#include "platform/texture/Texture.h"
#include "util/SceneSingleton.h"

namespace tl {

class ShareManager : public SceneSingleton<ShareManager> {
 public:
  using ResultAction = std::function<void(bool)>;

  ResultAction callback;
  std::string TexturePath;  // "<data directory>/SNSTexture.png"
  // An object of the host's activity class, made for each request and released after it, so
  // that no reference outlives the host it came from.
  HostObject worker;

  void Awake() override;
  void OnDestroy() override;

  void ShareTwitter(const std::string& message, const std::shared_ptr<Texture>& texture,
                    ResultAction callback);
  void ShareTwitter(const std::string& message, const std::string& path, ResultAction callback);
  // Facebook takes no message; `message` is not passed on.
  void ShareFacebook(const std::string& message, const std::shared_ptr<Texture>& texture,
                     ResultAction callback);
  void ShareFacebook(const std::string& message, const std::string& path, ResultAction callback);
  // The host's answer: the pending callback with true for exactly "0", else false.
  void OnShareManagerResult(const std::string& result);

 private:
  void WriteTexture(const std::shared_ptr<Texture>& texture) const;
  void Post(bool twitter, const std::string& message, const std::string& path);
  void CreateChooser(const std::string& message, const std::string& path);
  bool CheckPath(const std::string& path);
  HostObject& Worker();
  int receiver_ = 0;
};

}  // namespace tl
