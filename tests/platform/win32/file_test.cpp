// The Windows file port against real files, with failures read through the guarded system call
// exactly as the data-file operations read them.
#include "platform/win32/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "errors/error_state.h"
#include "errors/guarded_call.h"
#include "fakes/fake_process.h"
#include "platform/win32/import_patch.h"
#include "platform/win32/temp_directory.h"
#include "tool/data_file.h"

namespace dunrovik {
namespace {

// Shared ground for the tests that use the real port. Handles got through Open are recorded in
// open_ and closed at the end, so a test that stops at a failed ASSERT still leaves no file held.
// A test that closes a recorded handle itself must also clear open_, or the destructor would close
// the same handle value a second time.
class FilePortTest : public ::testing::Test {
 protected:
  // This body runs before the members are destroyed, so the files are closed by the time dir_
  // removes its folder; Windows would refuse to delete a file still held without sharing.
  ~FilePortTest() override {
    for (FileHandle file : open_) files_.Close(file);
  }

  // Opens through the guarded call; the handle is closed with the fixture when it is valid.
  Guarded<FileHandle> Open(const std::string& name, FileAccess access) {
    auto opened = GuardedSystemCall(files_, [&] { return files_.Open(name.c_str(), access); });
    if (opened.value != kInvalidFileHandle) open_.push_back(opened.value);
    return opened;
  }
  // MYSTIC.DAT in the test's folder, made empty: the port opens only an existing file.
  std::string ExistingDataFile() {
    const std::string name = dir_.Join("MYSTIC.DAT");
    WriteWholeFile(name, "");
    return name;
  }
  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. After a failure
  // here the test goes on with the invalid handle.
  FileHandle OpenOrFail(const std::string& name, FileAccess access) {
    const FileHandle file = Open(name, access).value;
    EXPECT_NE(file, kInvalidFileHandle) << name;
    return file;
  }
  // With a null `high`, `low` alone is a signed offset. Otherwise the two form one 64-bit offset,
  // and `high` is overwritten with the upper half of the new position.
  Guarded<uint32_t> Seek(FileHandle file, int32_t low, int32_t* high) {
    return GuardedSystemCall(files_, [&] { return files_.SetPosition(file, low, high); });
  }
  // Reads up to `count` bytes at the current offset; the bytes that arrived.
  std::string ReadBytes(FileHandle file, uint32_t count) {
    std::string bytes(count, '\0');
    // 99 is more than any test here asks for. Were the port to leave the count unset, the resize
    // below would give 99 bytes and the caller's comparison would fail.
    uint32_t transferred = 99;
    // Reading at or past the end is a success that transfers nothing, so the checks below hold
    // there too and the result is an empty string.
    auto read = GuardedSystemCall(
        files_, [&] { return files_.Read(file, bytes.data(), count, &transferred); });
    EXPECT_TRUE(read.ok()) << read.code;
    EXPECT_TRUE(read.value);
    bytes.resize(transferred);
    return bytes;
  }
  Guarded<bool> WriteBytes(FileHandle file, const std::string& bytes, uint32_t* transferred) {
    return GuardedSystemCall(files_, [&] {
      return files_.Write(file, bytes.data(), static_cast<uint32_t>(bytes.size()), transferred);
    });
  }

