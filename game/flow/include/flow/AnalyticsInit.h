#pragma once
// Starts the analytics and social-network services: the social one when created and on every
// return from the background; the analytics one at once, or on iOS in the frame after the user
// answered the tracking prompt (whatever the answer, whichever thread brought it).
#include <atomic>

#include "flow/AnalyticsServices.h"
#include "platform/core/MonoBehaviour.h"

namespace tl {

class AnalyticsInit : public MonoBehaviour, public ITrackingAuthorizationListener {
 public:
  AnalyticsInit() = default;
  AnalyticsInit(const AnalyticsInit& other) : MonoBehaviour(other) {}
  ~AnalyticsInit() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  void OnNotDetermined() override { _attDone = true; }
  void OnRestricted() override { _attDone = true; }
  void OnDenied() override { _attDone = true; }
  void OnAuthorized() override { _attDone = true; }

 private:
  void SocialSdkInit();
  void InitAnalytics();
  std::atomic<bool> _attDone{false};
};

}  // namespace tl
