// A stand-in for the command interpreter that EXEC starts: it carries out the one
// command line of a "/C" tail, and knows one command, COPY, which copies a file inside
// the simulated disk as the real interpreter's COPY would, sharing rules included.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/simulated_pc.h"

namespace kvasdorn::sim {

inline constexpr std::uint8_t kInterpreterDone = 0;
inline constexpr std::uint8_t kInterpreterFailed = 1;

// The command text of a tail made of a count byte, "/C ", the text and CR; empty when
// the tail is not of that form or its count byte does not match.
std::optional<std::string> CommandOfTail(std::span<const std::uint8_t> tail);

// Returns kInterpreterDone once the command has been carried out, else
// kInterpreterFailed (a tail without "/C", an unknown command, a source that cannot be
// read, a target that cannot be written in full).
SimProgram CommandInterpreter();

}  // namespace kvasdorn::sim