  Win32Files files_;
  TempDirectory dir_;
  // Handles still to be closed by the destructor; a refused open is never added.
  std::vector<FileHandle> open_;
};

// Both attempts open an existing file only (OPEN_EXISTING): a missing one is not found and
// nothing is created.
TEST_F(FilePortTest, OpenOfAMissingFileIsNotFoundAndCreatesNothing) {
  const std::string name = dir_.Join("MYSTIC.DAT");
  for (const FileAccess access : {FileAccess::kReadWrite, FileAccess::kReadOnly}) {
    auto opened = Open(name, access);
    EXPECT_EQ(opened.value, kInvalidFileHandle);
    EXPECT_EQ(opened.code, kWindowsFileNotFound);
    EXPECT_EQ(opened.error, 53);
  }
  EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES) << "a file was created";
}

TEST_F(FilePortTest, OpenOfAnExistingFileSucceeds) {
  const std::string name = dir_.Join("MYSTIC.DAT");
  WriteWholeFile(name, "0123456789abc");
  auto opened = Open(name, FileAccess::kReadWrite);
  EXPECT_NE(opened.value, kInvalidFileHandle);
  EXPECT_EQ(ReadBytes(opened.value, 4), "0123");
}

// ---- the data file renamed away between the existence test and the open ----

struct RenameModel {
  std::string name;     // MYSTIC.DAT
  std::string renamed;  // where another program renames it
  // Counts every attempt on the name, the failed ones included, which lets the test see that a
  // second attempt was made.
  int opens = 0;        // opens of the name
  decltype(&CreateFileA) create = nullptr;
};
// Global because the replacement must have the exact signature of the system function and so has
// no parameter to carry state.
RenameModel rename_model;

// The open held until another program (a BBS or an editor saving by renaming the old file away)
// renamed the file: the first open of the name renames it, then goes on as the system's.
HANDLE WINAPI RenamingCreateFileA(LPCSTR name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE template_file) {
  // Only the first open of this exact name moves the file; the later ones are just counted. Opens
  // of other names, the renamed file among them, go straight through.
  if (rename_model.name == name && rename_model.opens++ == 0) {
    MoveFileA(rename_model.name.c_str(), rename_model.renamed.c_str());
  }
  return rename_model.create(name, access, share, security, disposition, flags, template_file);
}

TEST(FileRenamedAwayTest, TheOpenCreatesNothingAndFailsWithFileNotFound) {
  TempDirectory dir;
  // Building the model afresh also puts `opens` back to 0 and `create` to null.
  rename_model = RenameModel{dir.Join("MYSTIC.DAT"), dir.Join("MYSTIC.BAK")};
  WriteWholeFile(rename_model.name, "0123456789abc");
  Win32Files files;
  FakeProcess process;
  ErrorState errors(process);
  DataFileAccess data(files, errors);
  // Has to come before the patch and the open: the file must be seen as present first and vanish
  // only inside the open.
  const bool exists = FileExists(files, rename_model.name.c_str());
  ImportPatch create("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(RenamingCreateFileA));
  ASSERT_TRUE(create.patched());
  // Must be set before anything opens a file under the patch, since the replacement calls through
  // this pointer and it is null until now.
  rename_model.create = create.original<decltype(&CreateFileA)>();
  data.OpenDataFile(rename_model.name.c_str());
  EXPECT_TRUE(exists);
  EXPECT_FALSE(data.is_open());
  EXPECT_EQ(errors.CurrentErrorNumber(), 53);
  EXPECT_EQ(rename_model.opens, 2) << "the read-write and the read-only attempt";
  // An open that creates missing files would have put a new, empty file under the old name after
  // the rename, and this look would find it.
  EXPECT_EQ(GetFileAttributesA(rename_model.name.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the open created a data file";
  EXPECT_EQ(ReadWholeFile(rename_model.renamed), "0123456789abc");
}

TEST_F(FilePortTest, OpenGivesAnInheritableHandle) {
  const FileHandle file = OpenOrFail(ExistingDataFile(), FileAccess::kReadWrite);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(file), &flags));
  // An inheritable handle can be passed on to a child process that is started with handle
  // inheritance.
  EXPECT_NE(flags & HANDLE_FLAG_INHERIT, 0u);
}

TEST_F(FilePortTest, WritesReadWriteThenRefusesWritesReadOnly) {
  const std::string name = ExistingDataFile();
  const FileHandle writable = OpenOrFail(name, FileAccess::kReadWrite);
  uint32_t written = 0;
  EXPECT_TRUE(WriteBytes(writable, "ABCDEFGHIJKLM", &written).ok());
  EXPECT_EQ(written, 13u);
  EXPECT_TRUE(GuardedSystemCall(files_, [&] { return files_.Close(writable); }).ok());
  // The handle was closed by the test itself, so the fixture must forget it. The close also has to
  // come before the whole file is read back, because the port's open shares with no one.
  open_.clear();
  ASSERT_EQ(ReadWholeFile(name), "ABCDEFGHIJKLM");

  const FileHandle readable = OpenOrFail(name, FileAccess::kReadOnly);
  EXPECT_EQ(ReadBytes(readable, 13), "ABCDEFGHIJKLM");
  ASSERT_TRUE(Seek(readable, 9, nullptr).ok());
  // Starts at a wrong value so that the 0 expected below proves the refused write reported its
  // count instead of leaving the variable alone.
  written = 99;
  auto refused = WriteBytes(readable, "wxyz", &written);
  EXPECT_FALSE(refused.value);
  EXPECT_EQ(refused.code, kWindowsAccessDenied);
  // Access denied and a sharing violation both become error number 70; only the Windows code tells
  // them apart.
  EXPECT_EQ(refused.error, 70);
  EXPECT_EQ(written, 0u);
  files_.Close(readable);
  open_.clear();
  EXPECT_EQ(ReadWholeFile(name), "ABCDEFGHIJKLM");
}

// `what` becomes the end of the test's name, so it may hold only letters, digits and underscores.
struct RefusedOpenCase {
  const char* what;
  FileAccess access;
};

class RefusedOpenTest : public FilePortTest,
                        public ::testing::WithParamInterface<RefusedOpenCase> {};

// A missing folder is told apart from a missing file: path not found gives 76, where a missing
// name in an existing folder gives 53.
TEST_P(RefusedOpenTest, MissingDirectoryIsPathNotFound) {
  auto opened = Open(dir_.Join("nowhere\\MYSTIC.DAT"), GetParam().access);
  EXPECT_EQ(opened.value, kInvalidFileHandle);
  EXPECT_EQ(opened.code, kWindowsPathNotFound);
  EXPECT_EQ(opened.error, 76);
}

TEST_P(RefusedOpenTest, FileHeldWithoutSharingIsASharingViolation) {
  const std::string name = dir_.Join("MYSTIC.DAT");
  WriteWholeFile(name, "0123456789abc");
  // The handle is not used here but stays in open_, so the file is held until the test is over.
  // Even two read-only opens exclude each other.
  OpenOrFail(name, FileAccess::kReadOnly);
  auto second = Open(name, GetParam().access);
  EXPECT_EQ(second.value, kInvalidFileHandle);
  EXPECT_EQ(second.code, kWindowsSharingViolation);
  EXPECT_EQ(second.error, 70);
  EXPECT_EQ(ReadWholeFile(name), "");  // our own reader is refused too while the file is held
}

INSTANTIATE_TEST_SUITE_P(BothAccessModes, RefusedOpenTest,
                         ::testing::Values(RefusedOpenCase{"ReadWrite", FileAccess::kReadWrite},
                                           RefusedOpenCase{"ReadOnly", FileAccess::kReadOnly}),
                         [](const auto& info) { return std::string(info.param.what); });

struct FindCase {
  const char* what;
  bool directory;
};

class FindFirstTest : public FilePortTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindFirstTest, ReportsTheDirectoryAttributeOfWhatItFinds) {
  const std::string name = dir_.Join("MYSTIC.DAT");
  if (GetParam().directory) {
    ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr));
  } else {
    WriteWholeFile(name, "x");
  }
  FindData found;
  auto find = GuardedSystemCall(files_, [&] { return files_.FindFirst(name.c_str(), &found); });
  ASSERT_NE(find.value, kInvalidFindHandle);
  EXPECT_TRUE(find.ok()) << find.code;
  EXPECT_EQ((found.attributes & kAttributeDirectory) != 0, GetParam().directory);
  EXPECT_EQ(found.attributes & kAttributeVolumeLabel, 0u);
  // A find handle is closed by FindClose and not by Close, which is why it is never put into
  // open_.
  EXPECT_TRUE(GuardedSystemCall(files_, [&] { return files_.FindClose(find.value); }).ok());
}

