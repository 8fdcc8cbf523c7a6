// The Windows console test driver: runs the built tool as a child in console screen buffers it
// controls and checks, cell by cell, what a real Windows console shows, which the tests under Wine
// cannot settle. Built with each Windows build and shipped beside the tool, so that anyone with a
// Windows machine can run it from a console window:
//
//   dunrovik-console-test [--tool PATH] [--read-only-folder DIR] [--report FILE]
//
// The tool is dunrovik.exe beside the driver unless --tool names another. Each case runs it in a
// scratch BBS folder under the temporary folder, with standard output and error a fresh screen
// buffer of 80 x 60 cells (taller than its window, whose size the console chose: the driver first
// shrinks the window to fit) and standard input the console's input buffer. The rows above the
// tool's start hold markers, which must scroll with the tool's rows. It types exact input records
// at the pause (key-down and key-up, a repeat count, AltGr, Ctrl+C as the character 3, Backspace,
// Enter), checks the console modes while the tool waits (input 0, output 3) and after it ended
// (put back), then compares every cell of the buffer with the expected one, character and
// attribute, blanks included, the exit code and the caller-count bytes. The failure case checks
// that another program can open MYSTIC.DAT while the tool waits at the pause, and the tool's
// processor time over 2 s of waiting there. The expected characters are what the system says a
// console of the case's code page shows for the tool's bytes (console_test_glyphs.h: the
// conversion of MultiByteToWideChar, as the console host converts cells; on a UTF-8 console the
// OEM code page's, a double-byte one's lead byte paired with the byte after it), so the driver
// holds on a console of any language. No case puts a lead byte on a console of a double-byte
// code page, where hosts differ; the attribute bits that flag a double-byte character's cells
// (0x0300) are the host's to report, and are masked. Two cases have no MYSTIC.DAT: none at all, and
// a symbolic link of that name that leads nowhere (where the system lets the driver make one); the
// tool must end with 2 and create nothing.
//
// The failure case needs a MYSTIC.DAT that cannot be written: the driver makes a read-only one;
// where the read-only attribute does not stop writes (an administrator account under Wine on a
// Linux root account), --read-only-folder names a folder whose MYSTIC.DAT holds the caller count
// 731 and cannot be written; without it that case cannot run and counts as failed.
//
// Every check prints one line, "ok: ..." or "FAILED: ..."; a case that this system cannot run at
// all (no symbolic links) is reported on a line "not run: <case>: <why>". The exit code is 0 when
// every case that can run here ran and every check passed, 1 when one failed or a case that should
// run could not, 2 when the driver could not set up (no console, no scratch folder, or no 80 x 60
// screen buffer).
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console_test_glyphs.h"

