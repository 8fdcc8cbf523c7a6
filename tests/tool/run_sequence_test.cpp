// Whole runs of the tool in process: process start, the run sequence and process end over the
// in-memory console, the in-memory file port and a fake process port.
#include "tool/run_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/documented_tables.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_process.h"
#include "fakes/memory_console.h"
#include "fakes/memory_files.h"
#include "process/process_start.h"
#include "tool/data_file.h"

namespace dunrovik {
namespace {

const std::string kBannerLine = " Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT";
// The trailing blank belongs to the expected text, because Written keeps blanks that the tool
// wrote.
const std::string kOk = " Dunrovik v1.0.G terminated { Ok } ";

// Builds a data file whose bytes all depend on their offset, so that a write outside the field at
// offsets 9 to 12 is noticed. The count is given least significant byte first and is cut off at
// the file's length: {5, 1} with length 11 fills offsets 9 and 10 and leaves the file ending
// inside the field.
std::vector<uint8_t> FileWithCount(std::vector<uint8_t> count, size_t length = 16) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  for (size_t i = 0; i < count.size() && 9 + i < length; ++i) bytes[9 + i] = count[i];
  return bytes;
}

// Holds the three ports that a run works on. A test fills the files and the typed keys, calls Run,
// and then reads back the screen, the exit code and the bytes. The ports outlive the run, so what
// it left open or unread can be checked as well.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell's prompt line; the shell leaves the cursor at the start of the next row.
    console.Put(0, 0, "C:\\BBS>dunrovik");
    console.cursor_x = 0;
    console.cursor_y = 1;
  }
  // Runs even after a failed assertion, so a scheduled allocation failure cannot leak into the
  // next test.
  void TearDown() override { AllocationFaults::Reset(); }

  // Runs the tool with `tail` typed after the program name.
  void Run(const std::string& tail) {
    // A fresh process for each run, so no exit code from before remains. Without a tail the
    // command line ends right after the program name, with no blank.
    process = FakeProcess(tail.empty() ? "dunrovik" : "dunrovik " + tail);
    StartProcess({console, files, process});
  }

  // The cells of row y that the tool wrote (attribute 7), blanks at the end included.
  std::string Written(int y) const {
    // Scans from the right for the last cell with attribute 7 instead of trimming blanks, so the
    // blank that ends kOk is kept. A row without such a cell gives the empty string.
    std::string row = console.Row(y);
    int end = console.width();
    while (end > 0 && console.At(end - 1, y).attribute != 7) --end;
    return row.substr(0, end);
  }

  // Rows 1 .. the cursor's row as written by the tool.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    // The cursor's own row is included. Output that ends with a line end therefore adds a last
    // empty row, while the successful ending, which has none, makes kOk the last entry.
    for (int y = 1; y <= console.cursor_y; ++y) rows.push_back(Written(y));
    return rows;
  }

  // Indexing creates the file when it is absent, so a test for a missing file must not call this.
  std::vector<uint8_t>& DataFileBytes() { return files.files[kDataFileName].bytes; }
  // A run that never ended gives 0xDEAD, which no test expects, instead of passing for exit code
  // 0.
  uint32_t ExitCode() const { return process.ended_with().value_or(0xDEAD); }

  MemoryConsole console{80, 25};
  MemoryFiles files;
  FakeProcess process;
};

