#pragma once
// A behaviour that records its lifecycle calls as "<label>:<callback>" lines in a shared log,
// with an optional hook that runs inside every recorded call (to throw, destroy, start tasks…).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/MonoBehaviour.h"

namespace tl::test {

struct CallLog {
  std::vector<std::string> lines;

  void Clear() { lines.clear(); }
  std::size_t Count(std::string_view line) const {
    std::size_t n = 0;
    for (auto& l : lines) n += l == line;
    return n;
  }
  // Position of the first matching line, or -1.
  int IndexOf(std::string_view line) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
  std::string Joined() const {
    std::string s;
    for (auto& l : lines) s += (s.empty() ? "" : " ") + l;
    return s;
  }
};

class LifecycleProbe : public MonoBehaviour {
 public:
  LifecycleProbe() : log(std::make_shared<CallLog>()) {}
  explicit LifecycleProbe(std::shared_ptr<CallLog> sharedLog, std::string name = "probe")
      : log(std::move(sharedLog)), label(std::move(name)) {}

  std::shared_ptr<CallLog> log;
  std::string label = "probe";
  // Runs inside each recorded callback, after the line is written.
  std::function<void(LifecycleProbe&, std::string_view)> hook;
  // Lines are recorded for the per-frame callbacks only when this is set.
  bool recordFrames = true;

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void FixedUpdate() override {
    if (recordFrames) Record("FixedUpdate");
  }
  void Update() override {
    if (recordFrames) Record("Update");
  }
  void LateUpdate() override {
    if (recordFrames) Record("LateUpdate");
  }
  void OnGUI() override {
    if (recordFrames) Record("OnGUI");
  }
  void OnApplicationPause(bool paused) override {
    Record(paused ? "OnApplicationPause(true)" : "OnApplicationPause(false)");
  }
  void OnApplicationQuit() override { Record("OnApplicationQuit"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(std::string_view callback) {
    log->lines.push_back(label + ":" + std::string(callback));
    if (hook) hook(*this, callback);
  }
};

}  // namespace tl::test
