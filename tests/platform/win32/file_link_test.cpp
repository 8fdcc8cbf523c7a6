// The Windows file port's open where MYSTIC.DAT is a symbolic link, swapped in after anything
// looked at the name. Wine follows links without showing them as reparse points, so the system
// calls that see one are modelled: the executable's imports of CreateFileA and
// GetFileInformationByHandle are replaced by a model in which the name is a link to TARGET.DAT
// that an open with FILE_FLAG_OPEN_REPARSE_POINT takes itself and any other open follows, and in
// which every other look at the name still sees the plain file that was there before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "errors/guarded_call.h"
#include "platform/win32/file.h"
#include "platform/win32/import_patch.h"
#include "platform/win32/temp_directory.h"

namespace dunrovik {
namespace {

struct LinkModel {
  std::string link;    // the full name of MYSTIC.DAT
  std::string target;  // where the link leads
  std::string itself;  // a file that stands for the link itself
  HANDLE link_handle = INVALID_HANDLE_VALUE;
  int follows = 0;  // opens that followed the link
  // The system's own functions, which the model passes calls on to.
  decltype(&CreateFileA) create = nullptr;
  decltype(&GetFileInformationByHandle) information = nullptr;
  decltype(&GetFileAttributesA) attributes = nullptr;
};
LinkModel model;

HANDLE WINAPI ModelCreateFileA(LPCSTR name, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE template_file) {
  if (model.link != name) {
    return model.create(name, access, share, security, disposition, flags, template_file);
  }
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
    model.link_handle = model.create(model.itself.c_str(), access, share, security, OPEN_EXISTING,
                                     flags & ~FILE_FLAG_OPEN_REPARSE_POINT, template_file);
    return model.link_handle;
  }
  ++model.follows;
  return model.create(model.target.c_str(), access, share, security, disposition, flags,
                      template_file);
}

BOOL WINAPI ModelFileInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  const BOOL ok = model.information(file, information);
  if (ok && file == model.link_handle) {
    information->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return ok;
}

// What is there before the link is swapped in: any attribute look sees the old plain file.
DWORD WINAPI ModelAttributes(LPCSTR name) {
  if (model.link == name) return FILE_ATTRIBUTE_ARCHIVE;
  return model.attributes(name);
}

struct LinkCase {
  const char* what;
  bool target_exists;
};

class FileLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(FileLinkTest, OpenNeverCreatesThroughTheLink) {
  TempDirectory dir;
  model = LinkModel{dir.Join("MYSTIC.DAT"), dir.Join("TARGET.DAT"), dir.Join("LINK.SELF")};
  WriteWholeFile(model.itself, "");
  if (GetParam().target_exists) WriteWholeFile(model.target, "0123456789abc");
  ImportPatch create("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(ModelCreateFileA));
  ImportPatch information("kernel32.dll", "GetFileInformationByHandle",
                          reinterpret_cast<void*>(ModelFileInformation));
  ImportPatch attributes("kernel32.dll", "GetFileAttributesA",
                         reinterpret_cast<void*>(ModelAttributes));
  ASSERT_TRUE(create.patched() && attributes.patched());
  model.create = create.original<decltype(&CreateFileA)>();
  model.information = information.original<decltype(&GetFileInformationByHandle)>();
  model.attributes = attributes.original<decltype(&GetFileAttributesA)>();

  Win32Files files;
  auto opened = GuardedSystemCall(
      files, [&] { return files.Open(model.link.c_str(), FileAccess::kReadWrite); });
  const bool target_there = GetFileAttributesA(model.target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (GetParam().target_exists) {
    ASSERT_NE(opened.value, kInvalidFileHandle);
    char bytes[4] = {};
    DWORD read = 0;
    ReadFile(reinterpret_cast<HANDLE>(opened.value), bytes, 4, &read, nullptr);
    EXPECT_EQ(std::string(bytes, read), "0123");
    files.Close(opened.value);
  } else {
    EXPECT_EQ(opened.value, kInvalidFileHandle);
    EXPECT_EQ(opened.code, kWindowsFileNotFound);
    EXPECT_EQ(opened.error, 53);
  }
  EXPECT_EQ(target_there, GetParam().target_exists) << "the open created what the link leads to";
  EXPECT_EQ(model.follows, 1);
}

INSTANTIATE_TEST_SUITE_P(Target, FileLinkTest,
                         ::testing::Values(LinkCase{"Missing", false}, LinkCase{"Present", true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace dunrovik
