// Inputs of the micro-benchmarks, made by the benchmark board's generator:
// log text with the board's mix of lines, and the board's names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/board_model.hpp"

namespace zorvikan::bench {

// The board's names, made once.
const BoardModel& BenchModel();

// Lines with CR LF ends, as in the logs of the big board.
std::string TossLogText(size_t lines);
std::string PacketLogText(size_t lines);

// The lines of a text, without their ends; the views point into `text`.
std::vector<std::string_view> LinesOf(const std::string& text);

// `count` names drawn from `names` with the board's weights (busy ones more
// often).
std::vector<std::string_view> NameStream(const std::vector<std::string>& names,
                                         size_t count);

}  // namespace zorvikan::bench
