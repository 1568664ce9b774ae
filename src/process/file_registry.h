// The process-wide list of record files opened at least once, newest first, through
// which the stop closes whatever is still open.
#pragma once

#include <optional>

#include "process/bounded_text.h"
#include "process/request_location.h"

namespace kvasdorn {

struct ProcessState;

enum class CloseKind { OrdinaryClose, FinalClose };

// "C:CHAIN.TXT": drive, ":", a name of up to 8 and an extension of up to 3 characters.
inline constexpr std::size_t kLongestShortName = 14;
using ShortNameText = BoundedText<kLongestShortName>;

// What the stop needs of a record file: it is kept small so that termination does not
// depend on how record files work.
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

}  // namespace kvasdorn
