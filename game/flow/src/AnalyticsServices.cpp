/*
 * Hands callers an analytics and a social service, building local ones on first use unless others
 * were installed. The local ones record named events in a list in memory and, when a file name is
 * set, in a file with one JSON object per line. The tracking answer comes from a single worker
 * thread kept in the shared state. That thread holds a raw listener pointer, so a listener must
 * stay alive until WaitForAnswers has returned.
 */
#include "flow/AnalyticsServices.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/storage/DataPath.h"
#include "platform/storage/JsonUtility.h"

namespace tl {

namespace {

std::mutex fileMutex;

std::vector<std::string>& Sent() {
  static std::vector<std::string> events;
  return events;
}
std::string& FileName() {
  static std::string name;
  return name;
}

// One lock spans the list and the file, so both keep the same order when several threads report.
// Without a file name the event stays in memory.
void Append(const std::string& event) {
  std::lock_guard<std::mutex> lock(fileMutex);
  Sent().push_back(event);
  std::string path = AnalyticsServices::EventFile();
  if (path.empty()) return;
  std::ofstream f(path, std::ios::app);
  Json j{{"event", event}, {"unixTime", static_cast<long long>(std::time(nullptr))}};
  f << j.dump() << "\n";
}

struct State {
  RuntimePlatform platform = RuntimePlatform::Desktop;
  TrackingAnswer answer = TrackingAnswer::Authorized;
  std::shared_ptr<IAnalyticsService> analytics;
  std::shared_ptr<ISocialService> social;
  std::thread answering;
};
State& S() {
  static State s;
  return s;
}

class LocalAnalytics : public IAnalyticsService {
 public:
  void Initialize() override { Append("analytics.initialize"); }
  void RequestTrackingAuthorization(ITrackingAuthorizationListener* listener) override {
    Append("analytics.trackingRequest");
    // Copied before the thread starts, so a later SetTrackingAnswer does not touch an answer
    // already on its way.
    TrackingAnswer answer = S().answer;
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first.
    if (S().answering.joinable()) S().answering.join();
    // The prompt answers from a thread of its own, as the system's would.
    S().answering = std::thread([listener, answer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      switch (answer) {
        case TrackingAnswer::NotDetermined: listener->OnNotDetermined(); break;
        case TrackingAnswer::Restricted: listener->OnRestricted(); break;
        case TrackingAnswer::Denied: listener->OnDenied(); break;
        case TrackingAnswer::Authorized: listener->OnAuthorized(); break;
      }
    });
  }
};

class LocalSocial : public ISocialService {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onInitialized) override {
    Append("social.initialize");
    // Set before the callback runs, so a callback that asks IsInitialized gets true.
    initialized_ = true;
    if (onInitialized) onInitialized();
  }
  void ActivateApp() override { Append("social.activateApp"); }

 private:
  bool initialized_ = false;
};

}  // namespace

RuntimePlatform AnalyticsServices::Platform() { return S().platform; }
void AnalyticsServices::SetPlatform(RuntimePlatform platform) { S().platform = platform; }
void AnalyticsServices::SetTrackingAnswer(TrackingAnswer answer) { S().answer = answer; }

IAnalyticsService& AnalyticsServices::Analytics() {
  if (!S().analytics) S().analytics = std::make_shared<LocalAnalytics>();
  return *S().analytics;
}
ISocialService& AnalyticsServices::Social() {
  if (!S().social) S().social = std::make_shared<LocalSocial>();
  return *S().social;
}
void AnalyticsServices::Install(std::shared_ptr<IAnalyticsService> analytics, std::shared_ptr<ISocialService> social) {
  WaitForAnswers();
  S().analytics = std::move(analytics);
  S().social = std::move(social);
}
void AnalyticsServices::WaitForAnswers() {
  if (S().answering.joinable()) S().answering.join();
}
std::string AnalyticsServices::EventFile() {
  const std::string& n = FileName();
  // An empty or absolute name is returned as it is; a name such as "events.log" is placed under
  // the persistent data path.
  if (n.empty() || n.front() == '/') return n;
  return DataPath::PersistentDataPath() + "/" + n;
}
void AnalyticsServices::SetEventFile(std::string path) { FileName() = std::move(path); }
std::vector<std::string> AnalyticsServices::Events() {
  std::lock_guard<std::mutex> lock(fileMutex);
  return Sent();
}

}  // namespace tl
