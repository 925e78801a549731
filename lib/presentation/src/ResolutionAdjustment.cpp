/*
 * Lowers the render resolution if frames take too long, and saves the scale for later. Start
 * records half the screen size as a floor, applies the saved scale and may start Measure, which
 * only sets a flag; the resolution is lowered and saved in OnDestroy, so the picture does not
 * change size in mid-scene. With isLoadOnly nothing is measured, and the saved scale is applied on
 * destruction instead.
 */
#include "presentation/ResolutionAdjustment.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "persistence/LocalCacheManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"

namespace tl {

// A scale that is absent, unreadable, not finite or not positive gives no value, and one above 1
// is cut to 1.
std::optional<float> ResolutionAdjustment::SavedRate() {
  if (!PomeloStorageManager::Exists(PomeloStorageFilename::Settings_Data, SavedRateTag))
    return std::nullopt;
  float r = 0.0f;
  try {
    r = PomeloStorageManager::Load<float>(PomeloStorageFilename::Settings_Data, SavedRateTag);
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("ResolutionAdjustment: ignoring the saved render scale: ") +
                      e.what());
    return std::nullopt;
  }
  if (!std::isfinite(r) || r <= 0.0f) {
    Debug::LogWarning("ResolutionAdjustment: ignoring the saved render scale " + std::to_string(r));
    return std::nullopt;
  }
  return std::min(r, 1.0f);
}

void ResolutionAdjustment::Start() {
  // Written only if absent. Later starts may see an already reduced screen, and halving that would
  // lower the floor each time.
  if (!LocalCacheManager::Exists(DefaultScreenHalfHeightTag)) {
    LocalCacheManager::Save(DefaultScreenHalfHeightTag, Screen::height() >> 1);
    LocalCacheManager::Save(DefaultScreenHalfWidthTag, Screen::width() >> 1);
  }
  if (isLoadOnly) return;
  LoadRate();
  // At or below the stored half height there is no room left to go down, so measuring would be
  // pointless.
  if (LocalCacheManager::Load<int>(DefaultScreenHalfHeightTag) < Screen::height())
    StartCoroutine(Measure());
}

void ResolutionAdjustment::LoadRate() {
  if (isLoadedRate) return;
  if (std::optional<float> r = SavedRate()) {
    ChangeResolution(*r);
    isLoadedRate = true;
  }
}

void ResolutionAdjustment::ChangeResolution(float rate) {
  // Works from the current size, so calls add up: a height of 1920 at 0.8 becomes 1536, and a
  // second call makes it 1228. The stored halves, here 960, stop the descent.
  int w = static_cast<int>(static_cast<float>(Screen::width()) * rate);
  int h = static_cast<int>(static_cast<float>(Screen::height()) * rate);
  w = std::max(w, LocalCacheManager::Load<int>(DefaultScreenHalfWidthTag, 1));
  h = std::max(h, LocalCacheManager::Load<int>(DefaultScreenHalfHeightTag, 1));
  Screen::SetResolution(std::max(w, 1), std::max(h, 1), false);
}

Task ResolutionAdjustment::Measure() {
  while (Application::isShowingSplashScreen()) co_await WaitForNextFrame();
  // The splash screen and this delay keep start-up frames out of the samples.
  co_await WaitForSeconds(offsetTime);
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(std::max(measurementFrameCount, 0)));
  for (int i = 0; i < measurementFrameCount; ++i) {
    samples.push_back(Time::deltaTime());
    co_await WaitForNextFrame();
  }
  if (samples.empty()) co_return;
  std::sort(samples.begin(), samples.end());
  // The median ignores a few single long frames. At 0.025 seconds it means 40 frames per second,
  // which is below 50 and sets the flag.
  const float median = samples[samples.size() / 2];
  if (1.0f / median < 50.0f) downResolution = true;
}

void ResolutionAdjustment::OnDestroy() {
  if (isLoadOnly) {
    LoadRate();
    return;
  }
  if (!downResolution) return;
  ChangeResolution(0.8f);
  const float base = SavedRate().value_or(1.0f);
  // The new factor builds on the saved one, as the current resolution does: a saved 0.8 becomes
  // 0.64.
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, SavedRateTag, base * 0.8f);
  // The lowered resolution is in force now: a later scene of this process must not apply the
  // saved scale on top of it again.
  isLoadedRate = true;
}

}  // namespace tl
