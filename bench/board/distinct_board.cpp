// Writing the boards of distinct names.
#include "board/distinct_board.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "board/board_writer.hpp"

namespace zorvikan::bench {
namespace {

using platform::Status;

// Writes three boards that share one frame and differ in which part carries the load: the toss
// log, the packet log or the statistics files. WriteDistinctBoards must write each frame first,
// because WriteBoardFrame deletes the board's directory; the loaded files then replace or join
// those of the frame. Names are made from the line number modulo `names`, so they repeat in turn
// while the number of lines stays the same. The first failing step ends the work and its status
// goes back to the caller.
constexpr char kArea[] = "BENCH_DISTINCT";

Status WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return platform::ErrorFromErrno(path, errno, "writing");
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved now because fclose may change errno.
  const int error = errno;
  // fclose stands first in the test so that the file is closed after a short write too. Buffered
  // bytes may fail only at the close, which is why its result counts as a write error.
  if (std::fclose(file) != 0 || !written)
    return platform::ErrorFromErrno(path, written ? errno : error, "writing");
  return Status::Ok();
}

// A node address of its own for each number: 2:5000/0.0, 2:5000/0.1, ...
std::string NodeName(uint64_t n) {
  char text[40];
  // Ten last numbers times a thousand middle ones use up 10000 values before the first number
  // rises, so no two addresses are alike: 12345 gives 2:5001/234.5.
  std::snprintf(text, sizeof text, "2:%llu/%llu.%llu",
                static_cast<unsigned long long>(5000 + n / 10000),
                static_cast<unsigned long long>(n / 10 % 1000),
                static_cast<unsigned long long>(n % 10));
  return text;
}

std::string AreaName(uint64_t n) {
  char text[40];
  // Seven digits keep the names equally long up to 9999999; larger numbers only grow longer and
  // stay distinct.
  std::snprintf(text, sizeof text, "BENCH.AREA.%07llu",
                static_cast<unsigned long long>(n));
  return text;
}

std::string TossLine(std::string_view node) {
  // The text before the brace is 23 characters long, which puts "{" in column 24, where
  // TossKind::Message has it.
  return "+ 24 Dec 22:55:01 Toss " + std::string("{") + kArea + "} " +
         std::string(node) + " 1 msg\r\n";
}

std::string PacketLine(std::string_view destination) {
  // Four spaces put "{" in column 5, as in PacketKind::Message.
  return std::string("    {") + kArea + "} packed > " +
         std::string(destination) + "\r\n";
}

// syspaths.cfg, the network configuration, an empty ledger and the four
// logs, empty.
Status WriteBoardFrame(const std::string& board) {
  std::error_code error;
  // Everything already under `board` is deleted, so the caller must name a directory it can lose.
  std::filesystem::remove_all(board, error);
  std::filesystem::create_directories(board + "/DATA", error);
  if (!error) std::filesystem::create_directories(board + "/AREAS", error);
  if (error) return platform::ErrorFromErrno(board, error.value(), "creating");
  std::string paths;
  // Nine fields of 40 bytes, 360 in all. Position gives a field its meaning, with DATA third and
  // AREAS eighth, so the order must stay.
  for (const char* field :
       {"C:\\VBBS", "C:\\VBBS\\TEXT", "DATA", "C:\\VBBS\\MENUS",
        "C:\\VBBS\\DOORS", "C:\\VBBS\\FILES", "C:\\VBBS\\MAIL", "AREAS",
        "C:\\VFIDO"}) {
    PutText(paths, field, 40);
  }
  // The 8-byte head and the 84-byte area text make 92 bytes.
  std::string net_config = "NET01000";
  PutText(net_config, kArea, 84);
  const std::pair<std::string, std::string> files[] = {
      {"syspaths.cfg", paths},
      {"DATA/dbnetcfg.1", net_config},
      {"DATA/networks.lst", "2 4 the benchmark's network\r\n"},
      {"DATA/seen.dat", ""},
      {std::string("AREAS/") + kArea + ".NET", "2=BENCH\r\n"},
      {"VFIDO1.TOS", TossLine("1:1/1")},
      {"VFIDO0.TOS", ""},
      {"VFIDO0.pac", PacketLine("1:1/1")},
      {"VFIDO1.pac", ""},
  };
  for (const auto& [name, bytes] : files) {
    if (Status s = WriteFile(board + "/" + name, bytes); !s) return s;
  }
  return Status::Ok();
}

// `line` turns a node name into a whole log line with its line end. `names` must not be 0 when
// there are lines to write, as it is the divisor.
template <typename Line>
Status WriteLog(const std::string& path, uint64_t names, uint64_t lines,
                Line line) {
  std::string bytes;
  for (uint64_t i = 0; i < lines; ++i) bytes += line(NodeName(i % names));
  return WriteFile(path, bytes);
}

Status WriteStatistics(const std::string& data, uint64_t names,
                       uint64_t lines) {
  std::string sources;
  std::string echoes;
  std::string destinations;
  for (uint64_t i = 0; i < lines; ++i) {
    const uint64_t n = i % names;
    // The count depends on the name alone and runs from 1 to 40: name 39 has 40 and name 40 has 1
    // again.
    const int count = static_cast<int>(1 + n % 40);
    // The order and widths of these fields are the record layout: 2 + 2 + 20 + 2 bytes make 26
    // here, and 2 + 40 + 2 + 2 make 46 in the other two files.
    PutInt16(sources, kDistinctDay);
    PutInt16(sources, count);
    PutText(sources, NodeName(n), 20);
    PutText(sources, "2", 2);
    PutInt16(echoes, kDistinctDay);
    PutText(echoes, AreaName(n), 40);
    PutInt16(echoes, count);
    PutText(echoes, "2", 2);
    PutInt16(destinations, kDistinctDay);
    PutText(destinations, NodeName(n), 40);
    PutInt16(destinations, count);
    PutText(destinations, "2", 2);
  }
  if (Status s = WriteFile(data + "/vtraf1.dat", sources); !s) return s;
  if (Status s = WriteFile(data + "/vtraf2.dat", echoes); !s) return s;
  return WriteFile(data + "/vtraf3.dat", destinations);
}

}  // namespace

Status WriteDistinctBoards(const std::string& directory, uint64_t names,
                           uint64_t lines) {
  const std::string toss = directory + "/toss";
  const std::string packet = directory + "/packet";
  const std::string stats = directory + "/stats";
  for (const std::string& board : {toss, packet, stats}) {
    if (Status s = WriteBoardFrame(board); !s) return s;
  }
  if (Status s = WriteLog(toss + "/VFIDO1.TOS", names, lines, TossLine); !s)
    return s;
  if (Status s = WriteLog(packet + "/VFIDO0.pac", names, lines, PacketLine); !s)
    return s;
  return WriteStatistics(stats + "/DATA", names, lines);
}

}  // namespace zorvikan::bench
