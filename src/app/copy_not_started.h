// The line that tells the sysop the COPY never ran: without it a board whose COMSPEC is
// missing or wrong would start its door on the old door file with a speed status that
// reads as success.
#pragma once

#include <cstdint>
#include <optional>

#include "dos/bounded_text.h"
#include "process/process_state.h"
#include "process/run_command.h"

namespace kvasdorn {

using CopyNotStartedLine = dos::BoundedText<96>;

// The line, CR LF included, for the start of the interpreter at `path` (nothing: no
// COMSPEC entry) that met with DOS's `start_error` (not 0).
CopyNotStartedLine BuildCopyNotStartedLine(const std::optional<InterpreterPath>& path,
                                           std::uint16_t start_error);

// Writes that line to standard error when `start_error` is not 0; a failed write is
// ignored, as for the fatal report.
void ReportCopyNotStarted(ProcessState& process, std::uint16_t start_error);

}  // namespace kvasdorn