INSTANTIATE_TEST_SUITE_P(FileOrDirectory, FindFirstTest,
                         ::testing::Values(FindCase{"File", false}, FindCase{"Directory", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FilePortTest, FindFirstOfAMissingNameFindsNothing) {
  FindData found;
  const std::string name = dir_.Join("MYSTIC.DAT");
  auto find = GuardedSystemCall(files_, [&] { return files_.FindFirst(name.c_str(), &found); });
  EXPECT_EQ(find.value, kInvalidFindHandle);
  EXPECT_EQ(find.code, kWindowsFileNotFound);
  EXPECT_EQ(find.error, 53);
}

TEST_F(FilePortTest, FileTypeTellsADiskFileFromADevice) {
  const FileHandle file = OpenOrFail(ExistingDataFile(), FileAccess::kReadWrite);
  EXPECT_EQ(files_.FileType(file), kFileTypeDisk);
  // NUL is a device name that Windows provides everywhere, so it opens without any file in the
  // test's folder.
  const FileHandle device = OpenOrFail("NUL", FileAccess::kReadWrite);
  EXPECT_NE(files_.FileType(device), kFileTypeDisk);
}

TEST_F(FilePortTest, ShortReadAtTheEndFillsOnlyTheBytesPresent) {
  const std::string name = dir_.Join("MYSTIC.DAT");
  // The file has 11 bytes, so from offset 9 a read of 4 gets the last 2 and the next one gets
  // none.
  WriteWholeFile(name, std::string("012345678\x05\x01", 11));
  const FileHandle file = OpenOrFail(name, FileAccess::kReadWrite);
  ASSERT_TRUE(Seek(file, 9, nullptr).ok());
  EXPECT_EQ(ReadBytes(file, 4), std::string("\x05\x01", 2));
  EXPECT_TRUE(ReadBytes(file, 4).empty());
}

TEST_F(FilePortTest, PositionBeyondTheEndIsAllowedAndAWriteThereExtends) {
  const std::string name = dir_.Join("MYSTIC.DAT");
  WriteWholeFile(name, "012345");
  const FileHandle file = OpenOrFail(name, FileAccess::kReadWrite);
  int32_t high = 0;
  auto seek = Seek(file, 9, &high);
  EXPECT_TRUE(seek.ok()) << seek.code;
  EXPECT_EQ(seek.value, 9u);
  EXPECT_EQ(high, 0);
  EXPECT_TRUE(ReadBytes(file, 4).empty());
  // Sets the offset again so that the write's place does not depend on what the empty read did to
  // it.
  ASSERT_TRUE(Seek(file, 9, &high).ok());
  uint32_t written = 0;
  EXPECT_TRUE(WriteBytes(file, "\xFF\xFF\xFF\x7F", &written).ok());
  EXPECT_EQ(written, 4u);
  files_.Close(file);
  open_.clear();
  // The 6 old bytes, zeros filling offsets 6 to 8, then the 4 written at 9 make 13. The length is
  // given because the text contains zero bytes, which would otherwise end it.
  EXPECT_EQ(ReadWholeFile(name), std::string("012345\0\0\0\xFF\xFF\xFF\x7F", 13));
}

TEST_F(FilePortTest, HighPartOfThePositionIsPassedAndReturned) {
  const FileHandle file = OpenOrFail(ExistingDataFile(), FileAccess::kReadWrite);
  // High 1 and low 5 mean offset 4294967296 + 5 = 4294967301. The file is empty and stays so, as
  // moving the position alone does not extend it.
  int32_t high = 1;
  auto seek = Seek(file, 5, &high);
  EXPECT_TRUE(seek.ok()) << seek.code;
  EXPECT_EQ(seek.value, 5u);
  EXPECT_EQ(high, 1);
  LONG current_high = 0;
  // Moving by 0 from the current place changes nothing and reports the position, here asked of the
  // system directly and not through the port.
  EXPECT_EQ(SetFilePointer(reinterpret_cast<HANDLE>(file), 0, &current_high, FILE_CURRENT), 5u);
  EXPECT_EQ(current_high, 1);
}

TEST_F(FilePortTest, PositionWhoseLowPartLooksLikeFailureSucceedsByItsCode) {
  const FileHandle file = OpenOrFail(ExistingDataFile(), FileAccess::kReadWrite);
  int32_t high = 0;
  auto seek = Seek(file, -1, &high);  // byte offset 0xFFFFFFFF
  // The low half of this valid offset has the same bits as the failure result, so the returned
  // value cannot decide; the error code must.
  EXPECT_EQ(seek.value, kInvalidSetFilePointer);
  EXPECT_TRUE(seek.ok()) << seek.code;
  EXPECT_EQ(high, 0);
}

TEST_F(FilePortTest, NegativePositionFails) {
  const FileHandle file = OpenOrFail(ExistingDataFile(), FileAccess::kReadWrite);
  auto seek = Seek(file, -1, nullptr);  // without a high part the low part is signed
  EXPECT_EQ(seek.value, kInvalidSetFilePointer);
  // The returned value is the same as for the valid offset 0xFFFFFFFF; here the code shows that it
  // is a failure, a position before the start of the file.
  EXPECT_EQ(seek.code, kWindowsNegativeSeek);
  EXPECT_EQ(seek.error, 75);
}

TEST_F(FilePortTest, CloseOfAClosedHandleIsAnInvalidHandle) {
  const FileHandle file = OpenOrFail(ExistingDataFile(), FileAccess::kReadWrite);
  // Cleared before the closes, as this test does both itself. Nothing is opened between them, so
  // the old handle value is not given to another file.
  open_.clear();
  EXPECT_TRUE(GuardedSystemCall(files_, [&] { return files_.Close(file); }).ok());
  auto again = GuardedSystemCall(files_, [&] { return files_.Close(file); });
  EXPECT_FALSE(again.value);
  EXPECT_EQ(again.code, kWindowsInvalidHandle);
  EXPECT_EQ(again.error, 51);
}

// What the pause does with a data file still open after a failure: another program's open without
// sharing is refused while the tool holds the file and succeeds once the tool released it.
TEST(ReleaseOpenFilesTest, AnotherOpenSucceedsAfterTheRelease) {
  TempDirectory dir;
  const std::string name = dir.Join("MYSTIC.DAT");
  WriteWholeFile(name, "0123456789abc");
  Win32Files files;
  // The handle is dropped on purpose: the release has to find it from the port's own record of
  // open files.
  ASSERT_NE(files.Open(name.c_str(), FileAccess::kReadOnly), kInvalidFileHandle);
  // Asks for sharing with no one, so it succeeds only when no other handle to the file is left.
  const auto open_elsewhere = [&] {
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  ASSERT_EQ(open_elsewhere(), INVALID_HANDLE_VALUE);
  files.ReleaseOpenFiles();
  const HANDLE other = open_elsewhere();
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  // Closed before the read below, which would be refused and come back empty while this handle
  // holds the file.
  CloseHandle(other);
  EXPECT_EQ(ReadWholeFile(name), "0123456789abc");
}

TEST(FilePortErrorModeTest, SetErrorModeReturnsThePreviousMode) {
  Win32Files files;
  const uint32_t original = files.SetErrorMode(kQuietErrorMode);
  // One call does two things: it shows that the quiet mode was in force and puts back the original
  // mode, which belongs to the whole process and would otherwise carry over into later tests.
  EXPECT_EQ(files.SetErrorMode(original), kQuietErrorMode);
  files.SetLastError(1234);
  EXPECT_EQ(files.GetLastError(), 1234u);
  // The port keeps no copy of its own: the value set through it is the calling thread's real last
  // error.
  EXPECT_EQ(::GetLastError(), 1234u);
}

}  // namespace
}  // namespace dunrovik
