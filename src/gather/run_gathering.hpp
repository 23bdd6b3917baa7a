// The gathering run: listings, the two tallies, the run report, the ledger.
#pragma once

#include "gather/counting_plan.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "platform/screen.hpp"
#include "store/statistics_files.hpp"
#include "store/types.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::gather {

inline constexpr int kDefaultLockWaitMs = 60000;

struct GatherContext {
  platform::FileSystem& fs;
  const platform::Clock& clock;
  platform::Screen& screen;
  ui::StatusWindow& window;
  const store::SysPathsRecord& paths;
  store::StatisticsFiles& files;
  // How long a run waits for another gathering run on the same board to end.
  int lock_wait_ms = kDefaultLockWaitMs;
  // Told when the run has waited about a second for that other run.
  platform::LockWaitNotice lock_waiting = {};
  // How the logs' lines are counted.
  CountingPlan counting = {};
};

// Runs the whole gathering run. A normal end (nothing to process, both toss
// logs counted before, a completed run) is Ok; a run that ends through an
// error gives that error, after the window shows its message.
[[nodiscard]] platform::Status RunGathering(GatherContext& context);

}  // namespace zorvikan::gather
