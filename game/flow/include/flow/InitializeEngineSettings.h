#pragma once
// Start-up hooks run once per app start before the first scene loads.

namespace tl {

class InitializeEngineSettings {
 public:
  // Makes the persistent "DontDestroyObject" from its template (which carries the long-lived
  // managers), keeps it across scene loads, sets 60 frames a second and one pointer at a time.
  // Once per engine: later calls change nothing.
  static void Initialize();
};

// Nothing in the shipped app.
class InitializeEditorChecker {
 public:
  static void Initialize() {}
};

}  // namespace tl
