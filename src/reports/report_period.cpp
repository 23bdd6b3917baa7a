// The report window of days.
#include "reports/report_period.hpp"

#include <charconv>

#include "store/day_number.hpp"

namespace zorvikan::reports {
namespace {

// Turns the command tail and the current time into the window of days a report covers.
// ComputeReportPeriod ties the steps together: the count is read from the tail, the frequency
// turns it into a length in days, and that length is taken off today for both the first day and
// the start date. The functions share no state, and malformed input falls back to 0 or an empty
// identifier rather than an error.
constexpr std::string_view kNetworkKey = "NETWORKID=";
// Character 10 of the tail (0-based 9): where the identifier is read when the
// tail names no network.
constexpr size_t kDefaultNetworkStart = 9;
constexpr double kDaysPerCountedMonth = 30;
constexpr double kDaysOfTwelveMonths = 365;

// `month` must be 1 to 12, as it indexes the table unchecked.
int DaysOfMonth(int month) {
  return MonthLengths[static_cast<size_t>(month - 1)].days;
}

}  // namespace

double ReadBasicNumber(std::string_view text) {
  // The sign is kept apart because std::from_chars accepts no leading plus. "- 1 2.5x" collects
  // "12.5" and gives -12.5.
  std::string number;  // digits and point, without the sign
  bool negative = false;
  bool sign_allowed = true;
  bool point = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (sign_allowed && (c == '-' || c == '+')) {
      negative = c == '-';
      sign_allowed = false;
      continue;
    }
    sign_allowed = false;
    if (c >= '0' && c <= '9') {
      number.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      number.push_back(c);
    } else {
      break;
    }
  }
  // A lone point, or nothing, leaves the value at 0.
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return negative ? -value : value;
}

double PeriodCount(std::string_view command_tail) {
  // The size test keeps substr from throwing on a tail shorter than its start position.
  std::string_view text =
      command_tail.size() > 4 ? command_tail.substr(4, 3) : std::string_view{};
  const size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view{}
                                       : text.substr(0, end + 1);
  return ReadBasicNumber(text);
}

double MonthlyPeriodDays(double count, const platform::LocalDateTime& now) {
  if (count == 12) return kDaysOfTwelveMonths;
  const int start_month = platform::FromDateSerial(platform::DateSerial(now) -
                                                   count * kDaysPerCountedMonth)
                              .month;
  // Across a new year the difference is negative: in mid-January a count of 2 starts in November,
  // 1 - 11 + 12 = 2, and the sum is 30 + 31 = 61 days.
  int diff = now.month - start_month;
  if (diff < 0) diff += 12;
  double days = DaysOfMonth(start_month);
  for (int step = 1; step < diff; ++step) {
    days += DaysOfMonth((start_month - 1 + step) % 12 + 1);
  }
  return days;
}

double PeriodDaysFor(Frequency frequency, double count,
                     const platform::LocalDateTime& now) {
  switch (frequency) {
    case Frequency::Daily:
      return count;
    case Frequency::Weekly:
      return count * 7;
    case Frequency::Monthly:
      return MonthlyPeriodDays(count, now);
  }
  // Reached only by a value that is none of the enumerators.
  return count;
}

std::string RequestedNetworkId(std::string_view command_tail) {
  const size_t key = command_tail.find(kNetworkKey);
  const size_t start = key == std::string_view::npos ? kDefaultNetworkStart
                                                     : key + kNetworkKey.size();
  if (start >= command_tail.size()) return {};
  // Only leading spaces go: " 4" gives "4", while "4 " keeps its space.
  std::string_view id = command_tail.substr(start, 2);
  const size_t first = id.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string{}
                                         : std::string(id.substr(first));
}

ReportPeriod ComputeReportPeriod(std::string_view command_tail,
                                 Frequency frequency,
                                 const platform::LocalDateTime& now) {
  ReportPeriod period;
  // Set first, since both FirstDay and StartDate subtract it.
  period.PeriodDays = PeriodDaysFor(frequency, PeriodCount(command_tail), now);
  period.FirstDay = store::DayNumber(now) - period.PeriodDays;
  period.NetworkId = RequestedNetworkId(command_tail);
  period.StartDate = platform::FormatDate(
      platform::FromDateSerial(platform::DateSerial(now) - period.PeriodDays));
  return period;
}

}  // namespace zorvikan::reports
