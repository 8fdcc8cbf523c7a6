// Fault injection into the file port: every call a run makes fails in turn with every Windows
// error code of the failure mapping (and some beyond it), and reads and writes come up short. The
// outcome of each run is derived from the rules (which call failed, how its failure is treated,
// which number the code maps to), never from recorded output; the calls of a run are written out
// in the order the run makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/documented_tables.h"
#include "fakes/failure_table.h"
#include "tool_run.h"

namespace dunrovik::stress {
namespace {

constexpr uint32_t kFatalExit = 255;
constexpr std::size_t kFieldOffset = 9;

std::vector<uint32_t> CodesUnderTest() {
  std::vector<uint32_t> codes;
  for (uint32_t code = 1; code <= 39; ++code) codes.push_back(code);
  for (uint32_t code : {40u, 50u, 87u, 112u, 183u, 995u, 0xFFFFFFFFu}) codes.push_back(code);
  return codes;
}

struct Expected {
  uint32_t exit_code = 0;
  uint32_t written = 4;  // bytes of the new value that reach the file
};

// The file-port calls of a run that updates the field, in the order the run makes them: the
// existence test, the open (read-write first) and the question whether it is a disk file, the
// rewind after the open, the positioning and read of the field, the positioning and write of it,
// the close.
const std::vector<std::string> kCleanCalls = {
    "FindFirst MYSTIC.DAT", "FindClose", "Open MYSTIC.DAT rw", "FileType", "SetPosition 0",
    "SetPosition 9",        "Read 4",    "SetPosition 9",      "Write 4",  "Close",
};
constexpr std::size_t kWriteCall = 8;  // kCleanCalls[kWriteCall] is the write

// What the run must end with when call `failing` of kCleanCalls fails with `code`.
Expected ForFailedCall(std::size_t failing, uint32_t code) {
  const std::string& call = kCleanCalls[failing];
  if (call.starts_with("FindFirst") || call.starts_with("FindClose")) {
    return {2, 0};  // the existence test only answers "no"
  }
  if (call.starts_with("Open") && call.ends_with(" rw")) {
    return {70, 0};  // the read-only second attempt opens; the write is refused
  }
  if (call == "FileType") return {54, 0};  // not taken for a disk file: no positioning
  const int number = ExpectedErrorNumber(code);
  return {number >= 241 ? kFatalExit : static_cast<uint32_t>(number),
          failing > kWriteCall ? 4u : 0u};
}

// Checks the rows, the exit code and the file against the expectation.
void ExpectOutcome(const RunSetup& setup, const RunOutcome& run, const Expected& expected,
                   int32_t old_count) {
  const std::vector<std::string>& rows = run.rows;
  const int32_t value = LeadingNumber(setup.tail);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, expected.exit_code);
  const bool trapped =
      expected.exit_code != 0 && expected.exit_code != 2 && expected.exit_code != kFatalExit;
  EXPECT_EQ(CountRowsStartingWith(rows, "*** ABend"), trapped ? 1 : 0);
  if (trapped) {
    const int number = static_cast<int>(expected.exit_code);
    EXPECT_TRUE(HasRowStartingWith(rows, AbendLine(number, MessageOf(number))));
  }
  if (expected.exit_code == 0) {
    EXPECT_TRUE(HasRowStartingWith(rows, OldCountLine(old_count)));
    EXPECT_TRUE(HasRowStartingWith(rows, NewCountLine(value)));
  } else {
    EXPECT_FALSE(HasRowStartingWith(rows, "-=> Existing Caller Count"));
    EXPECT_FALSE(HasRowStartingWith(rows, "-=> Mystic Caller Count"));
  }
  EXPECT_EQ(HasRowStartingWith(rows, "*** Error: File .\\Mystic.Dat not found"),
            expected.exit_code == 2);
  if (expected.exit_code == kFatalExit) {
    EXPECT_FALSE(HasRowStartingWith(rows, " Dunrovik v1.0.G terminated"));
  } else {
    EXPECT_TRUE(HasRowStartingWith(rows, TerminationLine(expected.exit_code)));
  }
  ASSERT_TRUE(run.file.has_value());
  EXPECT_EQ(*run.file, FileAfterWrite(*setup.file, value, expected.written));
}

// The old count a file holds: the bytes of the field that exist (at most `limit` of them), zeros
// above.
int32_t StoredCount(const std::vector<uint8_t>& file, uint32_t limit = 4) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(limit, 4); ++i) {
    if (kFieldOffset + i < file.size()) count |= uint32_t{file[kFieldOffset + i]} << (8 * i);
  }
  return static_cast<int32_t>(count);
}

