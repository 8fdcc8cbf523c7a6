// The Windows process port: the control handler thunk, the command line, and the exit codes of
// both endings (through a child process).
#include "platform/win32/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace dunrovik {
namespace {

// Filled by the handler below and cleared by each test after registering, so that it holds only
// the events of that one call.
std::vector<uint32_t> seen_events;

// Stands in for the tool's handler: Ctrl+C, Ctrl+Break and close are handled.
bool HandleInteractiveEvents(uint32_t event) {
  seen_events.push_back(event);
  return event <= 2;
}

struct ControlCase {
  DWORD event;
  BOOL answer;
};

class ControlHandlerThunkTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlHandlerThunkTest, AnswersWhatTheRegisteredHandlerDecides) {
  Win32Process process;
  // Has to come before the thunk is called: the thunk is a free function that receives only the
  // event, so it relies on the handler registered here.
  process.RegisterControlHandler(HandleInteractiveEvents);
  seen_events.clear();
  // Called directly, so no real console event is raised and the handler has finished when the
  // expectation is checked.
  EXPECT_EQ(ControlHandlerThunk(GetParam().event), GetParam().answer);
  EXPECT_EQ(seen_events, std::vector<uint32_t>{GetParam().event});
}

// The events have the values 0, 1, 2, 5 and 6, so the handler's limit of 2 accepts the first three
// and declines logoff and shutdown.
INSTANTIATE_TEST_SUITE_P(
    Events, ControlHandlerThunkTest,
    ::testing::Values(ControlCase{CTRL_C_EVENT, TRUE}, ControlCase{CTRL_BREAK_EVENT, TRUE},
                      ControlCase{CTRL_CLOSE_EVENT, TRUE}, ControlCase{CTRL_LOGOFF_EVENT, FALSE},
                      ControlCase{CTRL_SHUTDOWN_EVENT, FALSE}),
    [](const auto& info) { return "Event" + std::to_string(info.param.event); });

TEST(ProcessPortTest, CommandLineNamesThisProgram) {
  Win32Process process;
  const std::string line = process.CommandLine();
  EXPECT_NE(line.find("platform_win32_test"), std::string::npos) << line;
}

// Runs exit_probe.exe from this program's directory; its exit code.
DWORD RunExitProbe(const std::string& arguments) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string probe = self;
  // Keeps everything up to and including the last separator. Without one, find_last_of gives npos,
  // npos + 1 wraps to 0, and the bare program name remains.
  probe = probe.substr(0, probe.find_last_of("\\/") + 1) + "exit_probe.exe";
  // The quotes keep a path with spaces together as the child's first argument, so its argument
  // count stays right.
  std::string command = "\"" + probe + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child)) {
    // Does not leave the function, so a value must still be returned; 0xDEAD is none of the
    // expected exit codes.
    ADD_FAILURE() << "cannot start " << probe << ": " << GetLastError();
    return 0xDEAD;
  }
  // The exit code is final only once the child has ended; before that Windows reports it as still
  // active.
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0xDEAD;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return code;
}

struct ExitCase {
  const char* arguments;
  DWORD code;
};

class ProcessEndTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ProcessEndTest, EndsWithTheExitCode) {
  EXPECT_EQ(RunExitProbe(GetParam().arguments), GetParam().code);
}

// 4294967295 checks that all 32 bits of the code survive, and "neither" that the probe's own
// return of 100 can be told from an ending through the port.
INSTANTIATE_TEST_SUITE_P(Endings, ProcessEndTest,
                         ::testing::Values(ExitCase{"exit 0", 0}, ExitCase{"exit 2", 2},
                                           ExitCase{"exit 53", 53},
                                           ExitCase{"exit 4294967295", 0xFFFFFFFF},
                                           ExitCase{"fatal", 255}, ExitCase{"neither", 100}));

}  // namespace
}  // namespace dunrovik