namespace {

constexpr SHORT kWidth = 80;
constexpr SHORT kHeight = 60;  // taller than any window the driver leaves it
constexpr WORD kToolAttribute = 7;
constexpr WORD kBlankAttribute = 0x1F;   // white on blue: cells the tool did not write stand out
constexpr DWORD kInputModeWaiting = 0;   // what the tool sets: no line input, echo or Ctrl+C
constexpr DWORD kOutputModeWaiting = 3;  // processed output, wrap at the end of a row
constexpr DWORD kInputModeBefore = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
constexpr DWORD kOutputModeBefore = ENABLE_PROCESSED_OUTPUT;
constexpr DWORD kRunTimeoutMs = 120000;  // emulated 32-bit Wine is slow to start a process
constexpr char kBanner[] = " Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT";
constexpr char kPrompt[] = "-=> Press any key to continue ...";

FILE* report_file = nullptr;
int checks = 0;
int failures = 0;
int cases_not_run = 0;
int cases_unavailable = 0;  // cases this system cannot run (reported "not run")

void Report(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  std::printf("%s\n", line);
  std::fflush(stdout);
  if (report_file != nullptr) {
    std::fprintf(report_file, "%s\n", line);
    std::fflush(report_file);
  }
}

void Check(bool ok, const std::string& what) {
  Report("%s: %s", ok ? "ok" : "FAILED", what.c_str());
  ++checks;
  if (!ok) ++failures;
}

// A step without which the driver cannot check anything: reported once, and the run ends with 2.
struct SetupFailure {
  bool failed = false;
  std::string what;
};
SetupFailure setup;

bool Setup(bool ok, const std::string& what) {
  if (!ok && !setup.failed) {
    setup = {true, what + " (error " + std::to_string(GetLastError()) + ")"};
    Report("SET-UP FAILED: %s", setup.what.c_str());
  }
  return ok;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[16];
      std::snprintf(escaped, sizeof(escaped), "<U+%04X>", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// ---- the scratch BBS folder ----

std::wstring JoinPath(const std::wstring& folder, const wchar_t* name) {
  return folder + L"\\" + name;
}

// A data file of 16 bytes whose caller count (bytes 9 to 12) is `count`.
std::string DataFileBytes(int32_t count) {
  std::string bytes = "DEMO\x1a";
  bytes += std::string("\x00\x01\x02\x03", 4);
  const uint32_t value = static_cast<uint32_t>(count);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
  bytes += "\x04\x05\x06";
  return bytes;
}

bool WriteFileBytes(const std::wstring& name, const std::string& bytes) {
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::string ReadFileBytes(const std::wstring& name) {
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<cannot read>";
  char buffer[256];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

// An open without sharing, as another program of the BBS opens the file.
bool OthersCanOpen(const std::wstring& name) {
  const HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// ---- the console ----

struct Console {
  HANDLE input = INVALID_HANDLE_VALUE;  // the console's input buffer, inheritable
  UINT original_output_cp = 0;
};

// The marker text of row y above the tool's start, in the blank attribute.
std::wstring Marker(int y) {
  return L"marker row " + std::to_wstring(y);
}

// Makes the new buffer 80 x 60. It starts with the size of the console's window (120 x 30 on a
// default Windows 10/11 console), and a buffer may not be smaller than its window: the window of
// the (inactive) buffer shrinks to fit first.
bool SizeScreenBuffer(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!Setup(GetConsoleScreenBufferInfo(screen, &info) != FALSE, "read the new buffer's size")) {
    return false;
  }
  const SMALL_RECT window{
      0, 0, static_cast<SHORT>(std::min<int>(info.srWindow.Right - info.srWindow.Left, kWidth - 1)),
      static_cast<SHORT>(std::min<int>(info.srWindow.Bottom - info.srWindow.Top, kHeight - 1))};
  if (!Setup(SetConsoleWindowInfo(screen, TRUE, &window) != FALSE,
             "shrink the new buffer's window to " + std::to_string(window.Right + 1) + " x " +
                 std::to_string(window.Bottom + 1))) {
    return false;
  }
  if (!Setup(SetConsoleScreenBufferSize(screen, COORD{kWidth, kHeight}) != FALSE,
             "make the screen buffer 80 x 60 (it is " + std::to_string(info.dwSize.X) + " x " +
                 std::to_string(info.dwSize.Y) + ", its window " +
                 std::to_string(window.Right + 1) + " x " + std::to_string(window.Bottom + 1) +
                 ")")) {
    return false;
  }
  return Setup(GetConsoleScreenBufferInfo(screen, &info) != FALSE && info.dwSize.X == kWidth &&
                   info.dwSize.Y == kHeight,
               "the screen buffer is 80 x 60 (it is " + std::to_string(info.dwSize.X) + " x " +
                   std::to_string(info.dwSize.Y) + ")");
}

// Fills the buffer: blanks in the blank attribute, and a marker on each row above `start_row`.
bool FillScreenBuffer(HANDLE screen, SHORT start_row) {
  DWORD done = 0;
  bool ok =
      FillConsoleOutputCharacterW(screen, L' ', kWidth * kHeight, COORD{0, 0}, &done) &&
      done == static_cast<DWORD>(kWidth * kHeight) &&
      FillConsoleOutputAttribute(screen, kBlankAttribute, kWidth * kHeight, COORD{0, 0}, &done) &&
      done == static_cast<DWORD>(kWidth * kHeight);
  for (SHORT y = 0; ok && y < start_row; ++y) {
    const std::wstring marker = Marker(y);
    ok = WriteConsoleOutputCharacterW(screen, marker.data(), static_cast<DWORD>(marker.size()),
                                      COORD{0, y}, &done) &&
         done == marker.size();
  }
  return Setup(ok, "fill the screen buffer");
}

HANDLE NewScreenBuffer(SHORT start_row) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (!Setup(screen != INVALID_HANDLE_VALUE, "create a screen buffer")) return screen;
  const bool ready =
      SizeScreenBuffer(screen) && FillScreenBuffer(screen, start_row) &&
      Setup(SetConsoleMode(screen, kOutputModeBefore) != FALSE, "set the buffer's output mode") &&
      Setup(SetConsoleCursorPosition(screen, COORD{0, start_row}) != FALSE,
            "put the cursor on row " + std::to_string(start_row));
  if (ready) return screen;
  CloseHandle(screen);
  return INVALID_HANDLE_VALUE;
}

// Every cell of the buffer, row by row; empty when the buffer cannot be read whole.
std::vector<CHAR_INFO> ReadCells(HANDLE screen) {
  std::vector<CHAR_INFO> cells(kWidth * kHeight);
  SMALL_RECT region{0, 0, kWidth - 1, kHeight - 1};
  if (!ReadConsoleOutputW(screen, cells.data(), COORD{kWidth, kHeight}, COORD{0, 0}, &region) ||
      region.Left != 0 || region.Top != 0 || region.Right != kWidth - 1 ||
      region.Bottom != kHeight - 1) {
    return {};
  }
  return cells;
}

std::wstring RowText(const std::vector<CHAR_INFO>& cells, int y) {
  std::wstring row;
  for (int x = 0; x < kWidth; ++x) row.push_back(cells[y * kWidth + x].Char.UnicodeChar);
  return row;
}

bool ScreenShows(HANDLE screen, const std::wstring& text) {
  const std::vector<CHAR_INFO> cells = ReadCells(screen);
  for (int y = 0; !cells.empty() && y < kHeight; ++y) {
    if (RowText(cells, y).compare(0, text.size(), text) == 0) return true;
  }
  return false;
}

// ---- input records ----

struct Key {
  wchar_t character;
  WORD scan_code;
  WORD virtual_key;
  DWORD control_keys = 0;
  WORD repeat = 1;
  bool up = false;
};

INPUT_RECORD ToRecord(const Key& key) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  event.bKeyDown = key.up ? FALSE : TRUE;
  event.wRepeatCount = key.repeat;
  event.wVirtualKeyCode = key.virtual_key;
  event.wVirtualScanCode = key.scan_code;
  event.uChar.UnicodeChar = key.character;
  event.dwControlKeyState = key.control_keys;
  return record;
}

// A key pressed and let go.
void Press(std::vector<Key>* keys, Key key) {
  keys->push_back(key);
  key.up = true;
  key.repeat = 1;
  keys->push_back(key);
}

const Key kEnter{L'\r', 0x1C, VK_RETURN};

bool Type(const Console& console, const std::vector<Key>& keys) {
  std::vector<INPUT_RECORD> records;
  for (const Key& key : keys) records.push_back(ToRecord(key));
  DWORD written = 0;
  return WriteConsoleInputW(console.input, records.data(), static_cast<DWORD>(records.size()),
                            &written) != FALSE;
}

// ---- one run of the tool ----

enum class DataFileKind {
  kWritable,      // a MYSTIC.DAT of 16 bytes holding the case's count
  kReadOnly,      // one that cannot be written
  kMissing,       // none in the folder
  kDanglingLink,  // a symbolic link of that name to a file that does not exist
};

struct Case {
  std::string name;
  UINT code_page;
  std::string tail;       // the command tail, bytes of the ANSI code page
  int32_t count;          // the caller count stored before the run
  SHORT start_row;        // where the cursor stands when the tool starts
  std::vector<Key> keys;  // typed at the pause; none: the tool has no pause
  DataFileKind data_file;
  // The rows from the start row on (before any scroll), each with exactly the cells the tool
  // writes on it, its trailing blanks included.
  std::vector<std::wstring> expected;
  DWORD exit_code;
  int32_t count_after;
};

struct Run {
  bool started = false;
  bool ended = false;
  DWORD exit_code = 0;
};

// The command line for CreateProcessW: the quoted tool path and the tail, whose bytes the tool
// reads back through GetCommandLineA in the ANSI code page.
bool CommandLine(const std::wstring& tool, const std::string& tail, std::wstring* line) {
  *line = L"\"" + tool + L"\"";
  if (tail.empty()) return true;
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, tail.data(),
                                         static_cast<int>(tail.size()), nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_ACP, 0, tail.data(), static_cast<int>(tail.size()), wide.data(), length);
  char back[256];
  const int back_length =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), length, back, sizeof(back), nullptr, nullptr);
  if (std::string(back, back_length) != tail) return false;  // no round trip in this code page
  *line += L" " + wide;
  return true;
}

