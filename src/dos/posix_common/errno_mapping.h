// How a refused host call reaches the program: as the DOS extended error that DOS would
// give for the same cause.
#pragma once

#include <cstdint>

namespace kvasdorn::dos::posix {

// What the refused call was doing; a few errno values mean different things to DOS
// depending on it.
enum class ErrnoContext {
  File,               // using a file that was named; ENOENT means the file is missing
  DirectoryOnTheWay,  // looking in a directory of the path; ENOENT means the path is missing
  CreatingFile,       // creating a directory entry; ENOENT is the path, ENOSPC no free entry
  StartingProgram,    // loading a program; E2BIG, ENOEXEC and EAGAIN have DOS answers
};

std::uint16_t DosErrorFromErrno(int host_error, ErrnoContext context);

// A write refused for one of these is what DOS reports as a full disk: a short count.
bool IsFullDisk(int host_error);

}  // namespace kvasdorn::dos::posix
