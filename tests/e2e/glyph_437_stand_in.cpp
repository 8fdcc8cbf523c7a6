// A stand-in for the tool that lacks one behaviour: on a console whose code page cannot show 8-bit
// cells (UTF-8) it shows code page 437's glyphs whatever the system's OEM code page is, where the
// tool shows the OEM code page's. The console test driver must fail it on a system whose OEM code
// page is not 437 (Russian: 866, Polish: 852; Japanese, Chinese and Korean: the double-byte 932,
// 936 and 949), which shows that the driver's expected glyphs are the system's and not code page
// 437's. Its keys are looked up among code page 437's glyphs too.
#include <windows.h>

#include "platform/win32/console.h"
#include "platform/win32/file.h"
#include "platform/win32/process.h"
#include "process/process_start.h"
#include "texts/information_texts.h"

namespace {

UINT WINAPI OemCodePage437() {
  return 437;
}

}  // namespace

int main() {
  using namespace dunrovik;
  static const CellCalls cells_of_437{GetConsoleOutputCP,         OemCodePage437,
                                      WriteConsoleOutputA,        WriteConsoleOutputW,
                                      ScrollConsoleScreenBufferA, ScrollConsoleScreenBufferW};
  static Win32Files files;
  static Win32Console console([] { files.ReleaseOpenFiles(); }, cells_of_437);
  static Win32Process process;
  StartProcess({console, files, process}, SystemInformationTexts());
  return 0;
}
