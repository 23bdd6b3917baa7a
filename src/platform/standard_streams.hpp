// What the report and export commands ask of standard output and standard
// error: whether they are terminals, and how wide standard output's is.
#pragma once

namespace zorvikan::platform {

// Standard error is a terminal that can take a redrawn line.
bool StandardErrorIsTerminal();
// The columns of the terminal on standard output; 0 when it is none.
int StandardOutputColumns();

}  // namespace zorvikan::platform
