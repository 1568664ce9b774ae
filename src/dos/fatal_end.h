// How every fatal end of the program looks, wherever it comes from: the logic's AbortProgram,
// the runtime's traps and hooks, or the start-up code in real_mode.S that finds too
// little memory before any C++ runs. The assembler reads this file too, so each number
// and text is a #define once, and the C++ names below are made from them.
#pragma once

#define KVASDORN_FATAL_STATUS 99

// The mark before each of the program's messages, fatal or not. The C++ and the
// assembly join it to their texts as literals ("QV: " "Break"), so it costs no code.
#define KVASDORN_MESSAGE_PREFIX "QV: "

#define KVASDORN_INSUFFICIENT_MEMORY KVASDORN_MESSAGE_PREFIX "Insufficient Memory"

// The report's frame around its message: "\r\n\n", the message, then the place.
#define KVASDORN_REPORT_START "\r\n\n"
#define KVASDORN_REPORT_OFFSET "\r\nError detected at offset "
#define KVASDORN_REPORT_SEGMENT " in segment 00 of program "
#define KVASDORN_REPORT_PROGRAM "KVASDORN"
#define KVASDORN_REPORT_END "\r\n"

#ifndef __ASSEMBLER__
#include <cstdint>
#include <string_view>

namespace kvasdorn::dos {

inline constexpr std::uint16_t kFatalReturnCode = KVASDORN_FATAL_STATUS;
inline constexpr std::string_view kInsufficientMemoryMessage = KVASDORN_INSUFFICIENT_MEMORY;

inline constexpr std::string_view kReportStart = KVASDORN_REPORT_START;
inline constexpr std::string_view kReportOffset = KVASDORN_REPORT_OFFSET;
// The rest after the offset, one piece: what a full report cuts off of it is the same.
inline constexpr std::string_view kReportClose =
    KVASDORN_REPORT_SEGMENT KVASDORN_REPORT_PROGRAM KVASDORN_REPORT_END;

}  // namespace kvasdorn::dos
#endif
