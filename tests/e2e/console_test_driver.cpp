// The Windows console test driver: runs the built tool as a child in console screen buffers it
// controls and checks, cell by cell, what a real Windows console shows, which the tests under Wine
// cannot settle. Built with each Windows build and shipped beside the tool, so that anyone with a
// Windows machine can run it from a console window:
//
//   dunrovik-console-test [--tool PATH] [--read-only-folder DIR] [--report FILE]
//
// The tool is dunrovik.exe beside the driver unless --tool names another. Each case runs it in a
// scratch BBS folder under the temporary folder, with standard output and error a fresh screen
// buffer (80 x 60, taller than its window) and standard input the console's input buffer; it types
// exact input records at the pause (key-down and key-up, a repeat count, AltGr, Ctrl+C as the
// character 3, Backspace, Enter), then compares every row of the buffer with the expected rows,
// the exit code, the caller-count bytes and the console modes after the tool ended. The failure
// case checks that another program can open MYSTIC.DAT while the tool waits at the pause.
//
// The failure case needs a MYSTIC.DAT that cannot be written: the driver makes a read-only one;
// where the read-only attribute does not stop writes (an administrator account under Wine on a
// Linux root account), --read-only-folder names a folder whose MYSTIC.DAT holds the caller count
// 731 and cannot be written.
//
// Every check prints one line, "ok: ..." or "FAILED: ..."; the exit code is 0 when all passed,
// 1 when one failed, 2 when the driver could not run at all.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr SHORT kWidth = 80;
constexpr SHORT kHeight = 60;  // the window stays at the console's height, below this
constexpr WORD kToolAttribute = 7;
constexpr WORD kBlankAttribute = 0x1F;  // white on blue: cells the tool did not write stand out
constexpr DWORD kInputModeBefore = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
constexpr DWORD kOutputModeBefore = ENABLE_PROCESSED_OUTPUT;
constexpr DWORD kRunTimeoutMs = 120000;  // emulated 32-bit Wine is slow to start a process
constexpr char kBanner[] = " Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT";
constexpr char kPrompt[] = "-=> Press any key to continue ...";
constexpr unsigned char kCodePageByte = 0x9B;  // a cent sign in code page 437, o-slash in 850

FILE* report_file = nullptr;
int failures = 0;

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
  if (!ok) ++failures;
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

