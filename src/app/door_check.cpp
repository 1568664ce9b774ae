// The door file's check: two readings of the door file as runs read it (with DOS's line
// ends and with L's), one look at its bytes for the line ends themselves, then the
// report and the letters that serve.
#include "app/door_check.h"

#include <array>
#include <string_view>

#include "app/door_files.h"
#include "app/door_pass.h"
#include "app/install_result.h"
#include "app/request_locations.h"
#include "process/console.h"
#include "process/termination.h"
#include "records/file_name.h"
#include "records/record_file.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kCheckWord = "--check";
constexpr std::string_view kQuestion = "/?";
constexpr char kBlank = ' ';
// The letters the check weighs, one bit each, in the order it writes them: a byte is
// less code to pass and test than the 26 letters' set.
constexpr std::array<char, 4> kServingLetters = {kSpeedFromLineTwenty, kThirtyLinesSuffice,
                                                 kLineFeedEnds, kLocalLogonAsZero};
using Serving = std::uint8_t;
constexpr Serving kS = 1;
constexpr Serving kT = 2;
constexpr Serving kL = 4;
constexpr Serving kK = 8;

// --- The request ---

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool EndsWord(std::string_view text, std::size_t at) {
  return at == text.size() || text[at] == kBlank || text[at] == dos::kCarriageReturn;
}

// --- The readings ---

// The door file as a run reads it with one kind of line ends.
struct Reading {
  std::uint32_t lines = 0;
  LineRecord speed_line{};  // line 20, when there is one
  LineRecord last_line{};
};

void ReadDoorFile(ProcessState& process, RecordFile& file, Reading& reading) {
  OpenInput(process, file, locations::kOpenDoorIn);
  while (ReadNext(process, file, locations::kReadFirstLines) == kCallSucceeded) {
    if (++reading.lines == kSpeedLine) reading.speed_line = file.Record();
  }
  reading.last_line = file.Record();  // the end of the file left the last line there
  CloseFile(process, file, CloseKind::OrdinaryClose, locations::kCloseDoorIn);
}

// The line ends as they stand in the file, line by line as the reading with L counts
// them: CR LF, a lone LF, a CR alone (or with the FF that a reader takes with it).
enum LineEnd : std::uint8_t { kCrLf, kLf, kCr, kLineEndKinds };
constexpr std::array<const char*, kLineEndKinds> kLineEndNames = {"CR LF", "LF", "lone CR"};
constexpr std::size_t kListedLines = 3;

struct EndKind {
  std::uint32_t count = 0;
  std::array<std::uint32_t, kListedLines> first_lines{};
};

struct LineEndScan {
  std::array<EndKind, kLineEndKinds> kinds{};
  std::uint32_t ended_lines = 0;
  bool open_end = false;  // characters after the last line end
  bool after_carriage_return = false;
  bool read = false;  // the bytes could be read

  [[gnu::noinline]] void Note(LineEnd end) {
    EndKind& kind = kinds[end];
    ++ended_lines;
    if (kind.count < kListedLines) kind.first_lines[kind.count] = ended_lines;
    ++kind.count;
    open_end = false;
  }
  // False at the end mark, where every reader stops.
  bool Scan(std::uint8_t byte) {
    if (after_carriage_return) {
      after_carriage_return = false;
      if (byte == kLineFeed) {
        Note(kCrLf);
        return true;
      }
      Note(kCr);
      if (byte == kFormFeed) return true;
    }
    if (byte == kEndMark) return false;
    if (byte == kCarriageReturn) {
      after_carriage_return = true;
    } else if (byte == kLineFeed) {
      Note(kLf);
    } else {
      open_end = true;
    }
    return true;
  }
};