TEST_F(RunTest, TypicalRunWithArgumentAndPause) {
  DataFileBytes() = FileWithCount({0xDB, 0x02, 0, 0});  // 731
  // A copy, since DataFileBytes returns a reference to the bytes that the run is about to change.
  const std::vector<uint8_t> before = DataFileBytes();
  // The typed characters are echoed after the prompt on a row of their own, and the return ends
  // the wait.
  console.Type("ok\r");
  Run("250 /P");
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "-=> Args specified [ 250 /P ] val =  250  ",
                          "-=> Existing Caller Count =  731 ",
                          "-=> Mystic Caller Count set to 250 ",
                          "-=> Press any key to continue ...",
                          "ok",
                          kOk,
                      }));
  EXPECT_EQ(console.cursor_x, static_cast<int>(kOk.size())) << "no line end after Ok";
  EXPECT_EQ(ExitCode(), 0u);
  std::vector<uint8_t> expected = before;
  // 250 fits into the lowest byte, so the other three bytes of the field become 0 and everything
  // around it stays as it was.
  expected[9] = 250;
  expected[10] = expected[11] = expected[12] = 0;
  EXPECT_EQ(DataFileBytes(), expected);
  EXPECT_EQ(files.open_handles(), 0);
  // The keyboard is the one console handle that the run closes, and it does so once.
  EXPECT_EQ(console.closed, (std::vector<ConsoleHandle>{MemoryConsole::kKeyboard}));
}

TEST_F(RunTest, NoArgumentResetsToZeroWithoutEchoOrPause) {
  // E8 03 is 0x03E8, or 1000. A count other than 0 is needed to see the reset in the bytes.
  DataFileBytes() = FileWithCount({0xE8, 0x03, 0, 0});
  Run("");
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "-=> Existing Caller Count =  1000 ",
                          "-=> Mystic Caller Count reset to ZERO ",
                          kOk,
                      }));
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(DataFileBytes().begin() + 9, DataFileBytes().begin() + 13),
            (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(console.pauses, 0) << "no key was waited for";
}

struct MissingCase {
  const char* name;
  bool directory;  // a directory named like the data file instead of no entry at all
  std::string tail;
  std::string typed;
  // The error endings finish with a line end, so the expected rows close with an empty one, unlike
  // those of a successful run.
  std::vector<std::string> screen;
};