bool WaitForPrompt(HANDLE screen, HANDLE process) {
  for (DWORD waited = 0; waited < kRunTimeoutMs; waited += 50) {
    if (ScreenShows(screen, Widen(kPrompt))) return true;
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return false;
  }
  return false;
}

// The tool gives the file up when its wait starts, just after the prompt shows.
bool OpensWhileWaiting(const std::wstring& data_file) {
  for (int attempt = 0; attempt < 60; ++attempt) {
    if (OthersCanOpen(data_file)) return true;
    Sleep(50);
  }
  return false;
}

// The modes the tool set for its run, seen while it waits at the pause: raw input (so Ctrl+C
// arrives as the character 3, which typed records alone cannot show) and processed, wrapping
// output.
void CheckModesWhileWaiting(const Console& console, HANDLE screen, const Case& c) {
  DWORD input_mode = 0xFFFF;
  DWORD output_mode = 0xFFFF;
  const bool read =
      GetConsoleMode(console.input, &input_mode) && GetConsoleMode(screen, &output_mode);
  Check(read && input_mode == kInputModeWaiting && output_mode == kOutputModeWaiting,
        c.name + ": console modes while the tool waits (input " + std::to_string(input_mode) +
            ", want 0; output " + std::to_string(output_mode) + ", want 3)");
}

