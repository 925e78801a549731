#pragma once
// The two outside services the app reports to, behind interfaces a real service can implement:
// an analytics service (initialise; on iOS a tracking-authorization request whose answer may
// come from another thread) and a social-network service (is-initialised, initialise with a
// completion callback, app activation). The local implementations append each event as a JSON
// line to the event file ("analytics.jsonl" in the data directory, which the app sets at start;
// without one the events are only counted in memory).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tl {

enum class RuntimePlatform { Android, IPhonePlayer, Desktop };

class ITrackingAuthorizationListener {
 public:
  virtual ~ITrackingAuthorizationListener() = default;
  virtual void OnNotDetermined() = 0;
  virtual void OnRestricted() = 0;
  virtual void OnDenied() = 0;
  virtual void OnAuthorized() = 0;
};

class IAnalyticsService {
 public:
  virtual ~IAnalyticsService() = default;
  virtual void Initialize() = 0;
  // Calls exactly one of the listener's four callbacks (possibly on another thread). The
  // listener must outlive the answer.
  virtual void RequestTrackingAuthorization(ITrackingAuthorizationListener* listener) = 0;
};

class ISocialService {
 public:
  virtual ~ISocialService() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Init(std::function<void()> onInitialized) = 0;
  virtual void ActivateApp() = 0;
};

enum class TrackingAnswer { NotDetermined, Restricted, Denied, Authorized };

class AnalyticsServices {
 public:
  static RuntimePlatform Platform();
  static void SetPlatform(RuntimePlatform platform);
  // The answer the local tracking prompt gives (Authorized by default).
  static void SetTrackingAnswer(TrackingAnswer answer);
  static IAnalyticsService& Analytics();
  static ISocialService& Social();
  // Replaces the services (a real implementation, or a test double); null puts the local ones back.
  static void Install(std::shared_ptr<IAnalyticsService> analytics, std::shared_ptr<ISocialService> social);
  // Waits for a tracking answer still being delivered (at most a second).
  static void WaitForAnswers();
  // The local event file ("" when none; relative names are in the data directory).
  static std::string EventFile();
  static void SetEventFile(std::string path);
  // The events the local services sent since start (in memory, also without a file).
  static std::vector<std::string> Events();
};

}  // namespace tl
