// The one interface through which the program asks DOS and the BIOS for anything.
// Each member stands for one service the program uses, in the program's terms; the
// hosts (POSIX, Windows, the simulated PC of the tests) implement it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kvasdorn::dos {

using Handle = std::uint16_t;
inline constexpr Handle kStandardOutput = 1;
inline constexpr Handle kStandardError = 2;

// The processor's traps the program handles itself: divide error and overflow (INTO).
inline constexpr std::uint8_t kDivideErrorVector = 0;
inline constexpr std::uint8_t kOverflowVector = 4;

// DOS error numbers the program and its hosts name.
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidMemoryBlock = 9;
inline constexpr std::uint16_t kBadEnvironment = 10;
inline constexpr std::uint16_t kBadFormat = 11;
inline constexpr std::uint16_t kInvalidAccess = 0x0C;
inline constexpr std::uint16_t kInvalidDrive = 0x0F;
inline constexpr std::uint16_t kWriteProtected = 0x13;
inline constexpr std::uint16_t kDriveNotReady = 0x15;
inline constexpr std::uint16_t kGeneralFailure = 0x1F;
inline constexpr std::uint16_t kSharingViolation = 0x20;
inline constexpr std::uint16_t kFileExists = 0x50;

// The access byte of function 3Dh: the access in bits 0-2, the sharing in bits 4-6.
// DOS 2.x knows no sharing and looks at the access alone.
inline constexpr std::uint8_t kAccessModeMask = 0x07;
inline constexpr std::uint8_t kReadAccess = 0x00;
inline constexpr std::uint8_t kWriteAccess = 0x01;
inline constexpr std::uint8_t kReadWriteAccess = 0x02;
inline constexpr std::uint8_t kSharingModeMask = 0x70;
inline constexpr std::uint8_t kCompatibility = 0x00;
inline constexpr std::uint8_t kDenyAll = 0x10;
inline constexpr std::uint8_t kDenyWrite = 0x20;
inline constexpr std::uint8_t kDenyRead = 0x30;
inline constexpr std::uint8_t kDenyNone = 0x40;

// Device information word (function 44h, subfunction 00h).
inline constexpr std::uint16_t kDeviceIsCharacterDevice = 0x80;
inline constexpr std::uint16_t kDeviceIsStandardInput = 0x01;
inline constexpr std::uint16_t kDeviceIsStandardOutput = 0x02;
inline constexpr std::uint16_t kDeviceIsNull = 0x04;

// DOS lets an environment grow to 32 KiB.
inline constexpr std::size_t kLargestEnvironment = 0x8000;

// What a DOS call leaves in the carry flag and AX: on failure `error` is DOS's error
// number (never 0), on success `value` is the call's result. The calls with no result to
// give (CloseFile, FreeMemory, ResizeProgramBlock, Execute) return the error word alone,
// 0 for success, as AX holds it after DOS's carry: an Outcome there would carry an empty
// value. Every result is [[nodiscard]]; a caller that drops one says why.
template <typename T>
struct [[nodiscard]] Outcome {
  T value{};
  std::uint16_t error = 0;
  bool Failed() const { return error != 0; }
};

struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

struct FarPointer {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};

// A block of DOS memory. The bytes stay valid until the block is freed.
struct MemoryBlock {
  std::uint16_t segment = 0;
  std::span<std::uint8_t> bytes;
};

// The part of an unopened file control block that function 29h fills.
struct FileControlBlock {
  std::uint8_t drive = 0;  // 0: the default drive
  std::array<char, 8> name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::array<char, 3> extension{' ', ' ', ' '};
  friend bool operator==(const FileControlBlock&, const FileControlBlock&) = default;
};

// The EXEC parameter block of function 4Bh, subfunction 00h.
struct ExecParameterBlock {
  std::uint16_t environment_segment = 0;       // 0: the child gets a copy of ours
  std::span<const std::uint8_t> command_tail;  // count byte, text, CR
  const FileControlBlock* first_fcb = nullptr;
  const FileControlBlock* second_fcb = nullptr;
};

struct VideoMode {
  std::uint8_t mode = 3;
  std::uint8_t columns = 80;
  // The host has no PC video at all (a terminal): the console draws by writing its
  // bytes to standard output and the terminal applies the drawing rules itself.
  bool terminal = false;
  std::uint8_t rows = 25;
};

