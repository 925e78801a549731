#pragma once
// The tables and the plot of `tierlane balance`: per mode, stage and strategy what the players
// met, as an aligned text table, CSV and an SVG plot, with a verdict per stage.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BalancePlay.h"
#include "flow/GameMode.h"

namespace tl::balance {

struct Row {
  int firstWin = 0;   // tries to the first win going on from the save (0: none within the tries)
  int wins = 0;       // of `runs` tries from the same save
  int runs = 0;
  int stuck = 0;      // runs that found no end
  int coinsIn = 0;    // on entering the stage
  int priceIn = 0;    // of the next fighter, on entering
  int coinsOut = 0;   // on leaving (after the win, or after the last try)
  int topTier = -1;   // the strongest fighter that ran in the last try of the stage
  double seconds = 0; // game seconds per run, over the tries from the same save
  // A worker stopped (or its job failed) twice on this stage's chain step or on some of its
  // tries: those figures are missing.
  bool chainFailed = false;
  bool triesFailed = false;
};

struct Report {
  std::string scene;
  std::vector<GameMode> modes;
  int from = 1, to = 1;  // stages
  int tries = 20;
  int cap = 3;
  std::map<std::tuple<GameMode, Strategy, int>, Row> rows;

  const Row* Find(GameMode m, Strategy s, int stage) const;
  // "too easy" (every strategy won at its first try), "wall" (none won within the tries),
  // "failed" (a strategy's first win is missing: its worker failed) or "fine".
  std::string Verdict(GameMode m, int stage) const;
};

const char* ModeName(GameMode m);  // "warrior", "gunner"

std::string TextTable(const Report& r);
std::string Csv(const Report& r);
std::string Svg(const Report& r);

}  // namespace tl::balance