// A second look at the file that a reading has just read whole; should DOS refuse it
// now, the line ends go unreported.
LineEndScan ScanLineEnds(dos::Dos& dos, std::span<const char> name_field) {
  LineEndScan scan;
  const std::uint8_t drive = NamesDrive(name_field) ? 0 : dos.GetCurrentDrive();
  const std::optional<ResolvedName> name = ResolveFileName(name_field, drive);
  if (!name) return scan;
  const dos::Outcome<dos::Handle> opened = dos.OpenFile(name->dos_path.View(), dos::kReadAccess);
  if (opened.Failed()) return scan;
  std::array<std::uint8_t, 64> bytes;
  bool more = true;
  while (more) {
    const dos::Outcome<std::uint16_t> got = dos.ReadFile(opened.value, bytes);
    if (got.Failed()) {
      static_cast<void>(dos.CloseFile(opened.value));
      return scan;
    }
    more = got.value > 0;
    for (std::uint16_t i = 0; more && i < got.value; ++i) more = scan.Scan(bytes[i]);
  }
  if (scan.after_carriage_return) scan.Note(kCr);
  // The file was only read: a refused close loses nothing the check shows.
  static_cast<void>(dos.CloseFile(opened.value));
  scan.read = true;
  return scan;
}

// --- What a run does, and the letters that serve ---

std::uint32_t LinesNeeded(Serving letters) {
  return static_cast<std::uint32_t>((letters & kT) != 0 ? kThirtyLines : kCountedLines);
}

struct Forecast {
  std::uint32_t lines = 0;
  bool whole = false;  // else refused: the two messages, status 0, the door file kept
  std::uint16_t status = 0;
};

struct DoorFileReadings {
  Reading dos_ends;
  Reading line_feed_ends;
  const Reading& For(Serving letters) const {
    return (letters & kL) != 0 ? line_feed_ends : dos_ends;
  }
};

Forecast ForecastRun(const DoorFileReadings& readings, Serving letters) {
  const Reading& reading = readings.For(letters);
  Forecast forecast{reading.lines, reading.lines >= LinesNeeded(letters), 0};
  if (!forecast.whole) return forecast;
  const bool from_speed_line = (letters & kS) != 0;
  forecast.status = SpeedExitStatus(from_speed_line ? reading.speed_line : reading.last_line);
  return forecast;
}

std::string_view RecordText(const LineRecord& record) {
  std::size_t length = kRecordLength;
  while (length > 0 && record[length - 1] == kSpace) --length;
  return {reinterpret_cast<const char*>(record.data()), length};
}

Serving ServingLettersOf(const OptionLetters& letters) {
  Serving kept = 0;
  for (std::size_t i = 0; i < kServingLetters.size(); ++i) {
    if (OptionSet(letters, kServingLetters[i])) kept |= static_cast<Serving>(1u << i);
  }
  return kept;
}

enum class Refusal : std::uint8_t { None, TooFewLines, NoSpeed };

struct Advice {
  Serving letters = 0;
  Refusal refusal = Refusal::None;
};

// A line 20 that no run should overwrite: no speed a board writes (a directory, a name).
bool HoldsSpeed(const LineRecord& line) {
  const std::string_view text = RecordText(line);
  return text == kLocalLogon || (!text.empty() && text.front() >= '0' && text.front() <= '9');
}

// One of the eight speeds of the exit status table, written out: 19200 ... 300. Its
// status names it by its first three characters; those of 1 to 3 have five digits,
// those of 4 to 7 four, 300 three, all zeros after the three.
bool IsTableSpeed(const LineRecord& line) {
  const std::uint16_t status = SpeedExitStatus(line);
  const std::size_t digits = status <= 3 ? 5 : status <= 7 ? 4 : 3;
  const std::string_view text = RecordText(line);
  return status < 9 && text.size() == digits &&
         text.find_first_not_of('0', 3) == std::string_view::npos;
}

// The rules of the manuals' table: L where a lone LF ends a line; T for 30 lines;
// K for a line 20 of "0"; S unless the last line is a speed, as ZELK's own door file
// ends (other boards end with a mask, a node number, the port settings).
Advice ChooseLetters(const DoorFileReadings& readings, const LineEndScan& ends) {
  Advice advice;
  if (ends.kinds[kLf].count > 0) advice.letters |= kL;
  const Reading& reading = readings.For(advice.letters);
  if (reading.lines < LinesNeeded(kT)) {
    advice.refusal = Refusal::TooFewLines;
  } else if (!HoldsSpeed(reading.speed_line)) {
    advice.refusal = Refusal::NoSpeed;
  }
  if (advice.refusal != Refusal::None) return advice;
  if (reading.lines < LinesNeeded(0)) advice.letters |= kT;
  if (RecordText(reading.speed_line) == kLocalLogonZero) advice.letters |= kK;
  if (!IsTableSpeed(reading.last_line)) advice.letters |= kS;
  return advice;
}