class MissingFileTest : public RunTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFileTest, ReportsNotFoundEndsWith2AndOpensNothing) {
  const MissingCase& c = GetParam();
  // The entry is touched only in the directory case, because the indexing alone would create the
  // file that has to be missing.
  if (c.directory) files.files[kDataFileName].directory = true;
  console.Type(c.typed);
  Run(c.tail);
  EXPECT_EQ(Screen(), c.screen);
  EXPECT_EQ(ExitCode(), 2u);
  // The size shows whether the run added an entry: one directory or nothing at all, as before the
  // run.
  EXPECT_EQ(files.files.size(), c.directory ? 1u : 0u) << "a file was created";
  // No recorded call may begin with Open: the existence test alone has to settle the outcome.
  for (const std::string& call : files.calls) EXPECT_EQ(call.rfind("Open", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MissingFileTest,
    ::testing::Values(MissingCase{"NoEntry",
                                  false,
                                  "5",
                                  "",
                                  {"", kBannerLine, "*** Error: File .\\Mystic.Dat not found",
                                   " Dunrovik v1.0.G terminated { Err 2 } ", ""}},
                      MissingCase{"DirectoryOfThatName",
                                  true,
                                  "",
                                  "",
                                  {"", kBannerLine, "*** Error: File .\\Mystic.Dat not found",
                                   " Dunrovik v1.0.G terminated { Err 2 } ", ""}},
                      MissingCase{"WithPauseWaitsBeforeTheTerminationLine",
                                  false,
                                  "/p",
                                  "\r",
                                  {"", kBannerLine, "*** Error: File .\\Mystic.Dat not found",
                                   "-=> Press any key to continue ...", "",
                                   " Dunrovik v1.0.G terminated { Err 2 } ", ""}}),
    [](const auto& info) { return info.param.name; });

struct CountCase {
  std::vector<uint8_t> file;
  std::string old_line;
};

class StoredCountTest : public RunTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(StoredCountTest, ReportsStoredCountAndChangesOnlyTheField) {
  DataFileBytes() = GetParam().file;
  const std::vector<uint8_t> before = DataFileBytes();
  Run("7");
  // With an argument, row 1 is empty, row 2 the banner and row 3 the argument echo, so the old
  // count stands in row 4 and the new one in row 5.
  EXPECT_EQ(Written(4), GetParam().old_line);
  EXPECT_EQ(Written(5), "-=> Mystic Caller Count set to 7 ");
  EXPECT_EQ(ExitCode(), 0u);
  std::vector<uint8_t> expected = before;
  // Files shorter than 13 bytes grow to the end of the field, and resize fills with zeros. For the
  // empty file this also expects zeros at offsets 0 to 8; the 4096-byte file keeps its length.
  expected.resize(std::max<size_t>(expected.size(), 13));
  expected[9] = 7;
  expected[10] = expected[11] = expected[12] = 0;
  EXPECT_EQ(DataFileBytes(), expected);
}

// The field is read as a signed number, so FF FF FF FF shows as -1 and 00 00 00 80 as the smallest
// value. Missing bytes count as 0: 05 01 at the end of an 11-byte file gives 5 + 256 = 261. A
// positive number has a blank in the place of its sign, and 0 is shown as a word.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredCountTest,
    ::testing::Values(
        CountCase{FileWithCount({0, 0, 0, 0}), "-=> Existing Caller Count = ZERO "},
        CountCase{FileWithCount({0xFF, 0xFF, 0xFF, 0xFF}), "-=> Existing Caller Count = -1 "},
        CountCase{FileWithCount({0xE8, 3, 0, 0}), "-=> Existing Caller Count =  1000 "},
        CountCase{FileWithCount({0, 0, 0, 0x80}), "-=> Existing Caller Count = -2147483648 "},
        CountCase{FileWithCount({5, 1}, 11), "-=> Existing Caller Count =  261 "},
        CountCase{FileWithCount({}, 9), "-=> Existing Caller Count = ZERO "},
        CountCase{{}, "-=> Existing Caller Count = ZERO "},
        CountCase{FileWithCount({0x39, 0x30, 0, 0}, 4096), "-=> Existing Caller Count =  12345 "}));

struct ArgumentCase {
  std::string tail;
  int32_t value;
  bool pause;
};

class ArgumentTest : public RunTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, TailBecomesTheArgumentValue) {
  // The count starts at 1, so the cases that store 0 prove that the field was written.
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  // Needed by the cases that pause; the others end without reading it.
  console.Type("\r");
  Run(GetParam().tail);
  const int32_t value = GetParam().value;
  // The number has a sign column, a blank unless it is negative, and two blanks after it: 7
  // appears as "val =  7  ".
  EXPECT_EQ(Written(3), "-=> Args specified [ " + GetParam().tail +
                            " ] val = " + (value < 0 ? "" : " ") + std::to_string(value) + "  ");
  // The field, least significant byte first: 2147483647 is stored as FF FF FF 7F.
  const uint32_t stored = DataFileBytes()[9] | DataFileBytes()[10] << 8 |
                          DataFileBytes()[11] << 16 | uint32_t{DataFileBytes()[12]} << 24;
  // The last byte is widened to uint32_t before its shift by 24, since a set top bit would not fit
  // into int. The comparison is then made on the unsigned bit pattern.
  EXPECT_EQ(stored, static_cast<uint32_t>(value));
  // Row 6 follows the two count lines. It holds the prompt if the run pauses and the termination
  // line if not.
  EXPECT_EQ(Written(6) == "-=> Press any key to continue ...", GetParam().pause);
  EXPECT_EQ(ExitCode(), 0u);
}

