#pragma once
// A native-style alert box. Without a window the alert is written to the log as a warning
// ("ALERT: <title>: <message>"); a host that has its own way of showing it installs a presenter.
#include <functional>
#include <string>

namespace tl {

class PlatformAlert {
 public:
  using Presenter = std::function<void(const std::string& title, const std::string& message)>;

  static void Show(const std::string& title, const std::string& message);
  // Replaces the log presenter; pass {} to go back to the log.
  static void SetPresenter(Presenter presenter);
};

}  // namespace tl
