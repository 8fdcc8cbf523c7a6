/*
 * Checks the existence test and the open, seek, read, write and close of the data file against an
 * in-memory file port. Failures are raised in an ErrorState, so a test prepares the entry or a
 * failing call in MemoryFiles, runs the steps it needs, then looks at the error word, the stored
 * bytes and the recorded port calls. A full update seeks before the read and again before the
 * write. FailCall selects a call by its number, so a port call added or dropped in the tool shifts
 * the numbers used here.
 */
#include "tool/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "fakes/failing_allocator.h"
#include "fakes/fake_process.h"
#include "fakes/memory_files.h"

namespace dunrovik {
namespace {

class DataFileTest : public ::testing::Test {
 protected:
  // Creates the entry when it is not there yet, so a test of a missing file must not call it.
  std::vector<uint8_t>& Bytes() { return files.files[kDataFileName].bytes; }

  FakeProcess process;
  // Built on the process above it, as data is on files and errors: keep the declaration order,
  // since members are built in it and destroyed in reverse.
  ErrorState errors{process};
  MemoryFiles files;
  DataFileAccess data{files, errors};
};

struct ExistsCase {
  const char* name;
  uint32_t attributes;  // as FindFirst reports them, beside the normal or directory bit
  const char* asked;
  bool expected;
  // FindFirst calls expected: 0 where the name alone settles the answer, as for an empty name, a
  // wildcard or a bare drive.
  int lookups;
};

class FileExistsTest : public ::testing::TestWithParam<ExistsCase> {};

TEST_P(FileExistsTest, AnswersFromTheDirectoryLookupOnly) {
  const ExistsCase c = GetParam();
  MemoryFiles files;
  // An entry is stored even under names such as "A?" or "C:", so a false answer there cannot come
  // from a missing entry.
  files.files[c.name].directory = (c.attributes & kAttributeDirectory) != 0;
  files.files[c.name].attributes = c.attributes;
  EXPECT_EQ(FileExists(files, c.asked), c.expected);
  int lookups = 0;
  // Searching backwards from position 0 can match only at the start, so this adds 1 for each call
  // that begins with FindFirst.
  for (const std::string& call : files.calls) lookups += call.rfind("FindFirst", 0) == 0;
  EXPECT_EQ(lookups, c.lookups);
  EXPECT_EQ(files.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileExistsTest,
    ::testing::Values(ExistsCase{"MYSTIC.DAT", 0, "MYSTIC.DAT", true, 1},
                      ExistsCase{"MYSTIC.DAT", kAttributeDirectory, "MYSTIC.DAT", false, 1},
                      ExistsCase{"MYSTIC.DAT", kAttributeVolumeLabel, "MYSTIC.DAT", false, 1},
                      // read-only, hidden, system, archive: still a file
                      ExistsCase{"MYSTIC.DAT", 0x27, "MYSTIC.DAT", true, 1},
                      ExistsCase{"OTHER.DAT", 0, "MYSTIC.DAT", false, 1},
                      ExistsCase{"", 0, "", false, 0}, ExistsCase{"A?", 0, "A?", false, 0},
                      ExistsCase{"*", 0, "*", false, 0}, ExistsCase{"C:", 0, "C:", false, 0}));

TEST(FileExistsFailureTest, FailedCloseOfTheLookupAnswersFalse) {
  MemoryFiles files;
  files.files[kDataFileName] = {};
  // Call 2 is the FindClose, after a FindFirst that did find the file; its failure turns the
  // answer to false.
  files.FailCall(2, 6);
  EXPECT_FALSE(FileExists(files, kDataFileName));
}

// Both attempts open an existing file only: a missing one is "File not found", nothing created.
TEST_F(DataFileTest, OpenOfAMissingFileRaisesFileNotFoundAndCreatesNothing) {
  data.OpenDataFile(kDataFileName);
  EXPECT_FALSE(data.is_open());
  EXPECT_EQ(errors.CurrentErrorNumber(), 53);
  EXPECT_EQ(files.calls, (std::vector<std::string>{"Open MYSTIC.DAT rw", "Open MYSTIC.DAT r"}));
  EXPECT_TRUE(files.files.empty()) << "the open created a data file";
}

TEST_F(DataFileTest, OpenOfAnExistingFileIsNoFailure) {
  Bytes() = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xE8, 3, 0, 0, 9};
  data.OpenDataFile(kDataFileName);
  EXPECT_TRUE(data.is_open());
  EXPECT_EQ(errors.word(), 0);
  EXPECT_EQ(files.calls[0], "Open MYSTIC.DAT rw");
  // The open rewinds the file; the call between, at index 1, asks for the file type.
  EXPECT_EQ(files.calls[2], "SetPosition 0");
}

// Positions count from 1, so 10 is offset 9. The field holds its low byte first: E8 03 00 00 is
// 1000, and the FF FF FF 7F written over it is 2147483647.
TEST_F(DataFileTest, ReadReplaceAtPositionTenChangesOnlyBytesNineToTwelve) {
  Bytes() = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xE8, 3, 0, 0, 9, 10};
  data.OpenDataFile(kDataFileName);
  data.SeekDataFile(10);
  uint8_t field[4];
  data.ReadDataField(field);
  EXPECT_EQ(field[0], 0xE8);
  EXPECT_EQ(field[1], 3);
  // The read moved the position past the field, from offset 9 to 13; without a second seek the
  // write would land behind it.
  data.SeekDataFile(10);
  data.WriteDataField({0xFF, 0xFF, 0xFF, 0x7F});
  data.CloseDataFile();
  EXPECT_EQ(errors.word(), 0);
  EXPECT_EQ(Bytes(),
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0x7F, 9, 10}));
  EXPECT_EQ(files.open_handles(), 0);
}

