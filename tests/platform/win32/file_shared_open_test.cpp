// The shared read-only open of the show request against real files: it reads while the BBS has
// the file open with sharing, keeps no one out, is refused only by an open without sharing, and
// creates nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "errors/guarded_call.h"
#include "platform/win32/file.h"
#include "platform/win32/temp_directory.h"

namespace dunrovik {
namespace {

class SharedOpenTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteWholeFile(name_, "0123456789abcdef"); }

  // As a BBS opens its data file: reading and writing, letting others read and write.
  HANDLE OpenAsTheBbs(DWORD share) {
    return CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // Opens shared and reads the four bytes at offset 9: "read <bytes>" or "refused:<error>".
  std::string ReadCountBytes() {
    const auto opened =
        GuardedSystemCall(files_, [&] { return files_.OpenSharedReadOnly(name_.c_str()); });
    if (opened.value == kInvalidFileHandle) return "refused:" + std::to_string(opened.error);
    char field[4] = {};
    uint32_t arrived = 0;
    int32_t high = 0;
    files_.SetPosition(opened.value, 9, &high);
    files_.Read(opened.value, field, 4, &arrived);
    files_.Close(opened.value);
    return "read " + std::string(field, arrived);
  }

  TempDirectory dir_;
  std::string name_ = dir_.Join("MYSTIC.DAT");
  Win32Files files_;
};

TEST_F(SharedOpenTest, ReadsWhileTheBbsHasTheFileOpenWithSharing) {
  const HANDLE bbs = OpenAsTheBbs(FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(bbs, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadCountBytes(), "read 9abc");
  // A run's own open, without sharing, is refused meanwhile (the control).
  EXPECT_EQ(files_.Open(name_.c_str(), FileAccess::kReadWrite), kInvalidFileHandle);
  CloseHandle(bbs);
}

TEST_F(SharedOpenTest, KeepsNoOneOutWhileItIsOpen) {
  const FileHandle shown = files_.OpenSharedReadOnly(name_.c_str());
  ASSERT_NE(shown, kInvalidFileHandle);
  const HANDLE bbs = OpenAsTheBbs(FILE_SHARE_READ);  // the BBS asks only to share reading
  EXPECT_NE(bbs, INVALID_HANDLE_VALUE) << GetLastError();
  if (bbs != INVALID_HANDLE_VALUE) CloseHandle(bbs);
  files_.Close(shown);
}

TEST_F(SharedOpenTest, AnOpenWithoutSharingRefusesItAsASharingViolation) {
  const HANDLE bbs = OpenAsTheBbs(0);
  ASSERT_NE(bbs, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadCountBytes(), "refused:70");
  CloseHandle(bbs);
}

TEST_F(SharedOpenTest, AMissingFileIsNotFoundAndNotCreated) {
  ASSERT_TRUE(DeleteFileA(name_.c_str()));
  EXPECT_EQ(ReadCountBytes(), "refused:53");
  EXPECT_EQ(GetFileAttributesA(name_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SharedOpenTest, ADeviceIsNoDiskFile) {
  const FileHandle device = files_.OpenSharedReadOnly("NUL");
  ASSERT_NE(device, kInvalidFileHandle);
  EXPECT_NE(files_.FileType(device), kFileTypeDisk);
  files_.Close(device);
}

}  // namespace
}  // namespace dunrovik