// What function 36h tells of a drive's free room, in the cluster that DOS hands out.
struct DiskSpace {
  std::uint32_t cluster_bytes = 0;  // sectors per cluster times bytes per sector
  std::uint32_t free_clusters = 0;
};

struct CursorPosition {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The text screen's memory, rows x columns cells row by row. Its cells are reached
// through the host, since on DOS they lie outside the program's own segment.
struct ScreenMemory {
  std::uint8_t console_attribute = 0x07;  // the attribute the system console writes with
};

// How a user of the host types the program's command line, for the program to show
// one: its name, the quote character around a board directory that keeps the backslashes
// from the shell (none where the shell leaves them alone), and how that character itself
// is written inside the quotes.
struct CommandSpelling {
  std::string_view program = "KVASDORN";
  std::string_view quote;
  std::string_view quote_inside;
};

// The PSP's command tail (CommandTail): up to 126 characters of text, then its CR, in the
// 127 bytes from 81h. Every host's tail and everything formed from it is cut to these.
inline constexpr std::size_t kLongestTailText = 126;
inline constexpr std::size_t kLongestTail = kLongestTailText + 1;

class Dos {
 public:
  virtual ~Dos() = default;

  // --- Process and memory ---
  [[nodiscard]] virtual Version GetVersion() = 0;                                // 30h
  [[nodiscard]] virtual FarPointer GetInterruptVector(std::uint8_t vector) = 0;  // 35h
  virtual void SetInterruptVector(std::uint8_t vector, FarPointer handler) = 0;  // 25h
  // Where the program's own handler for the divide-error or overflow trap lives: not a
  // DOS call, since the handler belongs to the program's runtime on each host.
  [[nodiscard]] virtual FarPointer TrapHandler(std::uint8_t vector) = 0;
  // 4Ah on our own block: DOS's error, or 0.
  [[nodiscard]] virtual std::uint16_t ResizeProgramBlock() = 0;
  [[nodiscard]] virtual Outcome<MemoryBlock> AllocateMemory(std::uint16_t paragraphs) = 0;  // 48h
  [[nodiscard]] virtual std::uint16_t FreeMemory(MemoryBlock block) = 0;                    // 49h
  // PSP 81h, up to and with its CR: kLongestTail bytes at most.
  [[nodiscard]] virtual std::span<const std::uint8_t> CommandTail() = 0;
  // Copies the environment block (name=value\0...\0) from `offset` into `into`, as much
  // as it holds, and returns how many bytes it copied: 0 past the block's end.
  [[nodiscard]] virtual std::size_t ReadEnvironment(std::size_t offset,
                                                    std::span<std::uint8_t> into) = 0;
  // Not a DOS call: whether EXEC takes an environment that the program builds. A host
  // that starts its children with an environment of its own making takes none, so the
  // program need not size one.
  [[nodiscard]] virtual bool TakesEnvironmentCopy() { return true; }
  // 48h for the block the interpreter's environment is built in: first fit, as for the
  // program's other blocks, but wherever DOS places it, so its bytes are written through
  // the host; FreeMemory gives it back. A host that takes no copy offers none
  // (kInvalidFunction): EXEC gets the caller's.
  [[nodiscard]] virtual Outcome<std::uint16_t> AllocateEnvironmentCopy(
      std::uint16_t paragraphs) = 0;
  virtual void WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                                    std::span<const std::uint8_t> bytes) = 0;
  // Bytes between the current stack position and the base of the stack segment.
  [[nodiscard]] virtual std::size_t StackRoom() = 0;
  [[noreturn]] virtual void Terminate(std::uint8_t return_code) = 0;  // 4Ch
  // Not a DOS call: DOS's own spelling unless the host has a shell of its own.
  [[nodiscard]] virtual CommandSpelling Spelling() { return {}; }
  // Not a DOS call: a host with a shell answers its user's --help or --version, given the
  // parameter as the program formed it, and ends with 0. DOS hands both to the program
  // as parameters like any other, so a DOS host does nothing.
  virtual void AnswerQuery(std::string_view /*parameter*/) {}

