// The option letters that change what a run does, for boards other than the ZELK it was
// made for. Every other letter is taken off the tail and changes nothing.
#pragma once

#include <bitset>

#include "records/line_format.h"

namespace kvasdorn {

using OptionLetters = std::bitset<26>;

// The exit status from line 20 as the board wrote it, not from the last line.
inline constexpr char kSpeedFromLineTwenty = 'S';
// A door file of 30 lines is whole: other boards write no more than that.
inline constexpr char kThirtyLinesSuffice = 'T';
// LF line ends, on reading and on writing.
inline constexpr char kLineFeedEnds = 'L';
// A line 20 of "0", a local logon on boards that write no KB, is written as KB.
inline constexpr char kLocalLogonAsZero = 'K';

inline bool OptionSet(const OptionLetters& options, char letter) {
  return options[static_cast<std::size_t>(letter - 'A')];
}

inline LineEnds DoorLineEnds(const OptionLetters& options) {
  return OptionSet(options, kLineFeedEnds) ? LineEnds::LineFeed : LineEnds::Dos;
}

}  // namespace kvasdorn
