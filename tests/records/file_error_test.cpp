// File error reporting: which statuses go back to the caller and which end the program,
// how DOS refusals are sorted, and what a user meets when a file operation fails: the
// report on standard error, the exit status, and what stays on the disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "process/termination.h"
#include "records/file_status.h"
#include "records/line_format.h"
#include "records/record_file.h"
#include "sim/simulated_pc.h"
#include "support/door_text.h"
#include "support/named_record_file.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::NamedFile;
using testing_support::Padded;

std::string Report(std::string_view message, std::string_view offset) {
  return testing_support::FatalReport(message, offset);
}

using sim::Service;

constexpr RequestLocation kOpenDoorSite{0x0A01};
constexpr RequestLocation kOpenOutSite{0x0A02};
constexpr RequestLocation kReadSite{0x0A03};
constexpr RequestLocation kWriteSite{0x0A04};
constexpr RequestLocation kCloseDoorSite{0x0A05};
constexpr RequestLocation kCloseOutSite{0x0A06};
constexpr RequestLocation kStopSite{0x0AFF};
constexpr std::string_view kDoorPath = "C:\\ZELK\\CHAIN.TXT";
constexpr std::string_view kOutPath = "C:\\CHAIN.OUT";

FileStatus Status(const char (&code)[3]) { return FileStatus{{code[0], code[1]}}; }

// --- The rule ---

struct RuleCase {
  const char* status;
  bool ends;
};

void PrintTo(const RuleCase& row, std::ostream* out) { *out << "Status" << row.status; }

class EndsProgramTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EndsProgramTest, FatalClassesEndTheProgram) {
  const char* code = GetParam().status;
  EXPECT_EQ(EndsProgram(FileStatus{{code[0], code[1]}}), GetParam().ends) << code;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, EndsProgramTest,
    ::testing::Values(RuleCase{"10", false}, RuleCase{"14", false}, RuleCase{"21", false},
                      RuleCase{"23", false}, RuleCase{"24", true}, RuleCase{"30", true},
                      RuleCase{"34", true}, RuleCase{"35", true}, RuleCase{"3A", false},
                      RuleCase{"91", true}, RuleCase{"92", true}, RuleCase{"94", true},
                      RuleCase{"95", true}, RuleCase{"96", true}, RuleCase{"97", true},
                      RuleCase{"9A", false}, RuleCase{"9B", false}, RuleCase{"9C", false},
                      RuleCase{"9D", true}, RuleCase{"9I", true}),
    [](const ::testing::TestParamInfo<RuleCase>& row) {
      return std::string("Status") + row.param.status;
    });

TEST(AbortMessageTest, NamesTheStatusAndLeavesThePlaceholder) {
  EXPECT_EQ(AbortMessage(kStatusNotFound), "QV: File status 92 on #");
  EXPECT_EQ(AbortMessage(kStatusProtectedFile), "QV: File status 9I on #");
}

TEST(FinishFileCallTest, FileWithoutAbortOnErrorGetsEveryFailureBack) {
  sim::SimulatedPc pc;
  ProcessState process(pc);
  NamedFile file("CHAIN.OUT", false, 9);
  EXPECT_EQ(FinishFileCall(process, file.file, kStatusDiskFull, kWriteSite), kCallFailed);
  EXPECT_EQ(file.file.Status(), kStatusDiskFull);
  EXPECT_EQ(FinishFileCall(process, file.file, kStatusSuccess, kWriteSite), kCallSucceeded);
  EXPECT_EQ(file.file.Status(), kStatusSuccess);
  EXPECT_EQ(pc.CallCount(), 0u);
}

TEST(FinishFileCallTest, ReturnableStatusComesBackEvenWithAbortOnError) {
  sim::SimulatedPc pc;
  ProcessState process(pc);
  NamedFile file("CHAIN.OUT", true, 9);
  for (const FileStatus status : {kStatusEndOfFile, Status("23"), Status("9B")}) {
    EXPECT_EQ(FinishFileCall(process, file.file, status, kReadSite), kCallFailed);
    EXPECT_EQ(file.file.Status(), status);
  }
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
}

struct ExtendedErrorCase {
  std::uint16_t error;
  FileStatus status;
};

void PrintTo(const ExtendedErrorCase& row, std::ostream* out) { *out << "Error" << row.error; }

