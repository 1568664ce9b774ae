// The POSIX program on the inputs of a DOS case: what the DOS program must match.
#pragma once

#include <optional>
#include <string>

namespace kvasdorn::qemu {

struct PosixInput {
  std::optional<std::string> door;  // none: the board directory is missing
  bool parameter = true;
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
};

inline PosixInput Board(std::optional<std::string> door, std::string after_parameter = "") {
  PosixInput input;
  input.door = std::move(door);
  input.after_parameter = std::move(after_parameter);
  return input;
}

PosixOutcome RunPosix(const PosixInput& input);

}  // namespace kvasdorn::qemu
