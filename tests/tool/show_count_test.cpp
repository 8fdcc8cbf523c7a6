// The show request on in-memory files: the count read as a run reads it, printed as one line,
// nothing changed; every way it can fail, with its exit code and report.
#include "tool/show_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/start_outcome.h"

namespace dunrovik {
namespace {

// A start with the tail --show in a folder whose MYSTIC.DAT is `file` (none when nothing).
StartOutcome Show(std::optional<MemoryFile> file, int failing_call = 0, uint32_t code = 0) {
  return StartWith({"\"dunrovik\" --show", 11, std::move(file), failing_call, code});
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) {
  return bytes;
}

TEST(ShowCountTest, PrintsTheCountAsARunReadsItAndChangesNoByte) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* shown;
  } kCases[] = {
      {kDataFileBefore, "731<EOL>"},
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0xe8, 0x03, 0x00, 0x00}), "1000<EOL>"},
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}), "-1<EOL>"},  // signed
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80, 9}), "-2147483648<EOL>"},
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}), "2147483647<EOL>"},
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00}), "0<EOL>"},
      // A short file: the bytes present count, the rest as zero; the file does not grow.
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x01}), "261<EOL>"},
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}), "0<EOL>"},
      {Bytes({}), "0<EOL>"},
  };
  for (const auto& c : kCases) {
    const StartOutcome outcome = Show(MemoryFile{c.bytes});
    EXPECT_EQ(outcome.standard_output, c.shown);
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(outcome.exit_code, 0u);
    ASSERT_TRUE(outcome.data_file.has_value());
    EXPECT_EQ(outcome.data_file->bytes, c.bytes) << c.shown;
    EXPECT_TRUE(outcome.console_calls.empty());
  }
}

TEST(ShowCountTest, LooksUpTheNameThenOpensSharedForReadingOnlyAndClosesAgain) {
  const StartOutcome outcome = Show(MemoryFile{kDataFileBefore});
  const std::vector<std::string> expected = {"FindFirst MYSTIC.DAT",
                                             "FindClose",
                                             "OpenShared MYSTIC.DAT",
                                             "FileType",
                                             "SetPosition 0",
                                             "SetPosition 9",
                                             "Read 4",
                                             "Close"};
  EXPECT_EQ(outcome.file_calls, expected);
}

TEST(ShowCountTest, EachFailureEndsWithItsNumberAndItsReportOnStandardError) {
  MemoryFile device{kDataFileBefore};
  device.type = 2;  // FILE_TYPE_CHAR
  MemoryFile pipe{kDataFileBefore};
  pipe.type = 3;  // FILE_TYPE_PIPE
  MemoryFile held{kDataFileBefore};
  held.held_elsewhere = true;
  MemoryFile folder;
  folder.directory = true;
  MemoryFile read_only{kDataFileBefore};
  read_only.read_only = true;
  const struct {
    const char* what;
    std::optional<MemoryFile> file;
    int failing_call;
    uint32_t code;
    uint32_t exit_code;
    const char* report;
  } kCases[] = {
      {"no file", std::nullopt, 0, 0, 2, "*** Error: File .\\Mystic.Dat not found<EOL>"},
      {"a folder of that name", folder, 0, 0, 2, "*** Error: File .\\Mystic.Dat not found<EOL>"},
      {"a device", device, 0, 0, 54, "*** ABend 54 : Bad file mode<EOL>"},
      {"a FIFO", pipe, 0, 0, 54, "*** ABend 54 : Bad file mode<EOL>"},
      {"held without sharing", held, 0, 0, 70, "*** ABend 70 : Permission denied<EOL>"},
      {"gone since the lookup", MemoryFile{kDataFileBefore}, 3, 2, 53,
       "*** ABend 53 : File not found<EOL>"},
      {"open refused", MemoryFile{kDataFileBefore}, 3, 5, 70,
       "*** ABend 70 : Permission denied<EOL>"},
      {"read failing", MemoryFile{kDataFileBefore}, 7, 31, 72,
       "*** ABend 72 : Disk media error<EOL>"},
      {"close failing", MemoryFile{kDataFileBefore}, 8, 6, 51,
       "*** ABend 51 : Internal error<EOL>"},
  };
  for (const auto& c : kCases) {
    const StartOutcome outcome = Show(c.file, c.failing_call, c.code);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(outcome.standard_error, c.report) << c.what;
    EXPECT_EQ(outcome.standard_output, "") << c.what;
    EXPECT_TRUE(outcome.console_calls.empty()) << c.what;
    EXPECT_EQ(outcome.data_file.has_value(), c.file.has_value()) << c.what;  // nothing created
    if (c.file) {
      EXPECT_EQ(outcome.data_file->bytes, c.file->bytes) << c.what;
    }
  }
  // A read-only file is no obstacle: the show request never writes.
  EXPECT_EQ(Show(read_only).standard_output, "731<EOL>");
}

TEST(ShowCountTest, AFailedReadStillClosesTheFile) {
  MemoryConsole console;
  MemoryFiles files;
  files.files[kDataFileName] = MemoryFile{kDataFileBefore};
  files.FailCall(7, 31);  // the Read
  FakeProcess process("\"dunrovik\" -s");
  process.tail_offset = 11;
  StartProcess({console, files, process}, kTestTexts);
  EXPECT_EQ(process.ended_with(), 72u);
  EXPECT_EQ(files.calls.back(), "Close");
  EXPECT_EQ(files.open_handles(), 0);
}

}  // namespace
}  // namespace dunrovik
