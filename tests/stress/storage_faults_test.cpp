// Storage that cannot be had: each storage request a run makes fails in turn (and, last, all of
// them), for several command tails, with and without the data file and with a read-only one. The
// run must always end, with its normal result or with an "Out of memory" report and exit code 7;
// the file is either untouched or holds a value the run may write.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fakes/documented_tables.h"
#include "fakes/failing_allocator.h"
#include "tool_run.h"

namespace dunrovik::stress {
namespace {

constexpr uint32_t kOutOfMemory = 7;

struct FileCase {
  const char* name;
  bool present;
  bool read_only;
  uint32_t normal_exit;
};

constexpr FileCase kFileCases[] = {
    {"writable file", true, false, 0},
    {"read-only file", true, true, 70},
    {"no file", false, false, 2},
};

const std::vector<std::string> kTails = {"", "250", "250 /P", "/P"};

// The value the run's echo line shows after "val =", or 0 when it shows no echo line.
int32_t EchoedValue(const std::vector<std::string>& rows) {
  const std::string_view head = "-=> Args specified [ ", value_head = " ] val = ";
  for (const std::string& row : rows) {
    if (!row.starts_with(head)) continue;
    const std::size_t at = row.rfind(value_head);
    return at == std::string::npos ? -1 : std::stoi(row.substr(at + value_head.size()));
  }
  return 0;
}

class StorageFaultsTest : public ::testing::Test {
 protected:
  void TearDown() override { AllocationFaults::Reset(); }

  static RunSetup SetupFor(const FileCase& file_case, const std::string& tail) {
    RunSetup setup;
    setup.tail = tail;
    if (file_case.present) setup.file = PatternedFile(16);
    setup.read_only = file_case.read_only;
    return setup;
  }

  // `exact_message`: false when every request fails, so even the message cannot be had.
  static void ExpectEnded(const FileCase& file_case, const RunSetup& setup, const RunOutcome& run,
                          bool exact_message) {
    ASSERT_TRUE(run.ended);
    const uint32_t normal = file_case.normal_exit;
    // Without the file the trap is never armed: a failure is only recorded.
    if (!file_case.present) {
      EXPECT_EQ(run.exit_code, normal);
    } else {
      EXPECT_TRUE(run.exit_code == normal || run.exit_code == kOutOfMemory) << run.exit_code;
    }
    const std::string out_of_memory = AbendLine(7, exact_message ? MessageOf(7) : "");
    const int reports = CountRowsStartingWith(run.rows, "*** ABend");
    const int normal_reports =
        normal == 70 ? CountRowsStartingWith(run.rows, AbendLine(70, "")) : 0;
    const int memory_reports = CountRowsStartingWith(run.rows, out_of_memory);
    EXPECT_EQ(reports, normal_reports + memory_reports) << "an abend report for another number";
    EXPECT_EQ(memory_reports > 0, run.exit_code == kOutOfMemory);
    EXPECT_TRUE(HasRowStartingWith(run.rows, TerminationLine(run.exit_code)));
    if (!file_case.present) {
      EXPECT_FALSE(run.file.has_value()) << "a file was created";
      return;
    }
    ASSERT_TRUE(run.file.has_value());
    // Only the argument step's copies of the tail may fail into the empty text, which makes the
    // value 0; the run shows which value it took (no echo line: 0), and that one alone may be
    // written. A failure anywhere else must not change what is written.
    const int32_t echoed = EchoedValue(run.rows);
    EXPECT_TRUE(echoed == LeadingNumber(setup.tail) || echoed == 0) << "echoed " << echoed;
    EXPECT_TRUE(*run.file == *setup.file || *run.file == FileAfterWrite(*setup.file, echoed, 4))
        << "the field holds neither the old count nor the echoed value " << echoed;
    if (file_case.read_only || run.exit_code != 0) return;
    EXPECT_NE(*run.file, *setup.file) << "a successful run left the field as it was";
  }
};

TEST_F(StorageFaultsTest, EachRequestFailingInTurnStillEndsTheRun) {
  int runs = 0;
  for (const FileCase& file_case : kFileCases) {
    for (const std::string& tail : kTails) {
      const RunSetup setup = SetupFor(file_case, tail);
      AllocationFaults::Reset();
      const RunOutcome clean = RunTool(setup);
      const int requests = AllocationFaults::requests();
      EXPECT_EQ(clean.exit_code, file_case.normal_exit);
      // Every run with the file needs at least the open file's record; only the not-found path
      // with an empty tail needs no storage at all.
      EXPECT_EQ(requests == 0, !file_case.present && tail.empty());
      for (int n = 1; n <= requests; ++n) {
        SCOPED_TRACE(std::string(file_case.name) + ", tail '" + tail + "', request " +
                     std::to_string(n) + " of " + std::to_string(requests) + " fails");
        AllocationFaults::FailRequest(n);
        const RunOutcome run = RunTool(setup);
        AllocationFaults::Reset();
        ExpectEnded(file_case, setup, run, true);
        ++runs;
        if (HasFailure()) return;
      }
    }
  }
  RecordProperty("runs", runs);
}

TEST_F(StorageFaultsTest, NoStorageAtAllStillEndsTheRun) {
  for (const FileCase& file_case : kFileCases) {
    for (const std::string& tail : kTails) {
      SCOPED_TRACE(std::string(file_case.name) + ", tail '" + tail + "', no storage at all");
      const RunSetup setup = SetupFor(file_case, tail);
      AllocationFaults::FailAll(true);
      const RunOutcome run = RunTool(setup);
      AllocationFaults::Reset();
      ExpectEnded(file_case, setup, run, false);
      // The record of the open file cannot be had: the field is never touched.
      if (run.file) {
        EXPECT_EQ(*run.file, *setup.file);
      }
    }
  }
}

}  // namespace
}  // namespace dunrovik::stress