// 100 ns units of processor time the process has used, in user and kernel mode.
ULONGLONG ProcessorTime(HANDLE process) {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
  const auto units = [](const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return units(kernel) + units(user);
}

// A tool waiting for a key must sleep: over 2 s at the pause it may use less than 2 % of one
// processor (40 ms), where polling on a timer keeps waking it up.
void CheckIdleWhileWaiting(HANDLE process, const Case& c) {
  constexpr DWORD kWatchMs = 2000;
  const ULONGLONG before = ProcessorTime(process);
  Sleep(kWatchMs);
  const ULONGLONG used_ms = (ProcessorTime(process) - before) / 10000;
  Check(used_ms * 100 < kWatchMs * 2, c.name + ": processor time over 2 s of waiting " +
                                          std::to_string(used_ms) + " ms, want under 40 ms");
}

Run RunTool(const Console& console, const std::wstring& tool, const std::wstring& folder,
            HANDLE screen, const Case& c) {
  Run run;
  std::wstring line;
  if (!CommandLine(tool, c.tail, &line)) {
    Report("%s: the tail has no round trip through the ANSI code page", c.name.c_str());
    return run;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = console.input;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION process{};
  run.started = CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               folder.c_str(), &startup, &process) != FALSE;
  if (!run.started) {
    Report("%s: the tool does not start (error %lu)", c.name.c_str(), GetLastError());
    return run;
  }
  if (!c.keys.empty()) {
    const bool prompted = WaitForPrompt(screen, process.hProcess);
    Check(prompted, c.name + ": the pause prompt shows");
    CheckModesWhileWaiting(console, screen, c);
    if (c.data_file == DataFileKind::kReadOnly) {
      Check(prompted && OpensWhileWaiting(JoinPath(folder, L"MYSTIC.DAT")),
            c.name + ": another program opens MYSTIC.DAT while the tool waits");
      CheckIdleWhileWaiting(process.hProcess, c);
    }
    Check(Type(console, c.keys), c.name + ": type the keys");
  }
  run.ended = WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0;
  if (!run.ended) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

// One expected row: its characters (all 80) and attributes.
struct ExpectedRow {
  std::wstring text;
  std::vector<WORD> attributes;
};

ExpectedRow MakeRow(const std::wstring& written, WORD written_attribute, WORD rest_attribute) {
  ExpectedRow row{written, std::vector<WORD>(kWidth, rest_attribute)};
  row.text.resize(kWidth, L' ');
  std::fill(row.attributes.begin(), row.attributes.begin() + written.size(), written_attribute);
  return row;
}

// The buffer as it must be: the markers above the start row, the expected rows from there on, the
// whole moved up by the rows that scrolled out at the bottom. Each scroll fills the freed bottom
// row with blanks in the tool's attribute; cells never written keep the blank attribute.
std::vector<ExpectedRow> ExpectedScreen(const Case& c) {
  std::vector<ExpectedRow> rows;
  for (int y = 0; y < c.start_row; ++y) {
    rows.push_back(MakeRow(Marker(y), kBlankAttribute, kBlankAttribute));
  }
  const int overflow = std::max(0, c.start_row + static_cast<int>(c.expected.size()) - kHeight);
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    const bool scrolled_in = rows.size() >= static_cast<std::size_t>(kHeight);
    rows.push_back(
        MakeRow(c.expected[i], kToolAttribute, scrolled_in ? kToolAttribute : kBlankAttribute));
  }
  rows.erase(rows.begin(), rows.begin() + overflow);
  while (rows.size() < static_cast<std::size_t>(kHeight)) {
    rows.push_back(MakeRow(L"", kBlankAttribute, kBlankAttribute));
  }
  return rows;
}

std::wstring Trimmed(std::wstring row) {
  row.erase(row.find_last_not_of(L' ') + 1);
  return row;
}

void CompareScreen(const Case& c, const std::vector<CHAR_INFO>& cells) {
  Check(!cells.empty(), c.name + ": read all 80 x 60 cells back");
  if (cells.empty()) return;
  const std::vector<ExpectedRow> expected = ExpectedScreen(c);
  int different_rows = 0;
  int different_attributes = 0;
  for (int y = 0; y < kHeight; ++y) {
    const std::wstring row = RowText(cells, y);
    if (row != expected[y].text) {
      if (++different_rows <= 8) {
        Report("    row %2d: got  \"%s\"", y, Narrow(Trimmed(row)).c_str());
        Report("            want \"%s\"", Narrow(Trimmed(expected[y].text)).c_str());
      }
    }
    for (int x = 0; x < kWidth; ++x) {
      // The flags of a double-byte character's cells are the host's to report or not.
      const WORD attribute =
          cells[y * kWidth + x].Attributes & ~(COMMON_LVB_LEADING_BYTE | COMMON_LVB_TRAILING_BYTE);
      if (attribute != expected[y].attributes[x] && ++different_attributes <= 8) {
        Report("    cell (%d, %d): attribute 0x%02X, want 0x%02X", x, y, attribute,
               expected[y].attributes[x]);
      }
    }
  }
  Check(different_rows == 0, c.name + ": every row of the screen buffer (" +
                                 std::to_string(different_rows) + " differ)");
  Check(different_attributes == 0, c.name + ": every cell's attribute, blanks included (" +
                                       std::to_string(different_attributes) + " differ)");
}

int32_t StoredCount(const std::string& bytes) {
  if (bytes.size() < 13) return -1;
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[9 + i])) << (8 * i);
  return static_cast<int32_t>(value);
}

void RemoveDataFiles(const std::wstring& folder) {
  for (const wchar_t* name : {L"MYSTIC.DAT", L"TARGET.DAT"}) {
    const std::wstring file = JoinPath(folder, name);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
  }
}