// The value is taken from the front of the tail, so "12abc" gives 12 and "/P 500" gives 0, while
// the pause switch is found anywhere and in either case, even in "x/Py". Halves go to the even
// neighbour: 0.5 gives 0, but 1.5 and 2.5 both give 2. Negative values and those above the 32-bit
// range, such as 3E9, end as 0. A tail of just a tab and a blank is not empty, so it is still
// echoed.
INSTANTIATE_TEST_SUITE_P(
    Tails, ArgumentTest,
    ::testing::Values(ArgumentCase{"250", 250, false}, ArgumentCase{"500 /P", 500, true},
                      ArgumentCase{"500 /p", 500, true}, ArgumentCase{"/P 500", 0, true},
                      ArgumentCase{"/P", 0, true}, ArgumentCase{"x/Py", 0, true},
                      ArgumentCase{"1", 1, false}, ArgumentCase{"0.51", 1, false},
                      ArgumentCase{"0.5", 0, false}, ArgumentCase{"1.5", 2, false},
                      ArgumentCase{"2.5", 2, false}, ArgumentCase{"-7", 0, false},
                      ArgumentCase{"3E9", 0, false}, ArgumentCase{"2147483647", 2147483647, false},
                      ArgumentCase{"&H10", 16, false}, ArgumentCase{"12abc", 12, false},
                      ArgumentCase{"\t7", 7, false}, ArgumentCase{"\t ", 0, false}));

TEST_F(RunTest, ControlBytesInTheTailAreEchoedAsCellsNotInterpreted) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  Run("9\t\r\x1b[2J");
  // Tab, return and escape each take a cell. Were they interpreted, the echo would jump, restart
  // or clear the screen, and row 3 would not match.
  EXPECT_EQ(Written(3), "-=> Args specified [ 9\t\r\x1b[2J ] val =  9  ");
}

struct TrappedCase {
  const char* name;
  int failing_call;  // file-port call: 1 FindFirst 2 FindClose 3 Open 4 Open r / FileType ...
  uint32_t code;
  int64_t read_only_or_type;  // 0: plain file; 1: read-only; 3: a pipe
  // Expected in three places: the ABend line, the termination line and the exit code.
  ErrorNumber number;
  bool field_written;  // the failure comes after the write: the field holds 99
};

class TrappedFailureTest : public RunTest, public ::testing::WithParamInterface<TrappedCase> {};

// File-port calls of a plain run: 1 FindFirst, 2 FindClose, 3 Open rw, 4 FileType,
// 5 SetPosition 0, 6 SetPosition 9, 7 Read, 8 SetPosition 9, 9 Write, 10 Close.
TEST_P(TrappedFailureTest, AbendReportTerminationLineAndExitCode) {
  const TrappedCase c = GetParam();
  DataFileBytes() = FileWithCount({0x11, 0x22, 0x33, 0x44});
  const std::vector<uint8_t> before = DataFileBytes();
  // A read-only file adds a call: call 3 is refused and call 4 becomes the read-only open, so the
  // later steps move back by one.
  if (c.read_only_or_type == 1) files.files[kDataFileName].read_only = true;
  if (c.read_only_or_type == 3) files.files[kDataFileName].type = 3;
  // With 0 no call is made to fail, and the error follows from the file's own state: a refused
  // write for the read-only file, a refused seek for the pipe.
  if (c.failing_call != 0) files.FailCall(c.failing_call, c.code);
  console.Type("\r");
  Run("99 /P");
  // Built piecewise: GCC 12 warns falsely (-Wrestrict) about `" " + std::to_string(n)`.
  std::string number(" ");
  number += std::to_string(c.number);
  number += ' ';
  // The same rows are expected for every step, even for a failing close, so the count lines must
  // not appear before the file work has fully succeeded.
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "-=> Args specified [ 99 /P ] val =  99  ",
                          "*** ABend" + number + ": " + std::string(MessageOf(c.number)),
                          "-=> Press any key to continue ...",
                          "",
                          " Dunrovik v1.0.G terminated { Err" + number + "} ",
                          "",
                      }));
  EXPECT_EQ(ExitCode(), c.number);
  std::vector<uint8_t> expected = before;
  // Only the failing close comes after a complete write; in the other cases the file must be byte
  // for byte what it was.
  if (c.field_written) {
    expected[9] = 99;
    expected[10] = expected[11] = expected[12] = 0;
  }
  EXPECT_EQ(DataFileBytes(), expected);
}

