// The modern help text.
#include "control/help.hpp"

namespace zorvikan::control {

// Joins a fixed table of lines into the text that `zorvikan --help` prints. The table is static
// and constexpr, so no call rebuilds it, while each call returns a string of its own and shares no
// state with others. The column layout lives in the literals, whose spaces line up the
// descriptions; the formatter is switched off around them so that it can't rewrap them. The
// defaults and option words are written out by hand and repeat what subcommands.cpp declares (90
// days and 15 names for html, for instance), so a change to an option there has to be made here
// too.
std::string HelpText() {
  // One literal per printed line.
  // clang-format off
  static constexpr const char* kLines[] = {
      "Usage:",
      "  zorvikan                                 gathering run: count the tosser's new logs",
      "  zorvikan /R<code><count> NETWORKID=<id>  classic report (/RED7, /REW4, /REM1,",
      "                                           /RND30, /RNW2, /RNM12; see zorvikan /?)",
      "  zorvikan report areas|sources|destinations [OPTIONS]",
      "                                           sums per echo area, source or destination",
      "  zorvikan export [--format=csv|jsonl|sqlite] [--output=FILE] [range options]",
      "                                           every record, for spreadsheets and databases",
      "  zorvikan html --output=DIR [range options] [--network=ID] [--top=N]",
      "                                           a traffic dashboard: DIR/index.html",
      "  zorvikan /?                              the classic usage screen",
      "  zorvikan --help | -h                     this text",
      "  zorvikan --version                       the version",
      "",
      "Range options (default: report 30 days, html 90 days, export every record):",
      "  --days=N                 the last N days, today included",
      "  --weeks=N                the last N x 7 days",
      "  --months=N               N calendar months back, the current month included",
      "  --since=YYYY-MM-DD       from that day on; with --until=YYYY-MM-DD up to that day",
      "",
      "Report options:",
      "  --network=ID             only this network; repeatable (default: every network)",
      "  --sort=count|name|first  largest first (the default), by name, or first appearance",
      "  --top=N                  the first N rows and one \"others\" row for the rest",
      "  --by=day|week|month      a trend table with the change against the period before",
      "  --format=table|csv|tsv|json",
      "  --charset=utf8|ascii|cp437",
      "                           lines and names (the names in the files are code page 437)",
      "",
      "Export options:",
      "  --format=csv|jsonl|sqlite  csv by default; sqlite needs --output",
      "  --output=FILE              written whole and renamed into place (default: stdout)",
      "",
      "Html options:",
      "  --output=DIR             the page's directory, replaced whole in one rename; new,",
      "                           empty, or one that zorvikan html wrote (holding only",
      "                           index.html)",
      "  --network=ID             only this network; repeatable (default: every network)",
      "  --top=N                  the busiest N names of each kind (default 15)",
      "",
      "Environment:",
      "  ZORVIKAN_CHARSET=utf8|ascii|cp437",
      "                 the charset of the screen output, the classic reports' included;",
      "                 unset: utf8 on a UTF-8 locale, else ascii. ZORVIKAN.rpt is always",
      "                 code page 437.",
      "  ZORVIKAN_DRIVE_<X>=DIR",
      "                 the host directory of DOS drive X: in syspaths.cfg",
      "  NO_COLOR       no colours on the screen",
      "  TERM=dumb      no status window: plain lines, as into a file",
      "",
      "Run from the board's main directory (where syspaths.cfg lies). Reports,",
      "exports and html pages change no file of the board. Exit status: 0 done,",
      "1 a file could not be read or written, 2 a usage error.",
      "",
      "zorvikan report --help, zorvikan export --help and zorvikan html --help explain",
      "their options; the manual is zorvikan(1): man zorvikan.",
  };
  // clang-format on
  std::string text;
  // The array takes its size from its initialiser, so adding or removing a line needs no count
  // changed here. Each entry gets its newline in this loop, the last one included, which is why
  // the literals carry none: one ending in a newline would print an extra blank line. An empty
  // literal is how a blank line is made, so the entries "" and "Report options:" come out as
  // "\nReport options:\n".
  for (const char* line : kLines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace zorvikan::control
