// The rewriting pass: the door file copied into CHAIN.OUT with its speed line fixed.
#pragma once

#include <string_view>

#include "app/door_files.h"
#include "app/option_letters.h"
#include "app/program_parameter.h"
#include "process/process_state.h"

namespace kvasdorn {

inline constexpr int kSpeedLine = 20;
inline constexpr int kCountedLines = 31;
inline constexpr int kThirtyLines = 30;
// Line 20 of a local logon, and what the option K makes of it.
inline constexpr std::string_view kLocalLogonZero = "0";
inline constexpr std::string_view kLocalLogon = "KB";

// The door file's name, as a run opens it: the parameter's text, then "CHAIN.TXT".
void NameDoorFile(const ProgramParameter& parameter, FixedField<kInputFileNameWidth>& name);

// Returns once the whole door file is copied, with the last line read still in
// door_in's record. A door file of fewer than 31 lines (30 with the option T) ends the
// process instead.
void RewriteDoorFile(ProcessState& process, const ProgramParameter& parameter, DoorFiles& files);

// Line 20 as it goes to CHAIN.OUT: unchanged when it holds an accepted speed; with the
// option K a "0" becomes "KB".
void FixSpeedLine(LineRecord& record, const OptionLetters& options);

}  // namespace kvasdorn
