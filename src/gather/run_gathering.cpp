// The gathering run (not written yet).
#include "gather/run_gathering.hpp"

namespace zorvikan::gather {

platform::Status RunGathering(GatherContext&) {
  return platform::MakeError(platform::kPathFileAccessError, "", "gathering runs are not available yet");
}

}  // namespace zorvikan::gather