// The two cases that fail call 4 on a read-only file show that the second open attempt decides the
// number: code 32 gives 70, code 3 gives 76.
INSTANTIATE_TEST_SUITE_P(Steps, TrappedFailureTest,
                         ::testing::Values(TrappedCase{"ReadOnlyFile", 0, 0, 1, 70, false},
                                           TrappedCase{"OpenBothAttemptsRefused", 4, 32, 1, 70,
                                                       false},
                                           TrappedCase{"OpenPathNotFound", 4, 3, 1, 76, false},
                                           TrappedCase{"NotADiskFile", 0, 0, 3, 54, false},
                                           TrappedCase{"RewindAfterOpen", 5, 87, 0, 5, false},
                                           TrappedCase{"SeekBeforeRead", 6, 25, 0, 72, false},
                                           TrappedCase{"Read", 7, 38, 0, 62, false},
                                           TrappedCase{"SeekBeforeWrite", 8, 21, 0, 71, false},
                                           TrappedCase{"WriteDiskFull", 9, 112, 0, 61, false},
                                           TrappedCase{"WriteAccessDenied", 9, 5, 0, 70, false},
                                           TrappedCase{"Close", 10, 6, 0, 51, true}),
                         [](const auto& info) { return info.param.name; });

// A BBS or editor that saves by renaming the old file away and writing a new one, caught between
// the existence test and the open: both attempts find nothing, the run ends in the trap with 53,
// and no data file is created.
TEST_F(RunTest, FileRenamedAwayBeforeTheOpenEndsIn53AndCreatesNothing) {
  DataFileBytes() = FileWithCount({0x11, 0x22, 0x33, 0x44});
  files.before_open = [this] {
    if (files.files.contains(kDataFileName)) {
      files.files["MYSTIC.BAK"] = files.files[kDataFileName];
      files.files.erase(kDataFileName);
    }
  };
  Run("250");
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "-=> Args specified [ 250 ] val =  250  ",
                          "*** ABend 53 : File not found",
                          " Dunrovik v1.0.G terminated { Err 53 } ",
                          "",
                      }));
  EXPECT_EQ(ExitCode(), 53u);
  EXPECT_FALSE(files.files.contains(kDataFileName)) << "the open created a data file";
  EXPECT_EQ(files.files["MYSTIC.BAK"].bytes, FileWithCount({0x11, 0x22, 0x33, 0x44}));
}

TEST_F(RunTest, TrappedFailureLeavesTheFileOpenUntilTheEnd) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  files.FailCall(7, 38);  // the read
  Run("");
  // The trap does not close the data file, so its handle is still open when the run is over.
  EXPECT_EQ(files.open_handles(), 1);
  EXPECT_EQ(files.calls.back(), "Read 4") << "nothing after the failed step touches the file";
}

TEST_F(RunTest, NoStorageForTheDataFileRecordReportsOutOfMemory) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  // Requests of a run without a tail: the DataFile record is the first one.
  AllocationFaults::FailRequest(1);
  Run("");
  // Without a tail there is no echo, so the report stands in row 3. Only the first request fails,
  // which leaves storage for the message text.
  EXPECT_EQ(Written(3), "*** ABend 7 : Out of memory");
  EXPECT_EQ(ExitCode(), 7u);
}