HANDLE NewScreenBuffer() {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return screen;
  SetConsoleScreenBufferSize(screen, COORD{kWidth, kHeight});
  DWORD done = 0;
  FillConsoleOutputCharacterW(screen, L' ', kWidth * kHeight, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(screen, kBlankAttribute, kWidth * kHeight, COORD{0, 0}, &done);
  SetConsoleMode(screen, kOutputModeBefore);
  return screen;
}

struct Screen {
  std::vector<std::wstring> rows;  // without trailing blanks
  int foreign_attributes = 0;      // non-blank cells not in the tool's attribute
};

Screen ReadScreen(HANDLE screen) {
  std::vector<CHAR_INFO> cells(kWidth * kHeight);
  SMALL_RECT region{0, 0, kWidth - 1, kHeight - 1};
  Screen result;
  if (!ReadConsoleOutputW(screen, cells.data(), COORD{kWidth, kHeight}, COORD{0, 0}, &region)) {
    return result;
  }
  for (int y = 0; y < kHeight; ++y) {
    std::wstring row;
    for (int x = 0; x < kWidth; ++x) {
      const CHAR_INFO& cell = cells[y * kWidth + x];
      row.push_back(cell.Char.UnicodeChar);
      if (cell.Char.UnicodeChar != L' ' && cell.Attributes != kToolAttribute) {
        ++result.foreign_attributes;
      }
    }
    row.erase(row.find_last_not_of(L' ') + 1);
    result.rows.push_back(row);
  }
  return result;
}

bool ScreenShows(HANDLE screen, const std::wstring& text) {
  for (const std::wstring& row : ReadScreen(screen).rows) {
    if (row == text) return true;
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

struct Case {
  std::string name;
  UINT code_page;
  std::string tail;                    // the command tail, bytes of the ANSI code page
  int32_t count;                       // the caller count stored before the run
  SHORT start_row;                     // where the cursor stands when the tool starts
  std::vector<Key> keys;               // typed at the pause; none: the tool has no pause
  bool read_only;                      // MYSTIC.DAT cannot be written
  std::vector<std::wstring> expected;  // the rows from the start row on (before any scroll)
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

Run RunTool(const Console& console, const std::wstring& tool, const std::wstring& folder,
            HANDLE screen, const Case& c) {
  Run run;
  std::wstring line;
  if (!CommandLine(tool, c.tail, &line)) {
    Check(false, c.name + ": the tail has no round trip through the ANSI code page");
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
    Check(false, c.name + ": start the tool (error " + std::to_string(GetLastError()) + ")");
    return run;
  }
  if (!c.keys.empty()) {
    const bool prompted = WaitForPrompt(screen, process.hProcess);
    Check(prompted, c.name + ": the pause prompt shows");
    if (prompted && c.read_only) {
      Check(OpensWhileWaiting(JoinPath(folder, L"MYSTIC.DAT")),
            c.name + ": another program opens MYSTIC.DAT while the tool waits");
    }
    Type(console, c.keys);
  }
  run.ended = WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0;
  if (!run.ended) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

// The buffer as it must be: blank, then the expected rows from the start row on, moved up by the
// rows that scrolled out at the bottom.
std::vector<std::wstring> ExpectedScreen(const Case& c) {
  std::vector<std::wstring> rows(kHeight);
  const int overflow = c.start_row + static_cast<int>(c.expected.size()) - kHeight;
  const int first = overflow > 0 ? c.start_row - overflow : c.start_row;
  for (std::size_t i = 0; i < c.expected.size(); ++i) rows[first + i] = c.expected[i];
  return rows;
}

void CompareScreen(const Case& c, const Screen& screen) {
  const std::vector<std::wstring> expected = ExpectedScreen(c);
  bool same = screen.rows.size() == expected.size();
  for (std::size_t y = 0; same && y < expected.size(); ++y) same = screen.rows[y] == expected[y];
  Check(same, c.name + ": every row of the screen buffer");
  for (std::size_t y = 0; !same && y < expected.size() && y < screen.rows.size(); ++y) {
    if (screen.rows[y] == expected[y]) continue;
    Report("    row %2u: got  \"%s\"", static_cast<unsigned>(y), Narrow(screen.rows[y]).c_str());
    Report("            want \"%s\"", Narrow(expected[y]).c_str());
  }
  Check(screen.foreign_attributes == 0, c.name + ": every written cell in attribute 7 (" +
                                            std::to_string(screen.foreign_attributes) + " not)");
}

int32_t StoredCount(const std::string& bytes) {
  if (bytes.size() < 13) return -1;
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[9 + i])) << (8 * i);
  return static_cast<int32_t>(value);
}

// Prepares the folder of a case; false when it cannot be prepared here (reported).
bool PrepareFolder(const Case& c, const std::wstring& scratch, const std::wstring& read_only,
                   std::wstring* folder) {
  if (!c.read_only) {
    *folder = scratch;
    return WriteFileBytes(JoinPath(scratch, L"MYSTIC.DAT"), DataFileBytes(c.count));
  }
  if (!read_only.empty()) {
    *folder = read_only;
    return true;
  }
  *folder = scratch;
  const std::wstring data_file = JoinPath(scratch, L"MYSTIC.DAT");
  if (!WriteFileBytes(data_file, DataFileBytes(c.count))) return false;
  SetFileAttributesW(data_file.c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE writable =
      CreateFileW(data_file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (writable == INVALID_HANDLE_VALUE) return true;
  CloseHandle(writable);
  Report(
      "SKIPPED: %s: the read-only attribute does not stop writes here; give "
      "--read-only-folder",
      c.name.c_str());
  return false;
}

void RunCase(const Console& console, const std::wstring& tool, const std::wstring& scratch,
             const std::wstring& read_only, const Case& c) {
  Report("-- %s", c.name.c_str());
  std::wstring folder;
  if (!PrepareFolder(c, scratch, read_only, &folder)) return;
  const std::wstring data_file = JoinPath(folder, L"MYSTIC.DAT");
  const std::string before = ReadFileBytes(data_file);
  if (!SetConsoleOutputCP(c.code_page) || GetConsoleOutputCP() != c.code_page) {
    Check(false, c.name + ": set output code page " + std::to_string(c.code_page));
    return;
  }
  const HANDLE screen = NewScreenBuffer();
  if (screen == INVALID_HANDLE_VALUE) {
    Check(false, c.name + ": create a screen buffer");
    return;
  }
  SetConsoleCursorPosition(screen, COORD{0, c.start_row});
  FlushConsoleInputBuffer(console.input);
  SetConsoleMode(console.input, kInputModeBefore);

  const Run run = RunTool(console, tool, folder, screen, c);
  if (run.started) {
    Check(run.ended, c.name + ": the tool ends");
    Check(run.exit_code == c.exit_code, c.name + ": exit code " + std::to_string(run.exit_code) +
                                            ", want " + std::to_string(c.exit_code));
    CompareScreen(c, ReadScreen(screen));
    const std::string after = ReadFileBytes(data_file);
    Check(StoredCount(after) == c.count_after && after.substr(0, 9) == before.substr(0, 9) &&
              after.substr(13) == before.substr(13),
          c.name + ": caller count " + std::to_string(StoredCount(after)) + ", want " +
              std::to_string(c.count_after) + ", other bytes unchanged");
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    GetConsoleMode(console.input, &input_mode);
    GetConsoleMode(screen, &output_mode);
    Check(input_mode == kInputModeBefore && output_mode == kOutputModeBefore,
          c.name + ": console modes put back (input " + std::to_string(input_mode) + ", output " +
              std::to_string(output_mode) + ")");
  }
  CloseHandle(screen);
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

std::wstring ArgumentsLine(const std::wstring& tail, const char* value) {
  return L"-=> Args specified [ " + tail + L" ] val = " + Widen(value);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"typed keys, code page 437",
                   437,
                   "250 /P",
                   731,
                   0,
                   TypedAtThePause(),
                   false,
                   {L"", Widen(kBanner), ArgumentsLine(L"250 /P", " 250"),
                    L"-=> Existing Caller Count =  731", L"-=> Mystic Caller Count set to 250",
                    Widen(kPrompt), L"a!1c", L" Dunrovik v1.0.G terminated { Ok }"},
                   0,
                   250});
  const std::string tail = std::string("7 ") + static_cast<char>(kCodePageByte);
  for (const auto& [code_page, glyph] :
       {std::pair<UINT, wchar_t>{437, L'\u00A2'}, {850, L'\u00F8'}}) {
    cases.push_back({"code page " + std::to_string(code_page) + ", scrolling at the bottom",
                     code_page,
                     tail,
                     0,
                     kHeight - 3,
                     {},
                     false,
                     {L"", Widen(kBanner), ArgumentsLine(std::wstring(L"7 ") + glyph, " 7"),
                      L"-=> Existing Caller Count = ZERO", L"-=> Mystic Caller Count set to 7",
                      L" Dunrovik v1.0.G terminated { Ok }"},
                     0,
                     7});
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
       true,
       {L"", Widen(kBanner), ArgumentsLine(L"9 /p", " 9"), L"*** ABend 70 : Permission denied",
        Widen(kPrompt), L"", L" Dunrovik v1.0.G terminated { Err 70 }"},
       70,
       731});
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

std::wstring MakeScratchFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder =
      std::wstring(temp) + L"dunrovik-console-test-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void RemoveScratchFolder(const std::wstring& folder) {
  const std::wstring data_file = JoinPath(folder, L"MYSTIC.DAT");
  SetFileAttributesW(data_file.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(data_file.c_str());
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
  for (const Case& c : Cases())
    RunCase(console, options.tool, scratch, options.read_only_folder, c);
  SetConsoleOutputCP(console.original_output_cp);
  SetConsoleMode(console.input, mode);
  RemoveScratchFolder(scratch);
  Report("%s: %d check(s) failed", failures == 0 ? "PASSED" : "FAILED", failures);
  return failures == 0 ? 0 : 1;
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
