/*
 * Hands each alert to one process-wide presenter callback, or to the warning log while none is
 * set.
 */
#include "platform/core/Alert.h"

#include <mutex>

#include "platform/core/Debug.h"

namespace tl {
namespace {

std::mutex& PresenterMutex() {
  static std::mutex m;
  return m;
}
PlatformAlert::Presenter& CurrentPresenter() {
  static PlatformAlert::Presenter presenter;
  return presenter;
}

}  // namespace

void PlatformAlert::Show(const std::string& title, const std::string& message) {
  Presenter presenter;
  {
    // Copy under the lock and call after releasing it: the mutex is not recursive, so a presenter
    // that calls Show or SetPresenter would otherwise deadlock.
    std::lock_guard lock(PresenterMutex());
    presenter = CurrentPresenter();
  }
  if (presenter) {
    presenter(title, message);
  } else {
    Debug::LogWarning("ALERT: " + title + ": " + message);
  }
}

void PlatformAlert::SetPresenter(Presenter presenter) {
  std::lock_guard lock(PresenterMutex());
  CurrentPresenter() = std::move(presenter);
}

}  // namespace tl
