// A clock that stands still until a test moves it.
#pragma once

#include "platform/clock.hpp"

namespace zorvikan::testing {

class FakeClock final : public platform::Clock {
 public:
  explicit FakeClock(platform::LocalDateTime now = {1995, 3, 15, 10, 30, 0})
      : now_(now) {}
  platform::LocalDateTime Now() const override { return now_; }
  void Set(platform::LocalDateTime now) { now_ = now; }

 private:
  platform::LocalDateTime now_;
};

}  // namespace zorvikan::testing
