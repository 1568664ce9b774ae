// One launch per working directory: the program holds each file it creates against other
// processes until it ends, so that a second launch in the same directory cannot empty the
// CHAIN.OUT that the first one's COPY is about to read. Other processes may still read it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace kvasdorn::dos::posix {

class LaunchHold {
 public:
  LaunchHold() = default;
  LaunchHold(const LaunchHold&) = delete;
  LaunchHold& operator=(const LaunchHold&) = delete;
  // What the end of the process would do: every hold let go.
  ~LaunchHold();

  // Takes the hold on the open file `descriptor` (device and inode given), without
  // waiting, before the caller empties it; a file held already by this program keeps its
  // hold. Gives 0, or the DOS error that refuses the file: a sharing violation when
  // another process holds it. A file system that keeps no locks gets no hold.
  std::uint16_t Take(int descriptor, dev_t device, ino_t inode);

 private:
  struct Held {
    dev_t device;
    ino_t inode;
    int descriptor;  // a duplicate, open until the end: the hold lives with it
  };
  std::vector<Held> held_;
};

}  // namespace kvasdorn::dos::posix
