// The caller's environment read where the host keeps it, a window at a time from each
// entry's start, and written again with COPYCMD=/Y: once to learn the copy's size, once
// into its block.
#include "process/interpreter_environment.h"

#include <algorithm>
#include <array>
#include <span>

#include "process/environment_entries.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kCopyCommandName = "COPYCMD=";
// The entry with its zero byte.
constexpr char kUnaskedEntry[] = "COPYCMD=/Y";
static_assert(std::string_view(kUnaskedEntry) == kUnaskedCopyEntry);
constexpr std::size_t kWindow = 128;
constexpr std::uint8_t kEntryEnd = 0;
constexpr std::size_t kParagraph = 16;

// Where the copy goes: its block, and how much of it there is. No block: the walk counts.
class CopyTarget {
 public:
  CopyTarget(dos::Dos& dos, std::uint16_t segment, std::size_t room)
      : dos_(dos), segment_(segment), room_(room) {}

  // An entry that the caller's block cuts off is written before the cut shows and then
  // written over; nothing goes past the copy's own block.
  void Put(std::size_t at, const void* bytes, std::size_t count) {
    if (segment_ == 0 || at >= room_) return;
    dos_.WriteEnvironmentCopy(
        segment_, at, {static_cast<const std::uint8_t*>(bytes), std::min(count, room_ - at)});
  }

 private:
  dos::Dos& dos_;
  std::uint16_t segment_;
  std::size_t room_;
};

// Writes the copy and returns its size; stops once it is larger than DOS takes.
std::size_t WalkCopy(dos::Dos& dos, CopyTarget target) {
  std::array<std::uint8_t, kWindow> window;
  EnvironmentEntries entries(dos, window);
  std::size_t to = 0;  // where the entry starts in the copy
  bool replaced = false;
  while (to <= dos::kLargestEnvironment && entries.Next()) {
    const bool copy_command = entries.Start().starts_with(kCopyCommandName);
    const bool whole = entries.WalkToEnd([&](std::size_t at, std::span<const std::uint8_t> piece) {
      if (!copy_command) target.Put(to + at, piece.data(), piece.size());
    });
    if (!whole) break;  // no entry: the block ends inside it
    if (copy_command) {
      target.Put(to, kUnaskedEntry, sizeof kUnaskedEntry);
      to += sizeof kUnaskedEntry;
      replaced = true;
    } else {
      to += entries.Length();
    }
  }
  if (!replaced) {
    target.Put(to, kUnaskedEntry, sizeof kUnaskedEntry);
    to += sizeof kUnaskedEntry;
  }
  target.Put(to, &kEntryEnd, 1);
  return to + 1;
}

}  // namespace

std::size_t UnaskedEnvironmentSize(dos::Dos& dos) { return WalkCopy(dos, {dos, 0, 0}); }

std::optional<std::uint16_t> BuildUnaskedEnvironment(dos::Dos& dos) {
  if (!dos.TakesEnvironmentCopy()) return std::nullopt;
  const std::size_t size = UnaskedEnvironmentSize(dos);
  if (size > dos::kLargestEnvironment) return std::nullopt;
  const auto paragraphs = static_cast<std::uint16_t>((size + kParagraph - 1) / kParagraph);
  const dos::Outcome<std::uint16_t> block = dos.AllocateEnvironmentCopy(paragraphs);
  if (block.Failed()) return std::nullopt;
  WalkCopy(dos, {dos, block.value, size});
  return block.value;
}

}  // namespace kvasdorn