bool Exists(const std::wstring& name) {
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes MYSTIC.DAT a symbolic link to TARGET.DAT, which does not exist. Empty when it is made,
// else why this system cannot run the case. CreateSymbolicLinkW is looked up, since Windows XP
// has none; without administrator rights it needs the unprivileged flag (Windows 10 1703 and
// later, in developer mode).
std::string MakeDanglingLink(const std::wstring& folder) {
  using CreateLink = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  const auto create = reinterpret_cast<CreateLink>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
  if (create == nullptr) return "this Windows has no symbolic links (no CreateSymbolicLinkW)";
  const std::wstring link = JoinPath(folder, L"MYSTIC.DAT");
  constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (!create(link.c_str(), L"TARGET.DAT", 0) &&
      !create(link.c_str(), L"TARGET.DAT", kAllowUnprivileged)) {
    return "the system refuses to make a symbolic link here (error " +
           std::to_string(GetLastError()) +
           "; it needs administrator rights, or developer mode on Windows 10 1703 and later)";
  }
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return "the system says it made the symbolic link, but MYSTIC.DAT is no reparse point";
  }
  return "";
}

enum class Prepared { kReady, kFailed, kUnavailable };

// Prepares the folder of a case; kFailed (reported) when it cannot be prepared here, kUnavailable
// (reported as not run) when this system cannot run the case at all.
Prepared PrepareFolder(const Case& c, const std::wstring& scratch, const std::wstring& read_only,
                       std::wstring* folder) {
  *folder = scratch;
  RemoveDataFiles(scratch);
  switch (c.data_file) {
    case DataFileKind::kMissing:
      return Prepared::kReady;
    case DataFileKind::kDanglingLink: {
      const std::string why = MakeDanglingLink(scratch);
      if (why.empty()) return Prepared::kReady;
      Report("not run: %s: %s", c.name.c_str(), why.c_str());
      RemoveDataFiles(scratch);
      return Prepared::kUnavailable;
    }
    case DataFileKind::kWritable:
      if (WriteFileBytes(JoinPath(scratch, L"MYSTIC.DAT"), DataFileBytes(c.count)))
        return Prepared::kReady;
      Report("%s: cannot write MYSTIC.DAT in the scratch folder", c.name.c_str());
      return Prepared::kFailed;
    case DataFileKind::kReadOnly:
      break;
  }
  if (!read_only.empty()) {
    *folder = read_only;
    return Prepared::kReady;
  }
  const std::wstring data_file = JoinPath(scratch, L"MYSTIC.DAT");
  if (!WriteFileBytes(data_file, DataFileBytes(c.count)) ||
      !SetFileAttributesW(data_file.c_str(), FILE_ATTRIBUTE_READONLY)) {
    Report("%s: cannot make a read-only MYSTIC.DAT", c.name.c_str());
    return Prepared::kFailed;
  }
  const HANDLE writable =
      CreateFileW(data_file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (writable == INVALID_HANDLE_VALUE) return Prepared::kReady;
  CloseHandle(writable);
  Report("%s: the read-only attribute does not stop writes here; give --read-only-folder",
         c.name.c_str());
  return Prepared::kFailed;
}

// What the tool must leave where MYSTIC.DAT was missing: nothing new, a link still a link.
void CheckNothingCreated(const Case& c, const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(JoinPath(folder, L"MYSTIC.DAT").c_str());
  if (c.data_file == DataFileKind::kMissing) {
    Check(attributes == INVALID_FILE_ATTRIBUTES, c.name + ": no MYSTIC.DAT created");
  } else {
    Check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT),
          c.name + ": MYSTIC.DAT is still the link");
  }
  Check(!Exists(JoinPath(folder, L"TARGET.DAT")), c.name + ": nothing created where it leads");
}

// Runs one case; false when it could not run (its folder, its code page, the tool's start). One
// that this system cannot run at all is counted apart, as not run.
bool RunCase(const Console& console, const std::wstring& tool, const std::wstring& scratch,
             const std::wstring& read_only, const Case& c) {
  Report("-- %s", c.name.c_str());
  std::wstring folder;
  switch (PrepareFolder(c, scratch, read_only, &folder)) {
    case Prepared::kReady:
      break;
    case Prepared::kFailed:
      return false;
    case Prepared::kUnavailable:
      ++cases_unavailable;
      return true;
  }
  const std::wstring data_file = JoinPath(folder, L"MYSTIC.DAT");
  const std::string before = ReadFileBytes(data_file);
  if (!SetConsoleOutputCP(c.code_page) || GetConsoleOutputCP() != c.code_page) {
    Report("%s: the console does not take the output code page %u", c.name.c_str(), c.code_page);
    return false;
  }
  const HANDLE screen = NewScreenBuffer(c.start_row);
  if (screen == INVALID_HANDLE_VALUE) return false;
  if (!Setup(FlushConsoleInputBuffer(console.input) != FALSE, "empty the console's input") ||
      !Setup(SetConsoleMode(console.input, kInputModeBefore) != FALSE, "set the input mode")) {
    CloseHandle(screen);
    return false;
  }

  const Run run = RunTool(console, tool, folder, screen, c);
  if (run.started) {
    Check(run.ended, c.name + ": the tool ends");
    Check(run.exit_code == c.exit_code, c.name + ": exit code " + std::to_string(run.exit_code) +
                                            ", want " + std::to_string(c.exit_code));
    CompareScreen(c, ReadCells(screen));
    if (c.data_file == DataFileKind::kMissing || c.data_file == DataFileKind::kDanglingLink) {
      CheckNothingCreated(c, folder);
    } else {
      const std::string after = ReadFileBytes(data_file);
      Check(StoredCount(after) == c.count_after && after.substr(0, 9) == before.substr(0, 9) &&
                after.substr(13) == before.substr(13),
            c.name + ": caller count " + std::to_string(StoredCount(after)) + ", want " +
                std::to_string(c.count_after) + ", other bytes unchanged");
    }
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    const bool read =
        GetConsoleMode(console.input, &input_mode) && GetConsoleMode(screen, &output_mode);
    Check(read && input_mode == kInputModeBefore && output_mode == kOutputModeBefore,
          c.name + ": console modes put back (input " + std::to_string(input_mode) + ", output " +
              std::to_string(output_mode) + ")");
  }
  CloseHandle(screen);
  return run.started;
}

