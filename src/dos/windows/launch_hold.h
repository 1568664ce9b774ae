// One launch per working directory: the program holds each file it creates until it
// ends, so that a second launch in the same directory cannot create (and empty) the
// CHAIN.OUT that the first one's COPY is about to read. The hold is a handle of its own
// that only reads, with an exclusive lock on one byte far past any DOS file position:
// the COPY, which must find nobody writing its source, still reads the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/windows/win32_api.h"

namespace kvasdorn::dos::windows {

class LaunchHold {
 public:
  LaunchHold() = default;
  LaunchHold(const LaunchHold&) = delete;
  LaunchHold& operator=(const LaunchHold&) = delete;
  // What the end of the process would do: every hold let go.
  ~LaunchHold();

  // Holds the file at `host_path`, made empty when it is not there and `make_missing`;
  // never emptied. Gives 0, or the DOS error that refuses the file: a sharing violation
  // when another launch holds it.
  std::uint16_t Take(const std::string& host_path, bool make_missing);
  // Lets go of `host_path`, which the program is about to create once more itself.
  void Release(const std::string& host_path);

 private:
  struct Held {
    std::string full_path;
    HANDLE handle;
  };
  std::vector<Held> held_;
};

}  // namespace kvasdorn::dos::windows
