// The POSIX program on the inputs of a DOS case: what the DOS program must match, in the
// DOSBox suite and on the real DOS kernel alike.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/board_fixtures.h"

namespace kvasdorn::testing_support {

struct PosixInput {
  std::optional<std::string> door;  // none: the board directory is missing
  bool parameter = true;
  std::vector<std::string> before_parameter;  // arguments before it: "--check", "/ST"
  std::string after_parameter;           // what the DOS shell leaves after it (" " before a ">")
  std::optional<std::string> chain_out;  // already in the working directory
  bool comspec = true;
  // With `comspec`: the interpreter it names; else kvasdorn-command.
  std::optional<std::string> comspec_path;
};

struct PosixOutcome {
  int status = -1;
  std::string output;
  std::string error;
  std::optional<std::string> chain_out;
  std::optional<std::string> door;
  std::string board;  // the parameter given, as the POSIX program names the board
};

// What the DOS program must show for the check `check`: the POSIX program's report on the
// same door file, with the same letters, in the words DOS uses (the board as DOS names
// it, the command in DOS's spelling). Throws when the POSIX check does not end with 0.
std::string DosCheckReport(const DosCheckRun& check);

inline PosixInput Board(std::optional<std::string> door, std::string after_parameter = "") {
  PosixInput input;
  input.door = std::move(door);
  input.after_parameter = std::move(after_parameter);
  return input;
}

// The usage run: no parameter at all.
inline PosixInput NoParameter() {
  PosixInput input = Board(std::string());
  input.parameter = false;
  return input;
}

// A board with a CHAIN.OUT already in the working directory.
inline PosixInput WithChainOut(std::string door, std::string chain_out) {
  PosixInput input = Board(std::move(door));
  input.chain_out = std::move(chain_out);
  return input;
}

// The board for the door file's check, with the arguments before it.
inline PosixInput CheckOf(std::string door, std::vector<std::string> before) {
  PosixInput input = Board(std::move(door));
  input.before_parameter = std::move(before);
  return input;
}

// A file of the host's, or nothing when it is not there.
std::optional<std::string> ReadIfThere(const std::string& path);

PosixOutcome RunPosix(const PosixInput& input);

}  // namespace kvasdorn::testing_support
