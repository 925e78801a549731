#pragma once
// The playing side of `tierlane balance`: a worker process that plays stages headless through
// the pointer and the buttons, as the autoplay does, with one of a few player strategies.
//
// A worker reads jobs from standard input, one line of JSON each, and answers each with one line
// on standard output. Every job starts from a save given in the job (or a new player), in the
// worker's own data directory, so its result depends only on the job and its seed.
//
//   {"kind":"chain","mode":"warrior","strategy":"greedy","cap":3,"stage":4,"save":{...},
//    "tries":20,"seed":7}
//     plays the stage the way a player goes on: tries until a win (at most "tries" runs, coins
//     of lost runs kept), then the next button. Answer: the tries to the first win (0: none),
//     coins and price on entry, coins on leaving, the strongest tier that ran, seconds per run
//     and the save on leaving (the next stage's entry; after no win, the stage is skipped with
//     what the player then holds).
//   {"kind":"tries", ... "from":0,"to":5}
//     plays tries from..to-1, each from the same save with its own seed. Answer: wins, runs,
//     the sum of the game seconds, runs that found no end.
#include <optional>
#include <string>
#include <string_view>

namespace tl::balance {

enum class Strategy {
  Greedy,  // the autoplay: buys while it can pay, merges every pair of equal tiers
  Saver,   // buys only when the new fighter can merge at once, keeps the coins otherwise
  Capped,  // buys like the greedy player but never merges above a tier (the cap)
};

inline constexpr Strategy kStrategies[] = {Strategy::Greedy, Strategy::Saver, Strategy::Capped};

const char* StrategyName(Strategy s);  // "greedy", "saver", "capped"
std::optional<Strategy> ParseStrategy(std::string_view name);

// The worker: `tierlane balance-worker --scene FILE --data-dir DIR` (argv[0] is the command).
int WorkerMain(int argc, char** argv);

}  // namespace tl::balance
