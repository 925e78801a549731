/*
 * Starts the social service on waking and again on each resume, and starts analytics once tracking
 * is settled: on iPhone it asks first and Update waits for the flag, elsewhere Start initialises
 * at once.
 */
#include "flow/AnalyticsInit.h"

namespace tl {

// An answer may still be on its way to this listener.
AnalyticsInit::~AnalyticsInit() { AnalyticsServices::WaitForAnswers(); }

void AnalyticsInit::Awake() { SocialSdkInit(); }

void AnalyticsInit::Start() {
  if (AnalyticsServices::Platform() == RuntimePlatform::IPhonePlayer)
    AnalyticsServices::Analytics().RequestTrackingAuthorization(this);
  else
    InitAnalytics();
}

// Exchange clears the flag as it reads it, so one answer initialises once, on the thread that runs
// Update.
void AnalyticsInit::Update() {
  if (_attDone.exchange(false)) InitAnalytics();
}

void AnalyticsInit::OnApplicationPause(bool paused) {
  if (!paused) SocialSdkInit();
}

void AnalyticsInit::SocialSdkInit() {
  ISocialService& social = AnalyticsServices::Social();
  if (social.IsInitialized())
    social.ActivateApp();
  else
    social.Init([] { AnalyticsServices::Social().ActivateApp(); });
}

void AnalyticsInit::InitAnalytics() { AnalyticsServices::Analytics().Initialize(); }

}  // namespace tl
