// The boxed tally table that both period reports print, handed to the screen
// in pieces: a report over millions of names would otherwise hold all its
// text at once.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/screen.hpp"
#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {

// Called after each line the printer ends; it may take the text written so
// far.
using LineEnded = std::function<void(store::ColumnText& out)>;

// One row per entry whose count is not zero, in table order, then the end of
// the table with the total.
void PrintTallyTable(const TallyTable& table, const store::BoxedTable& layout,
                     store::ColumnText& out, const LineEnded& line_ended = {});

// Text piling up beyond this goes to the screen at the next line end.
inline constexpr size_t kSpillBytes = size_t{64} << 10;

// A LineEnded that writes the text so far to `screen` once it holds
// kSpillBytes or more. The screen sees the same bytes, in longer or shorter
// pieces, as from one write at the end.
inline LineEnded SpillTo(platform::Screen& screen) {
  return [&screen](store::ColumnText& out) {
    if (out.text().size() >= kSpillBytes) screen.Write(out.Take());
  };
}

}  // namespace zorvikan::reports
