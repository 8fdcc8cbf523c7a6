// A whole run of the tool over the real Windows file port whose flush to the disk fails, as a
// network share writing behind reports a lost write: the run must end with that failure's error
// number and leave the old caller count in place.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "fakes/fake_process.h"
#include "fakes/memory_console.h"
#include "platform/win32/file.h"
#include "platform/win32/import_patch.h"
#include "platform/win32/temp_directory.h"
#include "process/process_start.h"

namespace dunrovik {
namespace {

int flushes = 0;

BOOL WINAPI FailingFlush(HANDLE) {
  ++flushes;
  SetLastError(ERROR_WRITE_FAULT);  // 29: error number 72, "Disk media error"
  return FALSE;
}

// The run's current directory, where it looks for MYSTIC.DAT, for as long as this lives.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) {
    GetCurrentDirectoryA(MAX_PATH, before_);
    SetCurrentDirectoryA(path.c_str());
  }
  ~CurrentDirectory() { SetCurrentDirectoryA(before_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  char before_[MAX_PATH + 1] = {};
};

bool Shows(const MemoryConsole& console, const std::string& text) {
  for (int y = 0; y < console.height(); ++y) {
    if (console.Row(y).compare(0, text.size(), text) == 0) return true;
  }
  return false;
}

TEST(FlushFailureTest, RunEndsWithTheFlushErrorAndTheOldBytes) {
  TempDirectory dir;
  const std::string before("DEMO\x1a\x00\x01\x02\x03\xdb\x02\x00\x00\x04\x05\x06", 16);  // 731
  WriteWholeFile(dir.Join("MYSTIC.DAT"), before);
  MemoryConsole console{80, 25};
  Win32Files files;
  FakeProcess process("dunrovik 250");
  {
    CurrentDirectory in_the_bbs(dir.path());
    flushes = 0;
    ImportPatch flush("kernel32.dll", "FlushFileBuffers", reinterpret_cast<void*>(FailingFlush));
    ASSERT_TRUE(flush.patched()) << "the executable does not import FlushFileBuffers";
    StartProcess({console, files, process});
    files.ReleaseOpenFiles();  // as the tool does at its pause
  }
  EXPECT_GE(flushes, 1);
  EXPECT_EQ(process.ended_with(), std::optional<uint32_t>(72));
  EXPECT_TRUE(Shows(console, "*** ABend 72 : Disk media error"));
  EXPECT_FALSE(Shows(console, "-=> Mystic Caller Count set to"));
  EXPECT_EQ(ReadWholeFile(dir.Join("MYSTIC.DAT")), before);
}

}  // namespace
}  // namespace dunrovik