  // --- Files ---
  [[nodiscard]] virtual std::uint8_t GetCurrentDrive() = 0;  // 19h; 0 is A:
  // `path` is a resolved DOS path such as "c:\zelk\chain.txt", without its zero byte.
  // 3Dh, 3Ch and 5Bh:
  [[nodiscard]] virtual Outcome<Handle> OpenFile(std::string_view path, std::uint8_t access) = 0;
  [[nodiscard]] virtual Outcome<Handle> CreateFile(std::string_view path,
                                                   std::uint16_t attributes) = 0;
  [[nodiscard]] virtual Outcome<Handle> CreateNewFile(std::string_view path,
                                                      std::uint16_t attributes) = 0;
  [[nodiscard]] virtual std::uint16_t CloseFile(Handle handle) = 0;  // 3Eh
  // 3Fh and 40h:
  [[nodiscard]] virtual Outcome<std::uint16_t> ReadFile(Handle handle,
                                                        std::span<std::uint8_t> into) = 0;
  [[nodiscard]] virtual Outcome<std::uint16_t> WriteFile(Handle handle,
                                                         std::span<const std::uint8_t> bytes) = 0;
  // 42h, 00h; and 42h, 02h by 0, which gives the size:
  [[nodiscard]] virtual Outcome<std::uint32_t> SeekFile(Handle handle, std::uint32_t position) = 0;
  [[nodiscard]] virtual Outcome<std::uint32_t> SeekFileEnd(Handle handle) = 0;
  [[nodiscard]] virtual Outcome<std::uint16_t> GetDeviceInformation(Handle handle) = 0;  // 44h, 00h
  // 59h; AX, the error of the last failed call.
  [[nodiscard]] virtual std::uint16_t GetExtendedError() = 0;
  // 36h; `drive` 1 is A:. Fails (AX FFFFh on DOS) for a drive DOS does not know.
  [[nodiscard]] virtual Outcome<DiskSpace> GetDiskFreeSpace(std::uint8_t drive) = 0;

  // --- Console and programs ---
  virtual void CheckInputStatus() = 0;  // 0Bh
  // 0Bh with the program's own INT 23h in place for that one call, so that a keyboard
  // break typed earlier (Ctrl-C, Ctrl-Break) is found instead of ending the process:
  // true when there was one. DOS takes it from the keyboard.
  [[nodiscard]] virtual bool BreakPending() = 0;
  // 29h with parse control 01h: parses `text` from its start into `fcb` and returns how
  // many bytes the parse took (leading separators included).
  [[nodiscard]] virtual std::size_t ParseFileName(std::span<const std::uint8_t> text,
                                                  FileControlBlock& fcb) = 0;
  // 4Bh, 00h: `path` without its zero byte. Returns 0 once the child has ended, else
  // DOS's error for the failed start.
  [[nodiscard]] virtual std::uint16_t Execute(std::string_view path,
                                              const ExecParameterBlock& block) = 0;
  // 4Dh: the last child's return code in the low byte, and in the high byte how it ended
  // (DOS's own types; POSIX says 01h, a break, for a child a signal ended; the others 0).
  // DOS gives the word once: a second ask before the next child finds 0. Every host keeps
  // it so (dos/child_return_code.h); the program asks once after each child.
  [[nodiscard]] virtual std::uint16_t GetChildReturnCode() = 0;

  // --- BIOS video (INT 10h) and the text screen ---
  [[nodiscard]] virtual VideoMode GetVideoMode() = 0;    // 0Fh
  [[nodiscard]] virtual CursorPosition GetCursor() = 0;  // 03h
  virtual void SetCursor(CursorPosition position) = 0;   // 02h
  // 09h: `count` copies at the cursor, row after row; the cursor does not move.
  virtual void WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                               std::uint16_t count) = 0;
  // 06h over the whole screen: up by `rows`, the new rows blank in `attribute`.
  virtual void ScrollUp(std::uint8_t rows, std::uint8_t attribute) = 0;
  // Empty when the display is not compatible with the IBM PC's.
  [[nodiscard]] virtual std::optional<ScreenMemory> LocateScreenMemory() = 0;
  // A cell of the screen that LocateScreenMemory found: `index` is row * columns + column.
  [[nodiscard]] virtual ScreenCell ReadScreenCell(std::uint16_t index) = 0;
  virtual void WriteScreenCell(std::uint16_t index, ScreenCell cell) = 0;
};

}  // namespace kvasdorn::dos