class StatusOfExtendedErrorTest : public ::testing::TestWithParam<ExtendedErrorCase> {};

TEST_P(StatusOfExtendedErrorTest, SortsByLowEightBits) {
  EXPECT_EQ(StatusOfExtendedError(GetParam().error), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StatusOfExtendedErrorTest,
    ::testing::Values(
        ExtendedErrorCase{1, kStatusNotFound}, ExtendedErrorCase{2, kStatusNotFound},
        ExtendedErrorCase{3, kStatusNotFound}, ExtendedErrorCase{4, kStatusNoAccess},
        ExtendedErrorCase{5, kStatusNoAccess}, ExtendedErrorCase{6, kStatusOtherRefusal},
        ExtendedErrorCase{0x13, kStatusOtherRefusal}, ExtendedErrorCase{0x15, kStatusOtherRefusal},
        ExtendedErrorCase{0x20, kStatusOtherRefusal}, ExtendedErrorCase{0x50, kStatusOtherRefusal},
        ExtendedErrorCase{0x0102, kStatusNotFound}, ExtendedErrorCase{0x0305, kStatusNoAccess}),
    [](const ::testing::TestParamInfo<ExtendedErrorCase>& row) {
      return "Error" + std::to_string(row.param.error);
    });

// --- Statuses through the simulated PC, returned to the caller ---

enum class Operation { OpenInput, OpenOutput, WriteRecord, CloseFile };

struct StatusCase {
  const char* name;
  std::uint8_t dos_major;
  std::function<void(sim::SimulatedPc&)> set_up;
  Operation operation;
  FileStatus status;
  std::string door_name = "\\ZELK\\CHAIN.TXT";  // of the input; the output is CHAIN.OUT
};

class FileStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Runs the operation on a file that gives every failure back, and returns the status of
// the first call that failed.
FileStatus RunOperation(sim::SimulatedPc& pc, const StatusCase& row) {
  ProcessState process(pc);
  NamedFile door(row.door_name, false);
  NamedFile out("CHAIN.OUT", false, 9);
  switch (row.operation) {
    case Operation::OpenInput:
      OpenInput(process, door.file, kOpenDoorSite);
      return door.file.Status();
    case Operation::OpenOutput:
      OpenOutput(process, out.file, kOpenOutSite);
      return out.file.Status();
    case Operation::WriteRecord:
      if (OpenOutput(process, out.file, kOpenOutSite) != kCallSucceeded) return Status("--");
      out.file.RecordToChange() = Padded(std::string(70, 'w'));
      for (int i = 0; i < 100; ++i) {
        if (WriteRecord(process, out.file, kRecordLength, kWriteSite) != kCallSucceeded) break;
      }
      return out.file.Status();
    case Operation::CloseFile:
      if (OpenOutput(process, out.file, kOpenOutSite) != kCallSucceeded) return Status("--");
      out.file.RecordToChange() = Padded("line");
      WriteRecord(process, out.file, kRecordLength, kWriteSite);
      CloseFile(process, out.file, CloseKind::OrdinaryClose, kCloseOutSite);
      return out.file.Status();
  }
  return Status("--");
}

TEST_P(FileStatusTest, GivesTheStatus) {
  const StatusCase& row = GetParam();
  sim::SimulatedPc pc;
  pc.SetVersion(row.dos_major, 0);
  pc.Disk().AddFile(kDoorPath, "line\r\n");
  row.set_up(pc);
  EXPECT_EQ(RunOperation(pc, row), row.status);
  const bool left_open = row.operation == Operation::WriteRecord ||
                         (row.status == kStatusSuccess && row.operation != Operation::CloseFile);
  EXPECT_EQ(pc.LiveMemoryBlocks(), left_open ? 1u : 0u) << "a failed call gives the block back";
  if (row.dos_major < 3) {
    EXPECT_EQ(pc.CallsOf(Service::GetExtendedError).size(), 0u) << "DOS 2.x has none to give";
  }
}

void Nothing(sim::SimulatedPc&) {}
std::function<void(sim::SimulatedPc&)> Fault(Service service, std::uint16_t error, int nth = 1) {
  return [=](sim::SimulatedPc& pc) { pc.AddFault({service, nth, error, false}); };
}
void NoHandles(sim::SimulatedPc& pc) { pc.Disk().SetHandleLimit(0); }
void NotReady(sim::SimulatedPc& pc) { pc.Disk().SetNotReady('C'); }
void WriteProtected(sim::SimulatedPc& pc) { pc.Disk().SetWriteProtected('C'); }
void NoMemory(sim::SimulatedPc& pc) { pc.SetMemoryLimit(63); }
void DoorHeldForWriting(sim::SimulatedPc& pc) {
  ASSERT_FALSE(pc.Disk().Open(kDoorPath, dos::kWriteAccess).Failed());
}
void OutputHeldDenyWrite(sim::SimulatedPc& pc) {
  pc.Disk().AddFile(kOutPath, "old");
  ASSERT_FALSE(pc.Disk().Open(kOutPath, dos::kReadAccess | dos::kDenyWrite).Failed());
}
void OutputReadOnly(sim::SimulatedPc& pc) {
  pc.Disk().AddFile(kOutPath, "old");
  pc.Disk().SetReadOnly(kOutPath);
}
void DoorRemoved(sim::SimulatedPc& pc) { pc.Disk().RemoveFile(kDoorPath); }
void DoorWithHeader(sim::SimulatedPc& pc) {
  pc.Disk().AddFile(kDoorPath, std::string("F\x1A\x80\x00"
                                           "data",
                                           8));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, FileStatusTest,
    ::testing::Values(
        StatusCase{"Success", 5, Nothing, Operation::OpenInput, kStatusSuccess},
        StatusCase{"MissingFile", 5, DoorRemoved, Operation::OpenInput, kStatusNotFound},
        StatusCase{"MissingDirectory", 5, Nothing, Operation::OpenInput, kStatusNotFound,
                   "\\NOPE\\CHAIN.TXT"},
        StatusCase{"MissingDrive", 5, Nothing, Operation::OpenInput, kStatusNotFound,
                   "Q:\\ZELK\\CHAIN.TXT"},
        StatusCase{"NameIsADirectory", 5, Nothing, Operation::OpenInput, kStatusNoAccess, "\\ZELK"},
        StatusCase{"InputNoHandle", 5, NoHandles, Operation::OpenInput, kStatusNoAccess},
        StatusCase{"InputError4", 5, Fault(Service::OpenFile, 4), Operation::OpenInput,
                   kStatusNoAccess},
        StatusCase{"InputError5", 5, Fault(Service::OpenFile, 5), Operation::OpenInput,
                   kStatusNoAccess},
        StatusCase{"InputSharing", 5, DoorHeldForWriting, Operation::OpenInput,
                   kStatusOtherRefusal},
        StatusCase{"InputNotReady", 5, NotReady, Operation::OpenInput, kStatusOtherRefusal},
        StatusCase{"InputError13", 5, Fault(Service::OpenFile, 0x13), Operation::OpenInput,
                   kStatusOtherRefusal},
        StatusCase{"InputNoMemory", 5, NoMemory, Operation::OpenInput, kStatusNoMemory},
        StatusCase{"InputAllocateRefused", 5, Fault(Service::AllocateMemory, 8),
                   Operation::OpenInput, kStatusNoMemory},
        StatusCase{"InputBlankAfterDirectory", 5, Nothing, Operation::OpenInput, kStatusBadName,
                   "\\ZELK\\ CHAIN.TXT"},
        StatusCase{"InputHeaderOfOtherLength", 5, DoorWithHeader, Operation::OpenInput,
                   kStatusBadName},
        StatusCase{"OutputReadOnly", 5, OutputReadOnly, Operation::OpenOutput, kStatusNoAccess},
        StatusCase{"OutputNoHandle", 5, NoHandles, Operation::OpenOutput, kStatusNoAccess},
        StatusCase{"OutputWriteProtected", 5, WriteProtected, Operation::OpenOutput,
                   kStatusOtherRefusal},
        StatusCase{"OutputNotReady", 5, NotReady, Operation::OpenOutput, kStatusOtherRefusal},
        StatusCase{"OutputSharing", 5, OutputHeldDenyWrite, Operation::OpenOutput,
                   kStatusOtherRefusal},
        StatusCase{"OutputNoMemory", 5, NoMemory, Operation::OpenOutput, kStatusNoMemory},
        StatusCase{"WriteError5", 5, Fault(Service::WriteFile, 5), Operation::WriteRecord,
                   kStatusNoAccess},
        StatusCase{"WriteError2", 5, Fault(Service::WriteFile, 2), Operation::WriteRecord,
                   kStatusNotFound},
        StatusCase{"WriteError13", 5, Fault(Service::WriteFile, 0x13), Operation::WriteRecord,
                   kStatusOtherRefusal},
        StatusCase{"CloseWriteError15", 5, Fault(Service::WriteFile, 0x15), Operation::CloseFile,
                   kStatusOtherRefusal},
        StatusCase{"CloseWriteError4", 5, Fault(Service::WriteFile, 4), Operation::CloseFile,
                   kStatusNoAccess},
        StatusCase{"CloseRefused1F", 5, Fault(Service::CloseFile, 0x1F), Operation::CloseFile,
                   kStatusOtherRefusal},
        StatusCase{"CloseRefused5", 5, Fault(Service::CloseFile, 5), Operation::CloseFile,
                   kStatusNoAccess},
        StatusCase{"Dos2InputNoHandle", 2, NoHandles, Operation::OpenInput, kStatusNotFound},
        StatusCase{"Dos2InputError5", 2, Fault(Service::OpenFile, 5), Operation::OpenInput,
                   kStatusNotFound},
        StatusCase{"Dos2InputNotReady", 2, NotReady, Operation::OpenInput, kStatusNotFound},
        StatusCase{"Dos2OutputReadOnly", 2, OutputReadOnly, Operation::OpenOutput, kStatusNotFound},
        StatusCase{"Dos2OutputWriteProtected", 2, WriteProtected, Operation::OpenOutput,
                   kStatusNotFound},
        StatusCase{"Dos2WriteError13", 2, Fault(Service::WriteFile, 0x13), Operation::WriteRecord,
                   kStatusNotFound},
        StatusCase{"Dos2CloseWriteError5", 2, Fault(Service::WriteFile, 5), Operation::CloseFile,
                   kStatusNotFound},
        StatusCase{"Dos2CloseRefused", 2, Fault(Service::CloseFile, 0x1F), Operation::CloseFile,
                   kStatusNotFound},
        StatusCase{"Dos2NoMemoryStill96", 2, NoMemory, Operation::OpenInput, kStatusNoMemory}),
    testing_support::RowName());

// --- A full disk: "34", and what stays on the disk ---

class FullDiskTest : public ::testing::Test {
 protected:
  void OpenOut() { ASSERT_EQ(OpenOutput(process, out.file, kOpenOutSite), kCallSucceeded); }
  // Writes 70-character lines until a write fails; returns the bytes they stand for.
  std::string WriteUntilFailure() {
    std::string intended;
    for (int i = 0; i < 200; ++i) {
      out.file.RecordToChange() = Padded(std::string(69, static_cast<char>('a' + i % 26)) + "|");
      const LineBytes line = FormatLine(out.file.Record(), kRecordLength, i > 0);
      intended.append(line.View().begin(), line.View().end());
      if (WriteRecord(process, out.file, kRecordLength, kWriteSite) != kCallSucceeded) break;
    }
    return intended;
  }

  sim::SimulatedPc pc;
  ProcessState process{pc};
  NamedFile out{"CHAIN.OUT", false, 9};
};

TEST_F(FullDiskTest, BlockWriteCutShortGives34AndKeepsWhatDosWrote) {
  pc.Disk().SetBytesLeft('C', 1500);
  OpenOut();
  const std::string intended = WriteUntilFailure();
  EXPECT_EQ(out.file.Status(), kStatusDiskFull);
  EXPECT_EQ(out.file.State(), OpenState::OpenForOutput);
  EXPECT_GT(intended.size(), 2 * kBlockSize) << "it failed at the second block's write";
  EXPECT_EQ(pc.Disk().File(kOutPath), intended.substr(0, 1500));

  EXPECT_EQ(CloseFile(process, out.file, CloseKind::OrdinaryClose, kCloseOutSite), kCallFailed);
  EXPECT_EQ(out.file.Status(), kStatusDiskFull) << "the close writes once more and fails too";
  EXPECT_EQ(out.file.State(), OpenState::ClosedOrdinary);
  EXPECT_EQ(pc.Disk().File(kOutPath), intended.substr(0, 1500)) << "and has no end mark";
  EXPECT_EQ(pc.Disk().OpenHandles(), 1u) << "the handle stays open after a failed last write";
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

TEST_F(FullDiskTest, CloseOnNearlyFullDiskGives34) {
  pc.Disk().SetBytesLeft('C', 10);
  OpenOut();
  out.file.RecordToChange() = Padded("HELLO WORLD");
  EXPECT_EQ(WriteRecord(process, out.file, kRecordLength, kWriteSite), kCallSucceeded)
      << "the line stays in the block";
  EXPECT_EQ(CloseFile(process, out.file, CloseKind::OrdinaryClose, kCloseOutSite), kCallFailed);
  EXPECT_EQ(out.file.Status(), kStatusDiskFull);
  EXPECT_EQ(pc.Disk().File(kOutPath), "HELLO WORL");
  EXPECT_EQ(pc.Disk().OpenHandles(), 1u);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

TEST_F(FullDiskTest, CloseWithExactlyEnoughRoomSucceeds) {
  pc.Disk().SetBytesLeft('C', 13);
  OpenOut();
  out.file.RecordToChange() = Padded("HELLO WORLD");
  WriteRecord(process, out.file, kRecordLength, kWriteSite);
  EXPECT_EQ(CloseFile(process, out.file, CloseKind::OrdinaryClose, kCloseOutSite), kCallSucceeded);
  EXPECT_EQ(pc.Disk().File(kOutPath), "HELLO WORLD\r\x1A");
  EXPECT_EQ(pc.Disk().OpenHandles(), 0u);
}

// A block goes out without a seek while the handle stands where it begins; after a write
// DOS cut short it needs one, and DOS refusing that seek gives the refusal's status.
TEST_F(FullDiskTest, RefusedSeekAfterACutGivesItsStatus) {
  pc.AddShortWrite({1, 100, false});
  pc.AddFault({Service::SeekFile, 1, 0x19, false});
  OpenOut();
  WriteUntilFailure();
  ASSERT_EQ(out.file.Status(), kStatusDiskFull);
  EXPECT_EQ(WriteRecord(process, out.file, kRecordLength, kWriteSite), kCallFailed);
  EXPECT_EQ(out.file.Status(), kStatusOtherRefusal);
  ASSERT_EQ(pc.CallsOf(Service::SeekFile).size(), 1u);
  EXPECT_EQ(pc.CallsOf(Service::SeekFile)[0].error, 0x19);
  EXPECT_EQ(pc.CallsOf(Service::WriteFile).size(), 1u) << "nothing is written after the refusal";
}

TEST_F(FullDiskTest, ShortWriteFaultAtBlockWriteGives34) {
  pc.AddShortWrite({1, 100, false});
  OpenOut();
  const std::string intended = WriteUntilFailure();
  EXPECT_EQ(out.file.Status(), kStatusDiskFull);
  EXPECT_EQ(pc.Disk().File(kOutPath), intended.substr(0, 100));
  EXPECT_EQ(pc.CallsOf(Service::WriteFile).size(), 1u) << "the write stops at the failure";
}

// --- What the user meets: the program's two files, ending through the fatal stop ---

struct DoorRun {
  explicit DoorRun(std::string_view door_name = "\\ZELK\\CHAIN.TXT")
      : door(door_name, true), out("CHAIN.OUT", true, 9) {}

  // The main procedure's use of its files: open both, copy every line, close the door
  // file, close CHAIN.OUT unless `leave_out_open`, stop.
  int Run(sim::SimulatedPc& pc, bool leave_out_open = false) {
    return pc.Run([&](ProcessState& process) {
      OpenInput(process, door.file, kOpenDoorSite);
      OpenOutput(process, out.file, kOpenOutSite);
      while (ReadNext(process, door.file, kReadSite) == kCallSucceeded) {
        out.file.RecordToChange() = door.file.Record();
        WriteRecord(process, out.file, kRecordLength, kWriteSite);
      }
      CloseFile(process, door.file, CloseKind::OrdinaryClose, kCloseDoorSite);
      if (!leave_out_open) CloseFile(process, out.file, CloseKind::OrdinaryClose, kCloseOutSite);
      StopProgram(process, kStopSite);
    });
  }

  NamedFile door;
  NamedFile out;
};

std::string DoorText(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += "Line " + std::to_string(i) + std::string(60, '.') + "\r\n";
  return text;
}

void ExpectByteByByteOnStandardError(const sim::SimulatedPc& pc) {
  std::size_t to_error = 0;
  for (const sim::Call& call : pc.CallsOf(Service::WriteFile)) {
    if (call.handle != dos::kStandardError) continue;
    ++to_error;
    EXPECT_EQ(call.bytes.size(), 1u);
  }
  EXPECT_EQ(to_error, pc.Output(dos::kStandardError).size());
  EXPECT_EQ(pc.Output(dos::kStandardOutput), "") << "the report never goes to standard output";
}

struct AbortCase {
  const char* name;
  std::function<void(sim::SimulatedPc&)> set_up;
  std::string door_name;
  std::string report;
};

class FileAbortTest : public ::testing::TestWithParam<AbortCase> {};

TEST_P(FileAbortTest, ReportsOnceAndEndsWith99) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, DoorText(3));
  GetParam().set_up(pc);
  const std::optional<std::string> out_before = pc.Disk().File(kOutPath);
  const std::optional<std::string> door_before = pc.Disk().File(kDoorPath);
  const std::size_t others_on_door = pc.Disk().HandlesOn(kDoorPath);
  DoorRun run(GetParam().door_name);
  EXPECT_EQ(run.Run(pc), 99);
  EXPECT_EQ(pc.Output(dos::kStandardError), GetParam().report);
  ExpectByteByByteOnStandardError(pc);
  EXPECT_EQ(pc.Disk().File(kOutPath), out_before) << "CHAIN.OUT is neither made nor touched";
  EXPECT_EQ(pc.Disk().File(kDoorPath), door_before);
  EXPECT_FALSE(run.door.file.IsOpen());
  EXPECT_FALSE(run.out.file.IsOpen());
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
  EXPECT_EQ(pc.Disk().HandlesOn(kDoorPath), others_on_door) << "the stop closed the door file";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FileAbortTest,
    ::testing::Values(AbortCase{"DoorFileMissing", DoorRemoved, "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 92 on C:CHAIN.TXT", "0A01")},
                      AbortCase{"DirectoryMissing", Nothing, "\\NOSUCH\\CHAIN.TXT",
                                Report("QV: File status 92 on C:CHAIN.TXT", "0A01")},
                      AbortCase{"DriveGivenInName", Nothing, "A:\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 92 on A:CHAIN.TXT", "0A01")},
                      AbortCase{"BlankAfterDirectory", Nothing, "\\ZELK\\ CHAIN.TXT",
                                Report("QV: File status 94 on <UNOPENED-FILE>", "0A01")},
                      AbortCase{"NameOfNine", Nothing, "\\ZELK\\CHAINFILE1.TXT",
                                Report("QV: File status 94 on <UNOPENED-FILE>", "0A01")},
                      AbortCase{"NoMemory", NoMemory, "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 96 on <UNOPENED-FILE>", "0A01")},
                      AbortCase{"DoorAccessDenied", Fault(Service::OpenFile, dos::kAccessDenied),
                                "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 91 on C:CHAIN.TXT", "0A01")},
                      AbortCase{"DoorHeldForWriting", DoorHeldForWriting, "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 97 on C:CHAIN.TXT", "0A01")},
                      AbortCase{"OutputProtected",
                                [](sim::SimulatedPc& pc) {
                                  pc.Disk().AddFile(kOutPath,
                                                    "X\x1A"
                                                    "data");
                                },
                                "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 9I on C:CHAIN.OUT", "0A02")},
                      AbortCase{"OutputReadOnly", OutputReadOnly, "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 91 on C:CHAIN.OUT", "0A02")},
                      AbortCase{"OutputWriteProtected", WriteProtected, "\\ZELK\\CHAIN.TXT",
                                Report("QV: File status 97 on C:CHAIN.OUT", "0A02")}),
    testing_support::RowName());

