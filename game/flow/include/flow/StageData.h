#pragma once
#include <string>
#include <vector>

namespace tl {

// The enemy layout of one stage: one text per enemy row, nearest row first, each a
// comma-separated list of enemy levels (one per lane, counted from 1).
struct StageData {
  std::string stageName;  // a label for the designers; the game does not read it
  std::vector<std::string> LvInRowData;
};

}  // namespace tl