RunSetup FileRun(const std::string& tail, std::size_t length,
                 std::function<void(MemoryFiles&)> prepare = nullptr) {
  return RunSetup{tail, PatternedFile(length), false, std::move(prepare)};
}

const std::vector<std::size_t> kFileLengths = {0, 5, 9, 11, 13, 16, 64};
const std::vector<std::string> kTails = {"", "1234567 /P"};

TEST(FileFaultsTest, CleanRunsUpdateTheField) {
  for (const std::string& tail : kTails) {
    for (std::size_t length : kFileLengths) {
      const RunSetup setup = FileRun(tail, length);
      SCOPED_TRACE("tail '" + tail + "', file of " + std::to_string(length) + " bytes");
      ExpectOutcome(setup, RunTool(setup), Expected{0, 4}, StoredCount(*setup.file));
    }
  }
}

TEST(FileFaultsTest, EveryCallFailingWithEveryCodeEndsAsItsRuleSays) {
  int runs = 0;
  for (const std::string& tail : kTails) {
    for (std::size_t length : kFileLengths) {
      RunSetup setup = FileRun(tail, length);
      ASSERT_EQ(RunTool(setup).calls, kCleanCalls);
      for (std::size_t failing = 0; failing < kCleanCalls.size(); ++failing) {
        for (uint32_t code : CodesUnderTest()) {
          setup.prepare = [&](MemoryFiles& files) {
            files.FailCall(static_cast<int>(failing) + 1, code);
          };
          SCOPED_TRACE("tail '" + tail + "', file of " + std::to_string(length) + " bytes, " +
                       kCleanCalls[failing] + " fails with " + std::to_string(code));
          ExpectOutcome(setup, RunTool(setup), ForFailedCall(failing, code),
                        StoredCount(*setup.file));
          ++runs;
          if (HasFailure()) return;  // one case is enough to see; the rest would repeat it
        }
      }
    }
  }
  RecordProperty("runs", runs);
}

TEST(FileFaultsTest, ShortReadsFillTheCountWithZeros) {
  for (const std::string& tail : kTails) {
    for (std::size_t length : kFileLengths) {
      for (uint32_t limit = 0; limit <= 3; ++limit) {
        const RunSetup setup =
            FileRun(tail, length, [&](MemoryFiles& files) { files.read_limit = limit; });
        SCOPED_TRACE("tail '" + tail + "', file of " + std::to_string(length) +
                     " bytes, reads of at most " + std::to_string(limit));
        ExpectOutcome(setup, RunTool(setup), Expected{0, 4}, StoredCount(*setup.file, limit));
      }
    }
  }
}

TEST(FileFaultsTest, ShortWritesReportDiskFull) {
  for (const std::string& tail : kTails) {
    for (std::size_t length : kFileLengths) {
      for (uint32_t limit = 0; limit <= 3; ++limit) {
        const RunSetup setup =
            FileRun(tail, length, [&](MemoryFiles& files) { files.write_limit = limit; });
        SCOPED_TRACE("tail '" + tail + "', file of " + std::to_string(length) +
                     " bytes, writes of at most " + std::to_string(limit));
        ExpectOutcome(setup, RunTool(setup), Expected{61, limit}, StoredCount(*setup.file));
      }
    }
  }
}

}  // namespace
}  // namespace dunrovik::stress
