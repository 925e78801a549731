/*
 * Turns a run phase into a fixed lowercase word; a value that matches no case gives "unknown".
 */
#include "flow/StagePhase.h"

namespace tl {

const char* StagePhaseName(StagePhase phase) {
  switch (phase) {
    case StagePhase::Preparing: return "preparing";
    case StagePhase::Running: return "running";
    case StagePhase::Won: return "won";
    case StagePhase::Result: return "result";
    case StagePhase::Lost: return "lost";
  }
  return "unknown";
}

}  // namespace tl
