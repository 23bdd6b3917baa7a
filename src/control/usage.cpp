// The usage text. Sysops' scripts and habits know these lines: keep them as
// spelled, the "incicates" included.
#include "control/usage.hpp"

namespace zorvikan::control {

// Supplies the classic usage screen and the version line. UsageText joins a constant table into
// one string with a newline after each entry, and ShowUsage writes that string to the screen
// between two colour changes. Nothing is kept between calls.
std::string UsageText() {
  // One literal per printed line, however long.
  // clang-format off
  static constexpr const char* kLines[] = {
      "",
      " This utility must be run with one of two sets of parameters.",
      " The first parameter is used to gather information. To generate ",
      " a comprehensive report, use the following parameter:",
      "",
      "              /R?X$$ NETWORKID=YY",
      "",
      "    where /R indicates that you want to generate a report,",
      "",
      "    where ? incicates the type of report you want: N for Node, or",
      "                                                   E for Echoarea.",
      "",
      "    where X indicates the frequency of report: use D for Daily,",
      "                                                   W for Weekly and",
      "                                                   M for Monthly.",
      "",
      "    and where $$ indicates the period of time.",
      "",
      "    e.g. to generate a Node report for the last 30 days, the commandline",
      "    would be:    ZORVIKAN /RND30 NETWORKID=4",
      "    or:          ZORVIKAN /RNW4 NETWORKID=4",
      "    or:          ZORVIKAN /RNM1 NETWORKID=4",
      "",
      "    It's up to you.",
      "",
  };
  // clang-format on
  std::string text;
  for (const char* line : kLines) {
    text += line;
    text += '\n';
  }
  return text;
}

void ShowUsage(platform::Screen& screen) {
  // The colour is set before the text and changed again after it, so that later output doesn't go
  // on in the colours of the usage screen.
  screen.SetColour(15, 0);
  screen.Write(UsageText());
  screen.SetColour(7, 0);
}

std::string VersionLine() {
  // The first piece has to be a std::string, because + can't join two plain literals.
  return std::string("zorvikan ") + ZORVIKAN_VERSION +
         " - message traffic statistics for VBBS/VFIDO boards\n";
}

}  // namespace zorvikan::control
