#pragma once

namespace tl {

// Where the stage stands between scene start and the next load.
enum class StagePhase {
  Preparing,  // merge phase, start panel shown
  Running,    // the run is under way
  Won,        // won, waiting for the result panel
  Result,     // the result panel is shown
  Lost,       // lost, waiting for the restart
};

const char* StagePhaseName(StagePhase phase);  // "preparing", "running", "won", "result", "lost"

}  // namespace tl
