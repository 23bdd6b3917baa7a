// The date serial and its texts.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

namespace zorvikan::platform {
namespace {

// Checks the day number DateSerial makes of a date and time, the way back, and the two texts. Days
// count from 30 December 1899 and the time is the fraction: noon on 15 March 1995 is 34700 + 73 +
// 0.5.
TEST(DateSerialTest, CountsDaysSinceTheEndOf1899) {
  EXPECT_DOUBLE_EQ(DateSerial({1899, 12, 30, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(DateSerial({1995, 1, 1, 0, 0, 0}), 34700.0);
  EXPECT_DOUBLE_EQ(DateSerial({1995, 3, 15, 12, 0, 0}), 34773.5);
  EXPECT_DOUBLE_EQ(DateSerial({1982, 2, 18, 0, 0, 0}), 30000.0);
  EXPECT_DOUBLE_EQ(DateSerial({2000, 1, 1, 0, 0, 0}), 36526.0);
}

// A second is 1/86400 of a day, which a double cannot hold exactly, so the way back has to round.
TEST(DateSerialTest, RoundTripsToTheSecond) {
  const LocalDateTime cases[] = {{1995, 3, 15, 10, 30, 0},
                                 {2000, 2, 29, 23, 59, 59},
                                 {2071, 11, 5, 0, 0, 1}};
  for (const LocalDateTime& when : cases) {
    EXPECT_EQ(FromDateSerial(DateSerial(when)), when);
  }
  EXPECT_EQ(FromDateSerial(DateSerial({1995, 3, 15, 10, 30, 0}) - 1.5),
            (LocalDateTime{1995, 3, 13, 22, 30, 0}));
}

TEST(DateTextTest, WritesMonthDayYearAndTwentyFourHourTime) {
  EXPECT_EQ(FormatDate({1995, 3, 8, 0, 0, 0}), "03-08-1995");
  EXPECT_EQ(FormatTime({1995, 3, 8, 21, 5, 7}), "21:05:07");
}

}  // namespace
}  // namespace zorvikan::platform
