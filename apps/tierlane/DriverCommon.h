#pragma once
// What the headless driver and the window driver share: answers, argument parsing and the
// start-up of the stage scene.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actors/Player.h"
#include "flow/GameMode.h"
#include "platform/math/Vector2.h"
#include "platform/storage/JsonUtility.h"
#include "platform/ui/Button.h"
#include "scene/MainScene.h"

namespace tl::driver {

inline Json Ok() { return Json{{"ok", true}}; }
inline Json Fail(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

// The whole text is a decimal integer / a finite number.
bool ParseInt(const std::string& s, long long& out);
bool ParseNumber(const std::string& s, double& out);
// The OS level for --host-sdk: a whole number from 1 to 99; throws std::invalid_argument.
int ParseHostSdk(const std::string& s);
// The insets of --safe-area LEFT,TOP,RIGHT,BOTTOM (pixels, 0 or more); throws
// std::invalid_argument for any other form.
std::array<float, 4> ParseSafeArea(const std::string& s);
// Sets the simulated notch on the screen; throws std::invalid_argument when the insets do not
// fit the screen (nothing is changed then).
void ApplySafeArea(const std::optional<std::array<float, 4>>& insets);
// What the player sees of the presentation, for `state`: the fade's opacity ("fade"), the render
// scale, the safe area (x, y, width, height in pixels from the bottom-left), the back key's
// stack depth and whether the quit question is on screen.
Json PresentationState();
// The blank-separated words of a command line.
std::vector<std::string> Split(std::string_view line);

// Applies the data directory and seed and reads the scene data file (the shipped one when
// `sceneFile` is empty); throws SceneDataError for a bad file, before anything is opened.
MainSceneOptions PrepareMainScene(const std::string& dataDir, std::optional<int> seed,
                                  const std::string& sceneFile, std::optional<GameMode> mode);
// Creates the persistent start-up object and loads "Main"; throws the scene's build error.
void LoadMainScene(MainSceneOptions scene);

// The screen points of a drag of `fighter` onto cell `to`, as a player aims them: the press
// where the pointer hits the fighter itself (not one standing before it), the release where it
// hits the fighter in `to` while the dragged one is lifted, or for a free cell its ground where
// no fighter of the same tier would take the drop. The collider's centre and the cell's ground
// point come first, then points over the fighter's outline on screen. With `to` < 0 only the
// press point is looked for. Returns "" or, when no such point exists (the fighter hidden
// behind another, say), what is in the way; then nothing should be pressed.
std::string DragPoints(const Ref<Player>& fighter, int to, Vector2& start, Vector2& end);

// The screen point of `grab X Y` (pixels from the bottom-left, inside the screen); returns ""
// or what is wrong with the arguments.
std::string ParseScreenPoint(const std::vector<std::string>& args, Vector2& point);
// The cell of the fighter held now (-1 when none is): what a press took.
int HeldCell();

// A 32-bit float as the double that prints as its shortest decimal form (0 when not finite),
// so answers show 0.1 rather than 0.10000000149011612.
double Shortest(float f);

// The "How to play" pages: {"open": bool, "page": n}, page -1 while closed.
Json HelpState();
// The button a `help` command presses: "open" (the "?" button), "next", "prev" or "close";
// null when the word is unknown or the scene has no such button.
Ref<Button> HelpButton(const std::string& word);
// Frames a page slide of the pages may take at `fps` frames per second.
int HelpSlideFrames(double fps);

}  // namespace tl::driver
