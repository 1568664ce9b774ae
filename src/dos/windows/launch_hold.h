// One launch per working directory: the program keeps a handle on each file it creates
// until it ends, sharing read access only, so that a second launch in the same directory
// cannot create (and empty) the CHAIN.OUT that the first one's COPY is about to read.
#pragma once

#include <string>
#include <vector>

#include "dos/windows/win32_api.h"

namespace kvasdorn::dos::win32 {

class LaunchHold {
 public:
  LaunchHold() = default;
  LaunchHold(const LaunchHold&) = delete;
  LaunchHold& operator=(const LaunchHold&) = delete;
  // What the end of the process would do: every kept handle closed.
  ~LaunchHold();

  // Keeps a duplicate of `created`, the handle of the new file at `host_path`: the file
  // stays open with the sharing it was created with when the program closes its own.
  void Keep(const std::string& host_path, HANDLE created);
  // Lets go of `host_path`, which the program is about to create once more itself.
  void Release(const std::string& host_path);

 private:
  struct Held {
    std::string full_path;
    HANDLE handle;
  };
  std::vector<Held> held_;
};

}  // namespace kvasdorn::dos::win32