// --- The report ---

// Serving letters as they are typed: "/ST".
struct LetterGroup {
  Serving letters;
};

// The report's lines, shown a piece at a time: no line needs room of its own.
class Report {
 public:
  explicit Report(ProcessState& process) : process_(process) {}
  Report& operator<<(std::string_view text);
  // Most pieces are literals: one pointer is less code to pass than a view, in the DOS
  // program where every byte counts, so long as no call is expanded in place.
  [[gnu::noinline]] Report& operator<<(const char* text);
  Report& operator<<(std::uint32_t number);
  Report& operator<<(const LineRecord& line) { return *this << "\"" << RecordText(line) << "\""; }
  Report& operator<<(LetterGroup group);
  void EndLine() { ShowText(process_, {}, true, locations::kShowCheck); }

 private:
  ProcessState& process_;
};

Report& Report::operator<<(std::string_view text) {
  ShowText(process_, text, false, locations::kShowCheck);
  return *this;
}

Report& Report::operator<<(const char* text) { return *this << std::string_view(text); }

Report& Report::operator<<(std::uint32_t number) {
  std::array<char, 10> digits;
  std::size_t at = digits.size();
  do {
    digits[--at] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  return *this << std::string_view(digits.data() + at, digits.size() - at);
}

Report& Report::operator<<(LetterGroup group) {
  *this << "/";
  for (std::size_t i = 0; i < kServingLetters.size(); ++i) {
    if ((group.letters >> i & 1) != 0) *this << std::string_view(&kServingLetters[i], 1);
  }
  return *this;
}

void ShowLineEnds(Report& report, const LineEndScan& scan) {
  report << "line ends: ";
  if (!scan.read) report << "not known, the file could not be read again";
  if (scan.read && scan.ended_lines == 0) report << "none";
  std::size_t most = kCrLf;
  for (std::size_t kind = kLf; kind < kLineEndKinds; ++kind) {
    if (scan.kinds[kind].count > scan.kinds[most].count) most = kind;
  }
  if (scan.ended_lines > 0) report << kLineEndNames[most];
  for (std::size_t kind = kCrLf; kind < kLineEndKinds; ++kind) {
    const EndKind& other = scan.kinds[kind];
    if (kind == most || other.count == 0) continue;
    report << "; " << kLineEndNames[kind] << (other.count == 1 ? " on line " : " on lines ");
    for (std::size_t i = 0; i < other.count && i < kListedLines; ++i) {
      report << (i > 0 ? ", " : "") << other.first_lines[i];
    }
    if (other.count > kListedLines) report << " and " << other.count - kListedLines << " more";
  }
  report.EndLine();
  if (!scan.read || scan.ended_lines + (scan.open_end ? 1 : 0) == 0) return;
  report << (scan.open_end ? "last line: no line end after it"
                           : "last line: ends with its line end");
  report.EndLine();
}

void ShowSpeedAndLastLine(Report& report, const Reading& reading, const OptionLetters& letters) {
  if (reading.lines == 0) return;
  const bool has_speed_line = reading.lines >= static_cast<std::uint32_t>(kSpeedLine);
  report << "line 20: ";
  LineRecord written = reading.speed_line;
  FixSpeedLine(written, letters);
  if (!has_speed_line) {
    report << "none";
  } else if (written == reading.speed_line) {
    report << reading.speed_line << ", written unchanged";
  } else {
    report << reading.speed_line << ", written as " << written;
  }
  report.EndLine();
  report << "line " << reading.lines << ", the last: " << reading.last_line << ", status "
         << SpeedExitStatus(reading.last_line);
  report.EndLine();
  if (!has_speed_line) return;
  report << "with S: status " << SpeedExitStatus(reading.speed_line);
  report.EndLine();
}

void ShowForecast(Report& report, const Forecast& forecast, Serving letters) {
  report << "a run";
  if (letters != 0) report << " with " << LetterGroup{letters};
  report << ": reads " << forecast.lines << (forecast.lines == 1 ? " line" : " lines")
         << (forecast.whole ? ": status " : ", too few: status ") << forecast.status
         << (forecast.whole ? ", the door file replaced" : ", the door file kept");
  report.EndLine();
}

// The board directory as the host's shell must be given it, so that the line shown can be
// typed as it stands even where the directory's name holds the quote.
void ShowQuoted(Report& report, const dos::CommandSpelling& spelling, std::string_view text) {
  report << spelling.quote;
  std::size_t from = 0;
  for (std::size_t at = 0; !spelling.quote.empty() && at < text.size(); ++at) {
    if (text[at] != spelling.quote[0]) continue;
    report << std::string_view(text.data() + from, at - from) << spelling.quote_inside;
    from = at + 1;
  }
  report << std::string_view(text.data() + from, text.size() - from) << spelling.quote;
}

void ShowAdvice(Report& report, const dos::CommandSpelling& spelling, const Advice& advice,
                Serving given, const ProgramParameter& parameter) {
  report << "use: ";
  if (advice.refusal == Refusal::TooFewLines) {
    report << "no letters serve: too few lines, even for T";
  } else if (advice.refusal == Refusal::NoSpeed) {
    report << "no letters serve: line 20 holds no speed; do not run " << spelling.program
           << " for this board";
  } else if (advice.letters == 0) {
    report << "no letters needed";
  } else {
    report << spelling.program << " " << LetterGroup{advice.letters} << " ";
    ShowQuoted(report, spelling, parameter.Text());
  }
  if (advice.refusal == Refusal::None && given != 0) {
    report << (advice.letters == given ? " (the letters given)" : " (not the letters given)");
  }
  report.EndLine();
}

}  // namespace

