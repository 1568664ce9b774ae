// Every way the process ends: the orderly stop, the fatal stop with its report, and the
// list of record files opened at least once, through which the stop closes whatever is
// still open. That close can fail fatally in turn: the fatal mark makes the second
// failure end the process at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/bounded_text.h"
#include "dos/fatal_report.h"
#include "dos/short_name.h"
#include "process/request_location.h"

namespace kvasdorn {

struct ProcessState;
using dos::ShortNameText;

enum class CloseKind { OrdinaryClose, FinalClose };

// A record file as the stop and the report see it. Record files (records/record_file.h)
// build on this layer and end the program through AbortProgram when a call fails; the
// stop then closes every one still open through these three members. RecordFile is the
// program's one kind; the termination tests enter files of their own.
class RegisteredFile {
 public:
  virtual bool IsOpen() const = 0;
  virtual void Close(ProcessState& process, CloseKind kind, RequestLocation where) = 0;
  // Empty while the file's name parts were never filled.
  virtual std::optional<ShortNameText> ShortName() const = 0;

  RegisteredFile* next_registered = nullptr;

 protected:
  ~RegisteredFile() = default;
};

class FileRegistry {
 public:
  // Puts `file` at the front; the caller enters each file once.
  void Enter(RegisteredFile& file) {
    file.next_registered = front_;
    front_ = &file;
  }
  RegisteredFile* Front() const { return front_; }

 private:
  RegisteredFile* front_ = nullptr;
};

// Gives back the console, closes every registered file still open (newest first, with
// FinalClose), puts the trap handlers back and ends with ReturnCode's low 8 bits.
[[noreturn]] void StopProgram(ProcessState& process, RequestLocation where);

// Writes the fatal report to standard error and stops with 99. A '#' in `message`
// stands for the subject's short name.
[[noreturn]] void AbortProgram(ProcessState& process, std::string_view message,
                               const RegisteredFile* subject, RequestLocation where);

// Standard error one byte per call, as the fatal report and the COPY's failure go.
void WriteToStandardError(ProcessState& process, std::string_view text);

inline constexpr std::string_view kUnopenedFile = "<UNOPENED-FILE>";

using dos::FatalReport;

// The message with '#' replaced by the subject's short name, framed by the lines that
// say where the program stopped.
FatalReport BuildFatalReport(std::string_view message, const RegisteredFile* subject,
                             RequestLocation where);

}  // namespace kvasdorn
