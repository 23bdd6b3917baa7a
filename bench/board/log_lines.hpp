// The lines of the tosser's logs as the benchmark board writes them: ordinary
// message lines and the few kinds of line that a run passes over or counts in
// an unusual way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/random.hpp"

namespace zorvikan::bench {

enum class TossKind {
  Message,       // "{" in column 24, area, "} ", node, " ..."
  NodeEndsLine,  // the node ends the line: the last node stays in force
  EmptyNode,     // two spaces after "}": the empty node
  Excluded,      // ARCMAIL, EMAIL or NetMail: not counted, node taken
  EmptyArea,     // "{}"
  BraceAt23,     // "{" a column early
  BraceAt25,     // "{" a column late
  Unclosed,      // no "}" after the "{"
  Session,       // the tosser's own lines
  Blank,
};

enum class PacketKind {
  Message,            // "{" in column 5, area, "} ... > ", destination
  PaddedDestination,  // spaces around the destination
  Excluded,           // an area that starts with ARCMAIL, EMAIL or NETMAIL
  Session,
};

// Draws the kind of the next line: a few per cent are not plain messages.
TossKind PickTossKind(Random& random);
PacketKind PickPacketKind(Random& random);

// Appends one line with its CR LF. `serial` numbers the line within its log
// and sets its time stamp.
void AppendTossLine(std::string& out, TossKind kind, std::string_view area,
                    std::string_view node, uint64_t serial, Random& random);
void AppendPacketLine(std::string& out, PacketKind kind, std::string_view area,
                      std::string_view destination, uint64_t serial,
                      Random& random);

}  // namespace zorvikan::bench