bool TakeCheckRequest(std::span<const std::uint8_t>& tail, OptionLetters& options) {
  std::size_t at = 0;
  while (at < tail.size() && tail[at] == kBlank) ++at;
  const std::string_view word(reinterpret_cast<const char*>(tail.data()) + at, tail.size() - at);
  std::size_t end = kQuestion.size();
  if (word.starts_with(kCheckWord) && EndsWord(word, kCheckWord.size())) {
    end = kCheckWord.size();
  } else if (word.starts_with(kQuestion)) {
    for (; end < word.size() && IsLetter(word[end]); ++end) {
      options.set(static_cast<std::size_t>((word[end] & ~0x20) - 'A'));
    }
  } else {
    return false;
  }
  tail = tail.subspan(at + end);
  return true;
}

void CheckDoorFile(ProcessState& process, const ProgramParameter& parameter) {
  FixedField<kInputFileNameWidth> name;
  NameDoorFile(parameter, name);
  // Both stay until the stop, which walks every record file opened.
  RecordFile with_dos_ends(name.Chars(), true, LineEnds::Dos);
  RecordFile with_line_feed_ends(name.Chars(), true, LineEnds::LineFeed);
  DoorFileReadings readings;
  ReadDoorFile(process, with_dos_ends, readings.dos_ends);
  ReadDoorFile(process, with_line_feed_ends, readings.line_feed_ends);
  const LineEndScan ends = ScanLineEnds(process.dos, name.Chars());
  const Serving given = ServingLettersOf(process.options);

  Report report(process);
  report << "door file: " << name.UpToFirstZero();
  report.EndLine();
  report << "lines: " << readings.line_feed_ends.lines;
  report.EndLine();
  ShowLineEnds(report, ends);
  ShowSpeedAndLastLine(report, readings.line_feed_ends, process.options);
  ShowForecast(report, ForecastRun(readings, given), given);
  ShowAdvice(report, process.dos.Spelling(), ChooseLetters(readings, ends), given, parameter);
  StopProgram(process, locations::kStopAfterCheck);
}

}  // namespace kvasdorn
