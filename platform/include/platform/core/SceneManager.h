#pragma once
// Scenes are registered by name with a builder that creates their objects in code.
#include <functional>
#include <string>
#include <string_view>

namespace tl {

struct Scene {
  std::string name;
  bool isLoaded = false;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;

  static void RegisterScene(std::string name, Builder builder);
  static bool HasScene(std::string_view name);
  // Inside a frame the load is applied at the end of that frame (after the destructions);
  // outside a frame (start-up, tests) at once. Loading destroys every object not marked with
  // DontDestroyOnLoad, then runs the builder. An unknown name logs an error and changes
  // nothing.
  static void LoadScene(std::string name);
  static Scene GetActiveScene();
  // Loads requested and not yet applied.
  static bool IsLoadPending();
};

}  // namespace tl