TEST(FileAbortTest, EndOfFileIsNoErrorAndWritesNothingToStandardError) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, DoorText(33));
  DoorRun run;
  EXPECT_EQ(run.Run(pc), 0);
  EXPECT_EQ(run.door.file.Status(), kStatusSuccess) << "the close after the end of file";
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
  for (const sim::Call& call : pc.CallsOf(Service::WriteFile)) {
    EXPECT_NE(call.handle, dos::kStandardError);
  }
  EXPECT_EQ(pc.Disk().File(kOutPath), DoorText(33).substr(0, DoorText(33).size() - 1) + "\x1A");
}

TEST(FileAbortTest, EndOfFileComesBackToTheCallerOfAnAbortingFile) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, "");
  NamedFile door("\\ZELK\\CHAIN.TXT", true);
  CallStatus read = kCallSucceeded;
  FileStatus status_after_read;
  const int status = pc.Run([&](ProcessState& process) {
    OpenInput(process, door.file, kOpenDoorSite);
    read = ReadNext(process, door.file, kReadSite);
    status_after_read = door.file.Status();
    StopProgram(process, kStopSite);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, kCallFailed);
  EXPECT_EQ(status_after_read, kStatusEndOfFile);
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
}

std::vector<std::size_t> WritesTo(const sim::SimulatedPc& pc, dos::Handle handle) {
  std::vector<std::size_t> at;
  const std::vector<sim::Call>& calls = pc.Calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].service == Service::WriteFile && calls[i].handle == handle) at.push_back(i);
  }
  return at;
}

