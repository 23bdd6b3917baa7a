// Inputs of the micro-benchmarks.
#include "bench_inputs.hpp"

#include <fstream>
#include <sstream>

#include "board/log_lines.hpp"
#include "board/random.hpp"

namespace zorvikan::bench {
namespace {

// Builds the inputs of the micro-benchmarks from one shared board model and one fixed seed.
// BenchModel makes the model at its first call, and the log and name functions draw from it or
// from the caller's names. Their generators start afresh from kSeed, so a repeated call with the
// same arguments gives the same sequence.
constexpr uint64_t kSeed = 19951221;

BoardModel MakeModel() {
  // If the tag file cannot be opened, the text stays empty, ReadEchoTags returns no tags and the
  // areas are made up instead.
  std::ifstream in(ZORVIKAN_BENCH_TAGS, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return MakeBoardModel(kSeed, ReadEchoTags(text.str()));
}

}  // namespace

const BoardModel& BenchModel() {
  static const BoardModel model = MakeModel();
  return model;
}

std::string TossLogText(size_t lines) {
  const BoardModel& model = BenchModel();
  Random random(kSeed);
  const WeightedPick area(model.areas.size(), 20);
  const WeightedPick node(model.source_nodes.size(), 20);
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    AppendTossLine(text, PickTossKind(random), model.areas[area(random)].name,
                   model.source_nodes[node(random)], i, random);
  }
  return text;
}

std::string PacketLogText(size_t lines) {
  const BoardModel& model = BenchModel();
  Random random(kSeed);
  const WeightedPick area(model.areas.size(), 20);
  const WeightedPick destination(model.destinations.size(), 20);
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    AppendPacketLine(text, PickPacketKind(random),
                     model.areas[area(random)].name,
                     model.destinations[destination(random)], i, random);
  }
  return text;
}

std::vector<std::string_view> LinesOf(const std::string& text) {
  return SplitLines(text);
}

// The views point into the strings of `names`, which must outlive the stream and stay unchanged.
std::vector<std::string_view> NameStream(const std::vector<std::string>& names,
                                         size_t count) {
  Random random(kSeed);
  const WeightedPick pick(names.size(), 20);
  std::vector<std::string_view> stream;
  stream.reserve(count);
  for (size_t i = 0; i < count; ++i) stream.emplace_back(names[pick(random)]);
  return stream;
}

}  // namespace zorvikan::bench