struct ShortFileCase {
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 4> field;
};

class ShortFileTest : public ::testing::TestWithParam<ShortFileCase> {};

TEST_P(ShortFileTest, MissingBytesReadAsZeroAndWriteGrowsToThirteen) {
  FakeProcess process;
  ErrorState errors{process};
  MemoryFiles files;
  files.files[kDataFileName].bytes = GetParam().bytes;
  DataFileAccess data{files, errors};
  data.OpenDataFile(kDataFileName);
  data.SeekDataFile(10);
  // Filled with a value other than zero, so that zeros found afterwards must have been put there
  // by the read.
  uint8_t field[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  data.ReadDataField(field);
  EXPECT_EQ(std::to_array(field), GetParam().field);
  data.SeekDataFile(10);
  data.WriteDataField({1, 2, 3, 4});
  data.CloseDataFile();
  EXPECT_EQ(errors.word(), 0);
  const std::vector<uint8_t>& after = files.files[kDataFileName].bytes;
  // Must stop the test on a wrong size, since the iterators below reach 9 bytes in.
  ASSERT_EQ(after.size(), 13u);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 9, after.end()),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  // Only bytes before the field must survive: 9 of an 11-byte file, none of an empty one.
  const size_t kept = std::min<size_t>(GetParam().bytes.size(), 9);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + kept, GetParam().bytes.begin()));
}

// The files end before any byte, right in front of the field, and two and three bytes into it.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ShortFileTest,
    ::testing::Values(ShortFileCase{{}, {0, 0, 0, 0}},
                      ShortFileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 0}},
                      ShortFileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 1}, {5, 1, 0, 0}},
                      ShortFileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 1, 7}, {5, 1, 7, 0}}));

TEST_F(DataFileTest, ReadOnlyFileOpensReadOnlyAndWriteRaisesPermissionDenied) {
  Bytes() = std::vector<uint8_t>(20, 0x11);
  files.files[kDataFileName].read_only = true;
  data.OpenDataFile(kDataFileName);
  // The refused read-write attempt leaves no trace in the error word once the read-only one
  // succeeds.
  EXPECT_EQ(errors.word(), 0);
  EXPECT_EQ(files.calls[1], "Open MYSTIC.DAT r");
  data.SeekDataFile(10);
  data.WriteDataField({1, 2, 3, 4});
  // A raised failure sets bit 15 beside its number, here 0x8000 | 70. The refused write also
  // stores fewer than four bytes, which must not replace that number.
  EXPECT_EQ(errors.word(), 0x8000 | kErrorPermissionDenied) << "no Disk full on top of it";
  EXPECT_EQ(Bytes(), std::vector<uint8_t>(20, 0x11));
}

TEST_F(DataFileTest, FileHeldElsewhereRaisesPermissionDeniedAndOpensNothing) {
  files.files[kDataFileName].held_elsewhere = true;
  data.OpenDataFile(kDataFileName);
  EXPECT_EQ(errors.word(), 0x8000 | kErrorPermissionDenied);
  EXPECT_FALSE(data.is_open());
  // The two open attempts and nothing more: no file type query and no rewind follow.
  EXPECT_EQ(files.calls.size(), 2u);
}

TEST_F(DataFileTest, OpenFailureRaisesMappingOfTheSecondAttempt) {
  // The first attempt meets a sharing violation, the second ERROR_PATH_NOT_FOUND.
  files.files[kDataFileName].held_elsewhere = true;
  files.FailCall(2, 3);
  data.OpenDataFile(kDataFileName);
  // Error 76 belongs to the second attempt's code 3; the sharing violation of the first would have
  // given 70.
  EXPECT_EQ(errors.CurrentErrorNumber(), 76);
}