TEST(FileAbortTest, DiskFullWhileWritingEndsAtOnceWhenFinalCloseFailsToo) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, DoorText(40));
  pc.Disk().SetBytesLeft('C', 1100);
  DoorRun run;
  EXPECT_EQ(run.Run(pc), 99);
  EXPECT_EQ(pc.Output(dos::kStandardError), Report("QV: File status 34 on C:CHAIN.OUT", "0A04"))
      << "one report only";
  const std::string written = *pc.Disk().File(kOutPath);
  EXPECT_EQ(written, DoorText(40).substr(0, 1100)) << "incomplete, no end mark";
  const dos::Handle out_handle = pc.CallsOf(Service::CreateNewFile)[0].handle;
  const std::vector<std::size_t> out_writes = WritesTo(pc, out_handle);
  ASSERT_EQ(out_writes.size(), 3u) << "two blocks, then the final close's one more try";
  EXPECT_GT(out_writes[2], WritesTo(pc, dos::kStandardError).back())
      << "the final close writes after the report";
  EXPECT_EQ(pc.Disk().HandlesOn(kDoorPath), 1u) << "the door file is left for DOS to close";
  EXPECT_EQ(run.out.file.State(), OpenState::ClosedFinal);
  EXPECT_TRUE(run.door.file.IsOpen());
}

