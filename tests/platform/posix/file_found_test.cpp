// The open right after the existence test: it takes the existence test's judgement of the file
// only while the name shows the same file, alike in type, mode, owners and names, in a folder
// that has not changed at all; anything else found between the two is walked to and judged anew,
// as if the existence test had not been made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "platform/posix/file.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

constexpr uid_t kUser = 65534;  // the user a BBS runs as
constexpr char kBytes[] = "0123456789abcdef";
constexpr char kWritten[] = "012345678WXYZdef";

struct ChangeCase {
  const char* title;
  bool needs_root;
  bool (*change)();  // what happens between the existence test and the open
  const char* report;
  const char* data_file;  // MYSTIC.DAT afterwards
  const char* old_file;   // MYSTIC.OLD afterwards ("" when there is none)
};

const ChangeCase kChangeCases[] = {
    {"nothing", false, [] { return true; }, "open:1 code:0", kWritten, ""},
    // An editor that saves by renaming its new copy over the old file.
    {"another_file_renamed_over_it", false,
     [] {
       WriteFile("newer", "ABCDEFGHIJKLMNOP");
       return std::rename("MYSTIC.DAT", "MYSTIC.OLD") == 0 &&
              std::rename("newer", "MYSTIC.DAT") == 0;
     },
     "open:1 code:0", "ABCDEFGHIWXYZNOP", kBytes},
    {"made_read_only", false, [] { return chmod("MYSTIC.DAT", 0444) == 0; }, "open:0 code:5",
     kBytes, ""},
    // Root's file in a folder that anyone may now write: nobody's rights, which may not write it.
    {"folder_opened_to_anyone", true, [] { return chmod(".", 0777) == 0; }, "open:0 code:5", kBytes,
     ""},
    // Now the BBS user's file: its rights, which may not enter root's private folder.
    {"given_to_the_bbs_user", true, [] { return chown("MYSTIC.DAT", kUser, kUser) == 0; },
     "open:0 code:5", kBytes, ""},
};

void PrintTo(const ChangeCase& change, std::ostream* out) {
  *out << change.title;
}

class PosixFileFoundTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(PosixFileFoundTest, TheOpenJudgesWhatChangedSinceTheExistenceTest) {
  if (GetParam().needs_root && geteuid() != 0) GTEST_SKIP() << "needs root to switch rights";
  TempDirectory directory;
  ASSERT_EQ(chmod(".", 0700), 0);
  WriteFile("MYSTIC.DAT", kBytes);
  PosixFilePort port;
  FindData found;
  ASSERT_NE(port.FindFirst("MYSTIC.DAT", &found), kInvalidFindHandle);
  ASSERT_TRUE(GetParam().change());
  const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
  const std::string report = "open:" + std::to_string(file != kInvalidFileHandle) +
                             " code:" + std::to_string(port.GetLastError());
  if (file != kInvalidFileHandle) {
    uint32_t written = 0;
    port.SetPosition(file, 9, nullptr);
    EXPECT_TRUE(port.Write(file, "WXYZ", 4, &written));
    port.Close(file);
  }
  chmod(".", 0700);
  EXPECT_EQ(report, GetParam().report);
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), GetParam().data_file);
  EXPECT_EQ(ReadFile("MYSTIC.OLD"), GetParam().old_file);
}

INSTANTIATE_TEST_SUITE_P(Changes, PosixFileFoundTest, testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace dunrovik
