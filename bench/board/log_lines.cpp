// Formatting of the benchmark board's log lines.
#include "board/log_lines.hpp"

#include <array>
#include <cstdio>

namespace zorvikan::bench {
namespace {

// "mm-dd-yy hh:mm:ss", 17 characters: with " Toss " it fills columns 1 to
// 23, so that "{" stands in column 24.
std::string Stamp(uint64_t serial) {
  // Twelve lines share each second, and the clock starts again after 86400 seconds, or 1036800
  // lines. Serial 43200 gives second 3600, written 01:00:00.
  const uint64_t seconds = (serial / 12) % 86400;
  char text[24];
  std::snprintf(text, sizeof text, "06-14-24 %02u:%02u:%02u",
                static_cast<unsigned>(seconds / 3600),
                static_cast<unsigned>(seconds / 60 % 60),
                static_cast<unsigned>(seconds % 60));
  return text;
}

std::string MessageTail(uint64_t serial, Random& random) {
  // Takes one draw from `random`, so giving a kind of line a tail, or taking it away, shifts the
  // draws of the lines after it.
  char text[40];
  std::snprintf(text, sizeof text, " #%05u %u bytes",
                static_cast<unsigned>(serial % 100000),
                static_cast<unsigned>(200 + random.Below(6000)));
  return text;
}

}  // namespace

TossKind PickTossKind(Random& random) {
  // The limits are cumulative and must stay in rising order; a kind's share is the distance from
  // the limit before. A roll of 9635 passes 9630 and gives EmptyNode, whose share is 10 in 10000.
  const uint64_t roll = random.Below(10'000);
  if (roll < 9'600) return TossKind::Message;
  if (roll < 9'630) return TossKind::NodeEndsLine;
  if (roll < 9'640) return TossKind::EmptyNode;
  if (roll < 9'790) return TossKind::Excluded;
  if (roll < 9'800) return TossKind::EmptyArea;
  if (roll < 9'810) return TossKind::BraceAt23;
  if (roll < 9'820) return TossKind::BraceAt25;
  if (roll < 9'830) return TossKind::Unclosed;
  if (roll < 9'970) return TossKind::Session;
  return TossKind::Blank;
}

PacketKind PickPacketKind(Random& random) {
  // Cumulative limits again: 9600, 50, 200 and 150 in 10000.
  const uint64_t roll = random.Below(10'000);
  if (roll < 9'600) return PacketKind::Message;
  if (roll < 9'650) return PacketKind::PaddedDestination;
  if (roll < 9'850) return PacketKind::Excluded;
  return PacketKind::Session;
}

void AppendTossLine(std::string& out, TossKind kind, std::string_view area,
                    std::string_view node, uint64_t serial, Random& random) {
  static constexpr std::array<std::string_view, 3> kExcluded = {
      "ARCMAIL", "EMAIL", "NetMail"};
  const std::string stamp = Stamp(serial);
  const std::string a(area);
  const std::string n(node);
  switch (kind) {
    case TossKind::Message:
      out += stamp + " Toss {" + a + "} " + n + MessageTail(serial, random);
      break;
    case TossKind::NodeEndsLine:
      // Nothing follows the node, not even a space, so the line end is what closes it.
      out += stamp + " Toss {" + a + "} " + n;
      break;
    case TossKind::EmptyNode:
      out += stamp + " Toss {" + a + "}  from an unknown origin";
      break;
    case TossKind::Excluded:
      out += stamp + " Toss {" +
             std::string(kExcluded[random.Below(kExcluded.size())]) + "} " + n +
             MessageTail(serial, random);
      break;
    case TossKind::EmptyArea:
      out += stamp + " Toss {} " + n + MessageTail(serial, random);
      break;
    case TossKind::BraceAt23:
      // One letter less in the word moves the brace: 17 characters of stamp and 5 more leave it in
      // column 23.
      out += stamp + " Tos {" + a + "} " + n + MessageTail(serial, random);
      break;
    case TossKind::BraceAt25:
      // The second space pushes the brace to column 25.
      out += stamp + " Toss  {" + a + "} " + n + MessageTail(serial, random);
      break;
    case TossKind::Unclosed:
      out += stamp + " Toss {" + a + " " + n + MessageTail(serial, random);
      break;
    case TossKind::Session:
      // The sum stays within six digits, from 100000 to 999999; serial 900000 starts at 100000
      // again.
      out += stamp + " VFIDO tossing inbound packet " +
             std::to_string(100000 + serial % 900000) + ".pkt";
      break;
    case TossKind::Blank:
      break;
  }
  // Added for every kind, so Blank becomes a bare line end.
  out += "\r\n";
}

void AppendPacketLine(std::string& out, PacketKind kind, std::string_view area,
                      std::string_view destination, uint64_t serial,
                      Random& random) {
  // EMAILGATE is none of the excluded names itself but starts with EMAIL, so it exercises the
  // match on the start of an area.
  static constexpr std::array<std::string_view, 4> kExcluded = {
      "ARCMAIL", "EMAIL", "NETMAIL", "EMAILGATE"};
  char number[16];
  // The number keeps five digits by wrapping: serials 42 and 100042 both give #00042.
  std::snprintf(number, sizeof number, " #%05u",
                static_cast<unsigned>(serial % 100000));
  const std::string d(destination);
  switch (kind) {
    case PacketKind::Message:
      // "Exp " fills four columns, which puts the brace in column 5.
      out += "Exp {" + std::string(area) + "}" + number + " > " + d;
      break;
    case PacketKind::PaddedDestination:
      // One space more than usual before the destination and two after it, so a reader has to trim
      // both ends to get the plain name.
      out += "Exp {" + std::string(area) + "}" + number + " >  " + d + "  ";
      break;
    case PacketKind::Excluded:
      out += "Exp {" + std::string(kExcluded[random.Below(kExcluded.size())]) +
             "}" + number + " > " + d;
      break;
    case PacketKind::Session:
      out += "VFIDO packing outbound mail, session " +
             std::to_string(serial % 1000);
      break;
  }
  out += "\r\n";
}

}  // namespace zorvikan::bench