class FatalCodeTest : public RunTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FatalCodeTest, EndsAt255AndPrintsNothingMore) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  const std::vector<uint8_t> before = DataFileBytes();
  // Call 6 is the seek before the read, so the fatal code arrives while the trap is armed and must
  // bypass it.
  files.FailCall(6, GetParam());
  console.Type("\r");
  Run("/P");
  EXPECT_EQ(ExitCode(), 255u);
  EXPECT_TRUE(process.exit_codes.empty()) << "process end is skipped";
  EXPECT_TRUE(console.closed.empty()) << "the keyboard stays open on the fatal path";
  EXPECT_EQ(Written(3), "-=> Args specified [ /P ] val =  0  ");
  // The echo ended its line and nothing followed: the cursor waits at row 4 with no report, prompt
  // or termination line.
  EXPECT_EQ(console.cursor_y, 4);
  EXPECT_EQ(Written(4), "");
  EXPECT_EQ(DataFileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(WindowsCodes, FatalCodeTest, ::testing::Values(7u, 9u, 10u));

TEST_F(RunTest, StorageFailureInTheEndingSequenceReentersTheTrap) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  files.files[kDataFileName].read_only = true;
  // One return more than the single prompt in the expected screen needs, so a second pause would
  // not run out of keys.
  console.Type("\r\r");
  // Requests with the tail "/P": 1-3 argument step, 4 DataFile record, 5 message of 70,
  // 6 tail in the pause step (fails), 7 message of 7, 8 tail, 9 upper case, 10 the typed line.
  AllocationFaults::FailRequest(6);
  Run("/P");
  // The first pass fails before it can print its prompt, so the prompt appears once. The later
  // error replaces the earlier one: the run ends with 7, not 70.
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "-=> Args specified [ /P ] val =  0  ",
                          "*** ABend 70 : Permission denied",
                          "*** ABend 7 : Out of memory",
                          "-=> Press any key to continue ...",
                          "",
                          " Dunrovik v1.0.G terminated { Err 7 } ",
                          "",
                      }));
  EXPECT_EQ(ExitCode(), 7u);
}

TEST_F(RunTest, StorageThatNeverComesBackStillEndsTheRun) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  console.Type("\r");
  AllocationFaults::FailAll(true);
  Run("/P");
  AllocationFaults::Reset();
  // The tail reads as empty and the record cannot be had; the trap fails on its own message
  // until it disarms itself, then reports with an empty message and the run ends.
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "*** ABend 7 : ",
                          " Dunrovik v1.0.G terminated { Err 7 } ",
                          "",
                      }));
  EXPECT_EQ(ExitCode(), 7u);
}

TEST_F(RunTest, FailureAtEveryPassOfTheEndingSequenceEntersTheTrapFourTimes) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  files.files[kDataFileName].read_only = true;
  // Every copy of the two-byte tail fails: before the trap is armed that is only recorded (the
  // tail reads as empty), then each pass of the pause step re-enters the trap with 7. The fourth
  // entry disarms it and still reports; the next failure is only recorded, and the run ends
  // without a pause.
  AllocationFaults::FailSize(2);
  // "/P" is the two-byte tail that the size filter hits; a tail of another length would not fail
  // here.
  Run("/P");
  AllocationFaults::Reset();
  // Four ABend lines stand for the four entries into the trap: one for the refused write and three
  // for failed copies of the tail.
  EXPECT_EQ(Screen(), (std::vector<std::string>{
                          "",
                          kBannerLine,
                          "*** ABend 70 : Permission denied",
                          "*** ABend 7 : Out of memory",
                          "*** ABend 7 : Out of memory",
                          "*** ABend 7 : Out of memory",
                          " Dunrovik v1.0.G terminated { Err 7 } ",
                          "",
                      }));
  EXPECT_EQ(ExitCode(), 7u);
}

TEST_F(RunTest, StorageFailureBeforeTheTrapIsArmedIsOnlyRecorded) {
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  AllocationFaults::FailRequest(1);  // the copy of the tail for the emptiness test
  // The tail holds 42, so the reset expected below can only come from the failed copy.
  Run("42");
  // The failed copy reads as empty: no echo line, the count is reset, the run succeeds.
  EXPECT_EQ(Written(3), "-=> Existing Caller Count =  1 ");
  EXPECT_EQ(Written(4), "-=> Mystic Caller Count reset to ZERO ");
  EXPECT_EQ(ExitCode(), 0u);
}

TEST_F(RunTest, NoConsoleAtAllStillUpdatesTheFile) {
  console.no_console = true;
  DataFileBytes() = FileWithCount({1, 0, 0, 0});
  Run("3 /P");
  // The pause switch is given and no key is typed, yet the run has to end by itself with success.
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_EQ(DataFileBytes()[9], 3);
  EXPECT_TRUE(console.writes.empty());
}

}  // namespace
}  // namespace dunrovik
