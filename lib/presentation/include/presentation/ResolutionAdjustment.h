#pragma once
// Lowers the drawing resolution of slow machines step by step over runs and remembers the
// reached scale in the settings save file ("SavedRate"), so the next run starts at it.
//
// While the scene runs, the component measures the frame time (after the start-up splash and
// offsetTime seconds, measurementFrameCount frames); if the median frame rate is strictly below
// 50, leaving the scene (destroying the component) lowers the resolution by 0.8 and multiplies
// the saved scale by 0.8. The resolution never goes below half the native width and height,
// which the first instance of the process keeps in the in-memory cache. The saved scale is
// applied once per process, and a scene that saves a lowered scale counts as having applied it
// (the lowered resolution is already in force), so the scale is never applied twice. An isLoadOnly instance never measures and applies the saved scale
// only when destroyed.
//
// A saved scale that is not a number, zero or negative is ignored (a warning; 1 is the base of
// the next save), and one above 1 counts as 1: the resolution never rises above the native one.
#include <optional>
#include <string>

#include "platform/core/MonoBehaviour.h"

namespace tl {

class ResolutionAdjustment : public MonoBehaviour {
 public:
  bool isLoadOnly = false;
  float offsetTime = 2.0f;          // 1 … 10 seconds
  int measurementFrameCount = 90;   // 30 … 120
  static inline const std::string SavedRateTag = "SavedRate";
  static inline const std::string DefaultScreenHalfHeightTag = "DefaultScreenHalfHeight";
  static inline const std::string DefaultScreenHalfWidthTag = "DefaultScreenHalfWidth";
  static inline bool isLoadedRate = false;
  bool downResolution = false;

  void Start() override;
  void OnDestroy() override;

  // The saved scale as it will be used: none when absent or unusable, at most 1.
  static std::optional<float> SavedRate();

 private:
  Task Measure();
  static void LoadRate();
  static void ChangeResolution(float rate);
};

}  // namespace tl