// ---- the cases ----

std::vector<Key> TypedAtThePause() {
  std::vector<Key> keys;
  Press(&keys, {L'a', 0x1E, 'A'});
  Press(&keys, {L'b', 0x30, 'B', 0, 3});                                   // repeat 3: one b
  Press(&keys, {L'@', 0x10, 'Q', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED});  // AltGr+Q
  Press(&keys, {L'\x03', 0x2E, 'C', LEFT_CTRL_PRESSED});                   // Ctrl+C
  keys.push_back({L'z', 0x2C, 'Z', 0, 1, true});                           // a lone key-up
  Press(&keys, {L'\b', 0x0E, VK_BACK});                                    // erases the b
  Press(&keys, {L'!', 0x02, '1', SHIFT_PRESSED});
  Press(&keys, {L'!', 0x02, '1', CAPSLOCK_ON});  // a shift lock's character: 1
  Press(&keys, {L'c', 0x2E, 'C'});
  Press(&keys, kEnter);
  return keys;
}

// The echo line: the value's sign cell and digits (`value`), its trailing blank and one more.
std::wstring ArgumentsLine(const std::wstring& tail, const char* value) {
  return L"-=> Args specified [ " + tail + L" ] val = " + Widen(value) + L"  ";
}

// A byte of the command tail above 0x7F, to be shown in the console's code page: the first of
// these that has a round trip through the system's ANSI code page (the tool reads its command
// line in that code page). A UTF-8 ANSI code page has no such byte; the tail then keeps to ASCII.
constexpr unsigned char kTailBytes[] = {
    0x9B,  // single-byte ANSI code pages (1252, 1251, 1250 and others)
    0xD5,  // 932: a half-width katakana
    0x80,  // 936: the euro sign
    0x7E,
};

unsigned char ChooseTailByte() {
  for (const unsigned char candidate : kTailBytes) {
    std::wstring line;
    if (CommandLine(L"", std::string(1, static_cast<char>(candidate)), &line)) return candidate;
  }
  return kTailBytes[std::size(kTailBytes) - 1];
}

// A character of two bytes in each double-byte OEM code page, as its published table gives it,
// with a second byte that is a character of its own (an ASCII one).
struct DoubleByteSample {
  UINT code_page;
  char lead;
  char trail;
  wchar_t character;
};
constexpr DoubleByteSample kDoubleByteSamples[] = {
    {932, '\x83', 'A', 0x30A2},  // katakana A
    {936, '\x81', '@', 0x4E02},
    {949, '\x81', 'A', 0xAC02},
    {950, '\xA4', '@', 0x4E00},
};

// The sample of the OEM code page, or else the first whose bytes have a round trip through the
// ANSI code page (on a single-byte system the two bytes are two characters); null when none has.
const DoubleByteSample* ChooseDoubleByteSample() {
  for (const DoubleByteSample& sample : kDoubleByteSamples) {
    if (sample.code_page == GetOEMCP()) return &sample;
  }
  for (const DoubleByteSample& sample : kDoubleByteSamples) {
    std::wstring line;
    if (CommandLine(L"", std::string{sample.lead, sample.trail}, &line)) return &sample;
  }
  return nullptr;
}

