// COPY's write into the destination file itself, for a file that a rename would take
// away from the sysop's setup or that cannot be renamed over: all or nothing as far as
// the host lets a write into one file be.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "command/link_target.h"

namespace kvasdorn::command {

// Writes the bytes `source` holds from `source_start` on over the existing regular file
// `target`, cuts it to their length and flushes it; every name of the file sees the new
// contents. 0, or the DOS error (0x27 for a full disk or a file-size limit).
//
// The room the new contents need beyond the old is taken first, by writing their tail
// past the old end, and given back when it is not there; only then is a byte of the old
// contents written over, and those bytes are kept in memory to be written back should a
// later step fail. A file that grows is flushed once more, after its new room is taken,
// so that a file system that allocates only when it writes out has allocated it. After
// a failure the file holds its old contents again, unless writing them back fails too
// (a failing disk, or a file system that copies on write and is full): what cannot be
// undone is reported all the same. A file the user may write but not read is written
// without that copy: only a failure before its first byte is written over leaves it
// whole. A process killed outright, or a system that stops, in the middle leaves the
// file part written.
std::uint16_t WriteInPlace(int source, off_t source_start, const LinkTarget& target);

}  // namespace kvasdorn::command