TEST_F(DataFileTest, NoStorageForTheRecordRaisesOutOfMemoryBeforeAnyCall) {
  AllocationFaults::FailAll(true);
  data.OpenDataFile(kDataFileName);
  // The faults are shared beyond this test and the fixture has no TearDown to clear them, so they
  // end before the checks.
  AllocationFaults::Reset();
  EXPECT_EQ(errors.word(), 0x8000 | kErrorOutOfMemory);
  EXPECT_TRUE(files.calls.empty());
  EXPECT_FALSE(data.is_open());
}

TEST_F(DataFileTest, SeekOnSomethingNotADiskFileRaisesBadFileMode) {
  files.files[kDataFileName].type = 3;  // a pipe
  data.OpenDataFile(kDataFileName);
  ASSERT_EQ(errors.word(), 0);
  data.SeekDataFile(10);
  EXPECT_EQ(errors.word(), 0x8000 | kErrorBadFileMode);
  // That last call is the rewind made by the open; the seek would have added a SetPosition 9.
  EXPECT_EQ(files.calls.back(), "SetPosition 0") << "no positioning was attempted";
}

TEST_F(DataFileTest, FailedFileTypeCountsAsNotADiskFileWithoutRaising) {
  files.files[kDataFileName] = {};
  // Call 2 is the file type query. Its failure stays silent at the open and shows only when the
  // seek needs a disk file.
  files.FailCall(2, 1);
  data.OpenDataFile(kDataFileName);
  EXPECT_EQ(errors.word(), 0);
  data.SeekDataFile(10);
  EXPECT_EQ(errors.CurrentErrorNumber(), kErrorBadFileMode);
}

TEST_F(DataFileTest, ShortWriteRaisesDiskFull) {
  Bytes() = std::vector<uint8_t>(13, 0);
  // No port call is set to fail: Disk full comes from only 2 of the 4 bytes being taken.
  files.write_limit = 2;
  data.OpenDataFile(kDataFileName);
  data.SeekDataFile(10);
  data.WriteDataField({1, 2, 3, 4});
  EXPECT_EQ(errors.word(), 0x8000 | kErrorDiskFull);
}

struct StepFailure {
  int call;  // the file-port call that fails: 3 first seek, 4 read, 5 write... see below
  uint32_t code;
  ErrorNumber expected;
};

class StepFailureTest : public ::testing::TestWithParam<StepFailure> {};

// Calls of a full update: 1 Open, 2 FileType, 3 SetPosition 0, 4 SetPosition 9, 5 Read,
// 6 SetPosition 9, 7 Write, 8 Close.
TEST_P(StepFailureTest, FailureOfAnyCallRaisesItsMapping) {
  FakeProcess process;
  ErrorState errors{process};
  MemoryFiles files;
  files.files[kDataFileName].bytes = std::vector<uint8_t>(13, 0x22);
  // Set before the open, so that the open is call 1 of the list above.
  files.FailCall(GetParam().call, GetParam().code);
  DataFileAccess data{files, errors};
  data.OpenDataFile(kDataFileName);
  data.SeekDataFile(10);
  uint8_t field[4];
  data.ReadDataField(field);
  data.SeekDataFile(10);
  data.WriteDataField({1, 2, 3, 4});
  data.CloseDataFile();
  // Nothing stops the sequence at the failing step, so its number must outlast the later steps:
  // code 38 on the read still gives 62 after the write and close.
  EXPECT_EQ(errors.CurrentErrorNumber(), GetParam().expected);
  EXPECT_FALSE(data.is_open());
}

// Two calls show the wiring: a failing call raises the number the failure mapping gives for its
// code (the mapping itself is checked code by code in failure_mapping_test, and every call of a
// run failing with every code in file_faults_test).
INSTANTIATE_TEST_SUITE_P(Calls, StepFailureTest,
                         ::testing::Values(StepFailure{5, 38, 62}, StepFailure{7, 5, 70}));

TEST_F(DataFileTest, CloseReleasesTheRecordEvenWhenCloseFails) {
  Bytes() = std::vector<uint8_t>(13, 0);
  data.OpenDataFile(kDataFileName);
  // Numbers count from the first call on the port, not from here: the open already made calls 1 to
  // 3.
  files.FailCall(4, 6);  // the Close
  data.CloseDataFile();
  EXPECT_FALSE(data.is_open());
  EXPECT_EQ(errors.CurrentErrorNumber(), 51);
}

TEST_F(DataFileTest, FatalCodeEndsTheProcess) {
  Bytes() = std::vector<uint8_t>(13, 0);
  files.FailCall(4, 9);  // ERROR_INVALID_BLOCK on the seek
  data.OpenDataFile(kDataFileName);
  data.SeekDataFile(10);
  // The fake records the end and returns, so the test can check that a fatal code ends the process
  // with 255.
  EXPECT_EQ(process.ended_with(), 255u);
}

}  // namespace
}  // namespace dunrovik
