/*
 * Maps each turn phase to fixed lower-case text; a value outside the enumerators gives "unknown"
 * rather than failing.
 */
#include "core/Phase.h"

namespace core {

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Roll:
      return "roll";
    case Phase::Choose:
      return "choose";
    case Phase::Finish:
      return "finish";
    case Phase::HandOver:
      return "hand-over";
    case Phase::Over:
      return "over";
  }
  return "unknown";
}

}  // namespace core
