// Handing a long report to the screen in pieces: a report over millions of
// names would otherwise hold all its text at once.
#pragma once

#include "platform/screen.hpp"
#include "reports/table_printer.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {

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