// Two cases on a UTF-8 console, where the tool decides what the cells show: a command tail with
// a character of two bytes, which fills two cells, and one whose lead byte falls in the last
// column, where the echo wraps: that cell shows a blank, and the byte after it starts the next
// row as a character of its own. On a double-byte system the expected cells are the sample's
// published character; elsewhere the two bytes are two characters of the OEM code page.
void AddDoubleByteCases(std::vector<Case>* cases) {
  const DoubleByteSample* sample = ChooseDoubleByteSample();
  if (sample == nullptr) {
    Report(
        "not run: double-byte command tails: no sample has a round trip through the ANSI "
        "code page");
    ++cases_unavailable;
    return;
  }
  const bool published = sample->code_page == GetOEMCP();
  const std::string pair{sample->lead, sample->trail};
  const std::wstring shown_pair =
      published ? std::wstring(2, sample->character) : ExpectedPiece(pair, 65001);
  const std::vector<std::wstring> end = {L"-=> Existing Caller Count = ZERO ",
                                         L"-=> Mystic Caller Count set to 7 ",
                                         L" Dunrovik v1.0.G terminated { Ok } "};
  std::vector<std::wstring> rows = {L"", Widen(kBanner), ArgumentsLine(L"7 " + shown_pair, " 7")};
  rows.insert(rows.end(), end.begin(), end.end());
  cases->push_back({"code page 65001, a character of two bytes in the command tail",
                    65001,
                    "7 " + pair,
                    0,
                    48,
                    {},
                    DataFileKind::kWritable,
                    rows,
                    0,
                    7});
  // The tail starts in column 21: its byte 58 stands in the last column.
  const std::string before_lead = "7 " + std::string(56, 'x');
  const std::wstring last_cell =
      published ? L" " : ExpectedPiece(std::string(1, sample->lead), 65001);
  const std::wstring next_row_start = published
                                          ? std::wstring(1, static_cast<wchar_t>(sample->trail))
                                          : ExpectedPiece(std::string(1, sample->trail), 65001);
  rows = {L"", Widen(kBanner), L"-=> Args specified [ " + Widen(before_lead) + last_cell,
          next_row_start + L" ] val =  7  "};
  rows.insert(rows.end(), end.begin(), end.end());
  cases->push_back({"code page 65001, a lead byte in the last column",
                    65001,
                    before_lead + pair,
                    0,
                    52,
                    {},
                    DataFileKind::kWritable,
                    rows,
                    0,
                    7});
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"typed keys, code page 437",
                   437,
                   "250 /P",
                   731,
                   0,
                   TypedAtThePause(),
                   DataFileKind::kWritable,
                   {L"", Widen(kBanner), ArgumentsLine(L"250 /P", " 250"),
                    L"-=> Existing Caller Count =  731 ", L"-=> Mystic Caller Count set to 250 ",
                    Widen(kPrompt), L"a!1c", L" Dunrovik v1.0.G terminated { Ok } "},
                   0,
                   250});
  const unsigned char tail_byte = ChooseTailByte();
  Report("command-tail byte 0x%02X, OEM code page %u", tail_byte, GetOEMCP());
  const std::string tail = std::string("7 ") + static_cast<char>(tail_byte);
  for (const UINT code_page : {437u, 850u, 65001u}) {
    cases.push_back({"code page " + std::to_string(code_page) + ", scrolling at the bottom",
                     code_page,
                     tail,
                     0,
                     kHeight - 3,
                     {},
                     DataFileKind::kWritable,
                     {L"", Widen(kBanner), ArgumentsLine(ExpectedPiece(tail, code_page), " 7"),
                      L"-=> Existing Caller Count = ZERO ", L"-=> Mystic Caller Count set to 7 ",
                      L" Dunrovik v1.0.G terminated { Ok } "},
                     0,
                     7});
  }
  // Help and version, asked as on other systems: the text on standard output (the console),
  // written where the cursor stands, and the count as it was.
  const std::vector<std::wstring> help = {
      L"Usage: dunrovik [number] [/P]",
      L"       dunrovik /S",
      L"Sets the caller count kept in MYSTIC.DAT of the current folder to the number",
      L"at the start of the command line (zero when there is none) and shows the old",
      L"one.",
      L"  number  decimal (250, 2.5e2) or with a radix prefix: &H10, &O17, &B101.",
      L"          Type ^&H10 in cmd, '&H10' in PowerShell: unquoted, the shell takes",
      L"          & for itself and the count is reset to zero. A negative number or",
      L"          one above 2147483647 gives 0.",
      L"  /P      wait for Enter before the tool ends",
      L"  /S      print the count and change nothing (also -s, --show)",
      L"  /?      show this text (also /H, /HELP, -?, -h, -help, --help)",
      L"  /V      show the version (also -v, -V, --version)",
      L"Requests change nothing; the slash forms may be written in any case.",
      L"Exit code: 0 done, 2 MYSTIC.DAT is missing, 5 to 76 the file could not be",
      L"read or updated (the error number), 255 a fatal system failure.",
      L""};
  const std::vector<std::wstring> version = {L"Dunrovik v1.0.G (package 1.0.0)", L""};
  for (const auto& [option, text] : {std::pair{"--help", help}, std::pair{"--version", version}}) {
    cases.push_back({std::string(option) + " answered",
                     437,
                     option,
                     731,
                     10,
                     {},
                     DataFileKind::kWritable,
                     text,
                     0,
                     731});
  }
  std::vector<Key> enter;
  Press(&enter, kEnter);
  cases.push_back(
      {"failed update waiting at the pause",
       437,
       "9 /p",
       731,
       20,
       enter,
       DataFileKind::kReadOnly,
       {L"", Widen(kBanner), ArgumentsLine(L"9 /p", " 9"), L"*** ABend 70 : Permission denied",
        Widen(kPrompt), L"", L" Dunrovik v1.0.G terminated { Err 70 } "},
       70,
       731});
  // Keys on a UTF-8 console: each arrives as the byte of the OEM code page (or 437) that shows
  // it, and echoes as that glyph; one that no byte standing alone shows is left out (a character
  // of two bytes, U+65E5; half-width katakana A is one byte of 932).
  const std::wstring accented = L"\u00E9\u00A2\u20AC\u042B\u0142\uFF71\u65E5";
  std::vector<Key> keys;
  for (const wchar_t character : accented) Press(&keys, {character, 0, 0});
  Press(&keys, kEnter);
  cases.push_back(
      {"keys typed on a UTF-8 console",
       65001,
       "3 /P",
       731,
       30,
       keys,
       DataFileKind::kWritable,
       {L"", Widen(kBanner), ArgumentsLine(L"3 /P", " 3"), L"-=> Existing Caller Count =  731 ",
        L"-=> Mystic Caller Count set to 3 ", Widen(kPrompt), ExpectedEcho(accented, 65001),
        L" Dunrovik v1.0.G terminated { Ok } "},
       0,
       3});
  AddDoubleByteCases(&cases);
  // No data file: the not-found report and 2, and nothing created; likewise for a symbolic link
  // of its name that leads nowhere, which must not be created through.
  const std::vector<std::wstring> not_found = {L"", Widen(kBanner),
                                               L"*** Error: File .\\Mystic.Dat not found",
                                               L" Dunrovik v1.0.G terminated { Err 2 } "};
  cases.push_back({"no MYSTIC.DAT", 437, "5", 0, 40, {}, DataFileKind::kMissing, not_found, 2, 0});
  cases.push_back({"MYSTIC.DAT a symbolic link that leads nowhere",
                   437,
                   "5",
                   0,
                   44,
                   {},
                   DataFileKind::kDanglingLink,
                   not_found,
                   2,
                   0});
  return cases;
}

