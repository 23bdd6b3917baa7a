// Makes statistics files for the report and export benchmarks: RECORDS
// records in each of vtraf1.dat, vtraf2.dat and vtraf3.dat below DIR/DATA,
// over the two years before 15 March 2024, in four networks, from a fixed
// set of names (the same for any number of records), and DIR/expected.txt
// with the records and the sum of the counts of each file.
//
//   zorvikan_make_statistics DIR RECORDS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/day_range.hpp"
#include "store/record_codec.hpp"
#include "store/types.hpp"

namespace {

using namespace zorvikan;

constexpr int kAreas = 2000;
constexpr int kSources = 20000;
constexpr int kDestinations = 5000;
constexpr const char* kNetworks[] = {"1", "2", "12", " 4"};

// A small, fixed generator: the same files on every machine.
struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int Below(int n) {
    return static_cast<int>(Next() % static_cast<uint64_t>(n));
  }
};

std::string AreaName(int n) {
  static const char* kStems[] = {"FIDO_", "LINUX_", "AMIGA_", "DOS_",
                                 "C_ECHO_"};
  return kStems[n % 5] + std::to_string(n);
}

std::string NodeName(int n, int zone) {
  return std::to_string(zone) + ":" + std::to_string(100 + n / 100) + "/" +
         std::to_string(n % 100 + 1);
}

template <typename Record>
int64_t Write(const std::filesystem::path& path, uint64_t records, int names,
              int zone, uint64_t seed) {
  using Layout = store::RecordLayout<Record>;
  const int64_t last = reports::DayNumberOf({2024, 3, 15});
  Random random{seed};
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block;
  int64_t sum = 0;
  for (uint64_t r = 0; r < records; ++r) {
    Record record;
    // Records are appended run by run, so the days only grow.
    record.Day = static_cast<int16_t>(last - 730 +
                                      static_cast<int64_t>(r * 731 / records));
    record.Count = static_cast<int16_t>(1 + random.Below(60));
    sum += record.Count;
    const int n = random.Below(names);
    const std::string name = zone == 0 ? AreaName(n) : NodeName(n, zone);
    if constexpr (requires { record.Area; }) {
      store::SetField(record.Area, name);
    } else {
      store::SetField(record.Node, name);
    }
    store::SetField(record.NetworkId, kNetworks[n % 4]);
    const size_t at = block.size();
    block.resize(at + Layout::kLength);
    Layout::Encode(record, block.data() + at);
    if (block.size() >= (1 << 22)) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zorvikan_make_statistics DIR RECORDS\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const uint64_t records = std::strtoull(argv[2], nullptr, 10);
  std::filesystem::create_directories(dir / "DATA");
  std::string record(360, ' ');
  record.replace(80, 4, "DATA");
  std::ofstream(dir / "syspaths.cfg", std::ios::binary) << record;
  std::ofstream(dir / "DATA" / "networks.lst", std::ios::binary)
      << "1 4 FidoNet 1:1/1\r\n2 4 AmigaNet 39:1/1\r\n12 4 LinuxNet 12:1/1\r\n";
  const int64_t sources = Write<store::SourceNodeTally>(
      dir / "DATA" / "vtraf1.dat", records, kSources, 2, 11);
  const int64_t areas = Write<store::EchoTally>(dir / "DATA" / "vtraf2.dat",
                                                records, kAreas, 0, 22);
  const int64_t destinations = Write<store::DestNodeTally>(
      dir / "DATA" / "vtraf3.dat", records, kDestinations, 1, 33);
  std::ofstream expected(dir / "expected.txt");
  expected << "records\t" << records << "\nsources\t" << sources << "\nareas\t"
           << areas << "\ndestinations\t" << destinations << "\n";
  return 0;
}