TEST(FileAbortTest, DiskFullAtCloseOfOutputReportsTheCloseAndLeavesDoorFile) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, DoorText(3));
  pc.Disk().SetBytesLeft('C', 100);
  DoorRun run;
  EXPECT_EQ(run.Run(pc), 99);
  EXPECT_EQ(pc.Output(dos::kStandardError), Report("QV: File status 34 on C:CHAIN.OUT", "0A06"));
  EXPECT_EQ(pc.Disk().File(kOutPath), DoorText(3).substr(0, 100));
  EXPECT_EQ(pc.Disk().File(kDoorPath), DoorText(3));
  EXPECT_EQ(run.door.file.State(), OpenState::ClosedOrdinary) << "closed by the program before";
  EXPECT_EQ(pc.Disk().HandlesOn(kDoorPath), 0u);
}

TEST(FileAbortTest, DiskFullWhenTheStopClosesOutputTurnsExitStatusTo99) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, DoorText(5));
  pc.Disk().SetBytesLeft('C', 200);
  DoorRun run;
  EXPECT_EQ(run.Run(pc, true), 99) << "instead of 0";
  EXPECT_EQ(pc.Output(dos::kStandardError), Report("QV: File status 34 on C:CHAIN.OUT", "0AFF"))
      << "the location is the stop request's";
  EXPECT_EQ(pc.Disk().File(kOutPath), DoorText(5).substr(0, 200));
  EXPECT_EQ(run.out.file.State(), OpenState::ClosedFinal);
}

TEST(FileAbortTest, StopClosesOutputWithAllItsLinesAfterShortDoorFile) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, DoorText(5));
  DoorRun run;
  EXPECT_EQ(run.Run(pc, true), 0);
  EXPECT_EQ(pc.Disk().File(kOutPath), DoorText(5).substr(0, DoorText(5).size() - 1) + "\x1A");
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
}

}  // namespace
}  // namespace kvasdorn