// ---- the driver ----

struct Options {
  std::wstring tool;
  std::wstring read_only_folder;
  std::wstring report;
};

std::wstring Beside(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

bool ParseOptions(int argc, wchar_t** argv, Options* options) {
  options->tool = Beside(L"dunrovik.exe");
  for (int i = 1; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (i + 1 >= argc) return false;
    if (option == L"--tool") {
      options->tool = argv[++i];
    } else if (option == L"--read-only-folder") {
      options->read_only_folder = argv[++i];
    } else if (option == L"--report") {
      options->report = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// A new folder under the temporary folder; empty when it cannot be made.
std::wstring MakeScratchFolder() {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) return L"";
  const std::wstring folder =
      std::wstring(temp) + L"dunrovik-console-test-" + std::to_wstring(GetCurrentProcessId());
  return CreateDirectoryW(folder.c_str(), nullptr) ? folder : L"";
}

void RemoveScratchFolder(const std::wstring& folder) {
  RemoveDataFiles(folder);
  RemoveDirectoryW(folder.c_str());
}

void ReportSystem(const Options& options) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  // Without a manifest entry for newer systems this reports 6.2 on Windows 8 and later; the
  // driver's manifest names them all, so the real version shows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&version);
#pragma GCC diagnostic pop
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  Report("Windows %lu.%lu build %lu%s, ANSI code page %u, tool %s", version.dwMajorVersion,
         version.dwMinorVersion, version.dwBuildNumber, wine ? " (Wine)" : "", GetACP(),
         Narrow(options.tool).c_str());
}

BOOL WINAPI IgnoreInterrupts(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

int Drive(const Options& options) {
  // A Ctrl+C record typed for the tool must not end the driver, whatever the console makes of it.
  SetConsoleCtrlHandler(IgnoreInterrupts, TRUE);
  Console console;
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  console.input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console.input == INVALID_HANDLE_VALUE || !GetConsoleMode(console.input, &mode)) {
    Report("FAILED: no console; run this from a console window");
    return 2;
  }
  console.original_output_cp = GetConsoleOutputCP();
  ReportSystem(options);
  const std::wstring scratch = MakeScratchFolder();
  if (!Setup(!scratch.empty(), "make a scratch folder under the temporary folder")) return 2;
  const std::vector<Case> cases = Cases();
  for (const Case& c : cases) {
    if (!RunCase(console, options.tool, scratch, options.read_only_folder, c)) {
      if (setup.failed) break;
      Report("FAILED: %s: the case could not run", c.name.c_str());
      ++cases_not_run;
    }
  }
  SetConsoleOutputCP(console.original_output_cp);
  SetConsoleMode(console.input, mode);
  RemoveScratchFolder(scratch);
  if (setup.failed) {
    Report("FAILED: the driver could not set up: %s", setup.what.c_str());
    return 2;
  }
  const bool passed = failures == 0 && cases_not_run == 0;
  Report("%s: %d check(s) in %d case(s), %d failed, %d case(s) could not run, %d not run here",
         passed ? "PASSED" : "FAILED", checks, static_cast<int>(cases.size()), failures,
         cases_not_run, cases_unavailable);
  return passed ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::printf(
        "usage: dunrovik-console-test [--tool PATH] [--read-only-folder DIR] "
        "[--report FILE]\n");
    return 2;
  }
  if (!options.report.empty()) report_file = _wfopen(options.report.c_str(), L"w");
  const int status = Drive(options);
  if (report_file != nullptr) std::fclose(report_file);
  return status;
}
