// The terminal console port in a real terminal: the driver program runs in a tmux pane of
// 40 x 10 cells, keys are typed with send-keys and the screen is read back with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

// Runs a shell command and gives its standard output.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

bool TmuxAvailable() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// A tmux server of the test's own (its socket in the temporary directory) with one session there.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& script) {
    socket_ = directory_.path() + "/tmux.socket";
    WriteFile("tmux.conf", "set -g status off\n");
    WriteFile("run.sh", script);
    Tmux("-f " + directory_.path() + "/tmux.conf new-session -d -x 40 -y 10 -s pane 'sh " +
         directory_.path() + "/run.sh'");
  }
  ~TmuxPane() { Tmux("kill-server"); }

  void Keys(const std::string& arguments) { Tmux("send-keys -t pane " + arguments); }

  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    std::istringstream lines(Output(Command("capture-pane -p -t pane")));
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // Polls the screen until it shows `text`, for at most 10 s.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& row : Screen()) {
        if (row.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Polls the pane's terminal until its echo is off (the driver reads keys in raw mode), for at
  // most 10 s: keys typed before would be echoed by the terminal itself.
  bool WaitForRawMode() {
    const std::string tty = Output(Command("display-message -p -t pane '#{pane_tty}'"));
    const std::string modes = "stty -a -F " + tty.substr(0, tty.find('\n'));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Output(modes).find(" -echo ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Where the pane's cursor stands: "column,row".
  std::string Cursor() {
    const std::string at = Output(Command("display-message -p -t pane '#{cursor_x},#{cursor_y}'"));
    return at.substr(0, at.find('\n'));
  }

  std::string File(const std::string& name) { return ReadFile(directory_.path() + "/" + name); }

 private:
  std::string Command(const std::string& arguments) {
    return "env -u TMUX LANG=C.UTF-8 tmux -u -S " + socket_ + " " + arguments;
  }
  void Tmux(const std::string& arguments) {
    [[maybe_unused]] int ignored = std::system((Command(arguments) + " >/dev/null 2>&1").c_str());
  }

  TempDirectory directory_;
  std::string socket_;
};

const std::string kDriver = DUNROVIK_CONSOLE_DRIVER;
const std::string kPrompt = "printf 'pre1\\npre2\\n'\n";
const std::string kGlyphRow = "A\u263A\u266A\u2190\u2022 \u2302\u2591\u00DF\u25D9\u25CBZ";

class ConsoleTmuxTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed: terminal test skipped";
  }
};

TEST_F(ConsoleTmuxTest, DrawsBelowTheCommandReadsALineAndLeavesTheTerminalAsFound) {
  TmuxPane pane(kPrompt + "stty -g > before\n" + kDriver +
                "\necho $? > rc\nstty -g > after\nprintf @\nsleep 60\n");
  ASSERT_TRUE(pane.WaitFor("type, then Enter:")) << testing::PrintToString(pane.Screen());
  ASSERT_TRUE(pane.WaitForRawMode());
  // The prompt filled its row: the cursor waits at the start of the next one, as on a console.
  EXPECT_EQ(pane.Cursor(), "0,6");
  pane.Keys(
      "-l 'h\u00E9x' \\; send-keys -t pane BSpace \\; send-keys -t pane -l y \\; "
      "send-keys -t pane M-x Up \\; send-keys -t pane -l 5 \\; "
      "send-keys -t pane C-a Enter");
  ASSERT_TRUE(pane.WaitFor("@")) << testing::PrintToString(pane.Screen());
  // From the row below the command line (nothing asked: the port reports the bottom row); the
  // shell goes on at a fresh line.
  const std::vector<std::string> expected = {
      "pre1",      "pre2",
      "",          "start 0,9 40x10",
      kGlyphRow,   "type, then Enter:" + std::string(23, '.'),
      "h\u00E9y5", "hex: 68 82 79 35",
      "@",
  };
  EXPECT_EQ(pane.Screen(), expected);
  EXPECT_EQ(pane.File("rc"), "7\n");
  EXPECT_EQ(pane.File("after"), pane.File("before"));
  EXPECT_NE(pane.File("before"), "");
}

TEST_F(ConsoleTmuxTest, RedirectedOutputShowsOnTheTerminalOfStandardError) {
  TmuxPane pane(kPrompt + kDriver + " quick > out\necho $? > rc\nprintf @\nsleep 60\n");
  ASSERT_TRUE(pane.WaitFor("@")) << testing::PrintToString(pane.Screen());
  const std::vector<std::string> expected = {
      "pre1", "pre2", "", "start 0,9 40x10", kGlyphRow, "@",
  };
  EXPECT_EQ(pane.Screen(), expected);
  EXPECT_EQ(pane.File("out"), "");
  EXPECT_EQ(pane.File("rc"), "7\n");
}

TEST_F(ConsoleTmuxTest, NothingIsShownWhenNeitherOutputIsATerminal) {
  TmuxPane pane(kPrompt + kDriver +
                " quick > out 2> err\necho $? > rc\n"
                "printf done\nsleep 60\n");
  ASSERT_TRUE(pane.WaitFor("done")) << testing::PrintToString(pane.Screen());
  EXPECT_EQ(pane.Screen(), (std::vector<std::string>{"pre1", "pre2", "done"}));
  EXPECT_EQ(pane.File("out"), "");
  EXPECT_EQ(pane.File("err"), "");
  EXPECT_EQ(pane.File("rc"), "7\n");
}

}  // namespace
}  // namespace dunrovik
