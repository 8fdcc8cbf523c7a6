/*
 * Checks what OpenConsole settles before anything is drawn: which handle takes the output, whether
 * a keyboard could be opened, and which cursor shape is recorded. The work has two halves,
 * OpenConsoleHandles and then ReadCursorRecord, with room for a caller's step between them; the
 * tests pin the order of the port calls as well as the resulting context. Most rules are tables of
 * cases run against the in-memory console, whose answers are set before the opening because that
 * is when they are read. The keyboard share rule of that console gets tests of its own, since the
 * opening tests rely on it.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "fakes/memory_console.h"

namespace dunrovik {
namespace {

using Answers = std::map<ConsoleHandle, std::optional<CursorInfo>>;
constexpr ConsoleHandle kOut = MemoryConsole::kStandardOutput;
constexpr ConsoleHandle kErr = MemoryConsole::kStandardError;

// Which standard handles are consoles, and the output handle that must follow from it.
struct HandleCase {
  const char* name;
  bool stdout_is_console;
  bool stderr_is_console;
  ConsoleHandle expected_output;
};

class OutputHandleTest : public ::testing::TestWithParam<HandleCase> {};

// Only standard output is tested for being a console. Standard error is the fallback without a
// further test, so it is chosen even when both are redirected. The rest of the context must be the
// same in every case.
TEST_P(OutputHandleTest, StandardOutputWhenConsoleElseStandardError) {
  const HandleCase c = GetParam();
  MemoryConsole screen;
  screen.stdout_is_console = c.stdout_is_console;
  screen.stderr_is_console = c.stderr_is_console;
  const ConsoleContext console = OpenConsole(screen);
  EXPECT_EQ(console.output, c.expected_output);
  EXPECT_EQ(console.keyboard, MemoryConsole::kKeyboard);
  EXPECT_EQ(console.attribute, 7);
  EXPECT_FALSE(console.scroll_pending);
  EXPECT_FALSE(console.restore_cursor);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputHandleTest,
                         ::testing::Values(HandleCase{"BothConsoles", true, true, kOut},
                                           HandleCase{"OnlyStandardOutput", true, false, kOut},
                                           HandleCase{"StandardOutputRedirected", false, true,
                                                      kErr},
                                           HandleCase{"BothRedirected", false, false, kErr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A keyboard that cannot be opened does not stop the opening: the context carries the invalid
// handle, and the output is chosen as usual.
TEST(OpenConsoleTest, KeyboardKeptEvenWhenItsOpenFails) {
  MemoryConsole screen;
  screen.keyboard_open_fails = true;
  const ConsoleContext console = OpenConsole(screen);
  EXPECT_EQ(console.keyboard, kInvalidConsoleHandle);
  EXPECT_EQ(console.output, kOut);
}

// A shell's standard input is a console handle with read and write access: the keyboard opens only
// when it shares both, as the console host demands, and opens again after it was closed.
TEST(OpenConsoleTest, KeyboardOpensBesideTheShellsStandardInput) {
  MemoryConsole screen;
  ConsoleContext console = OpenConsole(screen);
  ASSERT_EQ(console.keyboard, MemoryConsole::kKeyboard);
  screen.CloseHandle(console.keyboard);
  EXPECT_EQ(OpenConsole(screen).keyboard, MemoryConsole::kKeyboard);
}

// One request to open the keyboard and whether it must succeed. Whether standard input is a
// console and whether the shell holds an input handle are set apart, because redirecting the one
// does not close the other.
struct ShareCase {
  const char* name;
  DeviceOpen asked;
  bool stdin_is_console;
  bool shell_holds_input;
  bool opens;
};

class KeyboardShareTest : public ::testing::TestWithParam<ShareCase> {};

// The fake's share rule itself, so that the test above cannot pass by a rule that lets all through.
TEST_P(KeyboardShareTest, RefusedWhenNotSharingWhatAnOpenHandleMayDo) {
  const ShareCase c = GetParam();
  MemoryConsole screen;
  screen.stdin_is_console = c.stdin_is_console;
  screen.shell_holds_input = c.shell_holds_input;
  // Goes straight to the port instead of through OpenConsole, so that the table can ask for access
  // and sharing that OpenConsole itself would not use.
  const ConsoleHandle opened = screen.OpenKeyboard(c.asked);
  EXPECT_EQ(opened, c.opens ? MemoryConsole::kKeyboard : kInvalidConsoleHandle);
}

// The shell's handle may read and write, so a request has to share both: sharing only reading,
// only writing or nothing is refused. The last case removes that handle, and the same read-only
// sharing that was refused before now opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardShareTest,
    ::testing::Values(
        ShareCase{
            "ReadSharingReadAndWrite", {kGenericRead, kShareRead | kShareWrite}, true, true, true},
        ShareCase{"ReadWriteSharingBoth",
                  {kGenericRead | kGenericWrite, kShareRead | kShareWrite},
                  true,
                  true,
                  true},
        ShareCase{"ReadSharingReadOnly", {kGenericRead, kShareRead}, true, true, false},
        ShareCase{"ReadSharingWriteOnly", {kGenericRead, kShareWrite}, true, true, false},
        ShareCase{"ReadSharingNothing", {kGenericRead, 0}, true, true, false},
        // Standard input redirected: the shell's own handles still refuse it.
        ShareCase{
            "ReadSharingReadOnlyInputRedirected", {kGenericRead, kShareRead}, false, true, false},
        ShareCase{"ReadSharingReadAndWriteInputRedirected",
                  {kGenericRead, kShareRead | kShareWrite},
                  false,
                  true,
                  true},
        // A console of the tool's own with standard input redirected: no handle to share with.
        ShareCase{
            "ReadSharingReadOnlyNoInputHandle", {kGenericRead, kShareRead}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A second open must share what the first keyboard handle may do, and ask only what it shares.
TEST(KeyboardShareTest, SecondOpenMeetsTheFirstHandle) {
  MemoryConsole screen;
  // Leaves the handle of the first open below as the only one to share with.
  screen.stdin_is_console = false;
  screen.shell_holds_input = false;
  // This handle may only read and shares only reading, which sets the terms for both requests that
  // follow.
  ASSERT_EQ(screen.OpenKeyboard({kGenericRead, kShareRead}), MemoryConsole::kKeyboard);
  EXPECT_EQ(screen.OpenKeyboard({kGenericRead, kShareRead}), MemoryConsole::kKeyboard);
  // Shares enough for the first handle but also asks to write, which that handle does not share,
  // so it is refused.
  EXPECT_EQ(screen.OpenKeyboard({kGenericRead | kGenericWrite, kShareRead | kShareWrite}),
            kInvalidConsoleHandle);
}

// Opening only looks: the screen, the cursor, the modes and the input stay as they were.
TEST(OpenConsoleTest, ChangesNothingOnTheConsole) {
  // Gives the screen a text, a cursor position and a waiting key, so that a change to one of them
  // would show.
  MemoryConsole screen{10, 4};
  screen.Put(0, 0, "row0");
  screen.cursor_x = 3;
  screen.cursor_y = 2;
  screen.Type("k");
  // The check for no cursor changes below holds only while the console reports a cursor size other
  // than zero; with a size of zero the opening would set its fallback cursor.
  OpenConsole(screen);
  EXPECT_TRUE(screen.writes.empty());
  EXPECT_TRUE(screen.scrolls.empty());
  EXPECT_TRUE(screen.cursor_moves.empty());
  EXPECT_TRUE(screen.modes.empty());
  EXPECT_TRUE(screen.cursor_info_sets.empty());
  EXPECT_TRUE(screen.closed.empty());
  EXPECT_EQ(screen.TrimmedRow(0), "row0");
  EXPECT_EQ(screen.cursor_x, 3);
  EXPECT_EQ(screen.cursor_y, 2);
  // Typing one character queues two records, and both must still be there.
  EXPECT_EQ(screen.input.size(), 2u);
}

// One set of cursor answers and the record that must come out of it. In `answers` an empty
// optional makes the query on that handle fail, and a handle without an entry reports the screen's
// own cursor, here size 25 and visible.
struct CursorCase {
  const char* name;
  bool stdout_is_console;
  Answers answers;
  CursorInfo expected_record;
  std::vector<ConsoleHandle> expected_asked;  // GetCursorInfo calls in order
  // True where no query gave a usable size, so that the opening has to set the cursor itself.
  bool expect_fallback_applied;
};

class CursorRecordTest : public ::testing::TestWithParam<CursorCase> {};

// The chosen output is asked first. A failed query or a size of zero sends the question to
// standard output, and if that brings nothing either, the record becomes size 10 and visible.
TEST_P(CursorRecordTest, OutputThenStandardOutputThenTenVisible) {
  const CursorCase& c = GetParam();
  MemoryConsole screen;
  screen.stdout_is_console = c.stdout_is_console;
  screen.cursor = CursorInfo{25, true};
  screen.cursor_answers = c.answers;
  const ConsoleContext console = OpenConsole(screen);

  EXPECT_EQ(console.cursor_record.size, c.expected_record.size);
  EXPECT_EQ(console.cursor_record.visible, c.expected_record.visible);
  // Compares the handles in the order asked, so a needless second query fails the test as surely
  // as a missing one.
  EXPECT_EQ(screen.cursor_info_gets, c.expected_asked);
  // The fallback is also applied to the chosen output, exactly once; a record that was read from
  // the console must not be written back.
  if (c.expect_fallback_applied) {
    ASSERT_EQ(screen.cursor_info_sets.size(), 1u);
    EXPECT_EQ(screen.cursor_info_sets[0].handle, console.output);
    EXPECT_EQ(screen.cursor_info_sets[0].info.size, 10u);
    EXPECT_TRUE(screen.cursor_info_sets[0].info.visible);
  } else {
    EXPECT_TRUE(screen.cursor_info_sets.empty());
  }
}

// Only the size decides whether an answer is usable: a hidden cursor of size 40 is recorded as
// found, while a visible one of size zero is passed over. When standard output is itself the
// chosen output, the second question goes to the same handle, hence kOut twice in the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorRecordTest,
    ::testing::Values(CursorCase{"OutputAnswers", true, {}, {25, true}, {kOut}, false},
                      CursorCase{"HiddenCursorKeptAsFound",
                                 true,
                                 {{kOut, CursorInfo{40, false}}},
                                 {40, false},
                                 {kOut},
                                 false},
                      CursorCase{"StandardErrorAnswers", false, {}, {25, true}, {kErr}, false},
                      CursorCase{"StandardErrorFailsStandardOutputAnswers",
                                 false,
                                 {{kErr, std::nullopt}, {kOut, CursorInfo{60, false}}},
                                 {60, false},
                                 {kErr, kOut},
                                 false},
                      CursorCase{"StandardErrorSizeZeroStandardOutputAnswers",
                                 false,
                                 {{kErr, CursorInfo{0, true}}, {kOut, CursorInfo{70, true}}},
                                 {70, true},
                                 {kErr, kOut},
                                 false},
                      CursorCase{"BothFail",
                                 false,
                                 {{kErr, std::nullopt}, {kOut, std::nullopt}},
                                 {10, true},
                                 {kErr, kOut},
                                 true},
                      CursorCase{"FailsThenSizeZero",
                                 false,
                                 {{kErr, std::nullopt}, {kOut, CursorInfo{0, false}}},
                                 {10, true},
                                 {kErr, kOut},
                                 true},
                      CursorCase{"OutputSizeZeroAskedTwice",
                                 true,
                                 {{kOut, CursorInfo{0, false}}},
                                 {10, true},
                                 {kOut, kOut},
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback reaches the console and not just the record: a hidden cursor of size zero ends up
// visible with size 10.
TEST(OpenConsoleTest, FallbackCursorAppliedToTheConsole) {
  MemoryConsole screen;
  screen.cursor = CursorInfo{0, false};
  OpenConsole(screen);
  EXPECT_EQ(screen.cursor.size, 10u);
  EXPECT_TRUE(screen.cursor.visible);
}

// The step receives the context with its output already chosen, so it can set a mode on the right
// handle before the cursor is read. Four calls come before it, its own SetMode is the fifth, and
// the cursor query is the sixth.
TEST(OpenConsoleTest, StepBetweenRunsAfterHandleChoiceBeforeCursorRecord) {
  MemoryConsole screen;
  screen.stdout_is_console = false;
  std::vector<std::string> calls_before_step;
  ConsoleHandle output_seen = kInvalidConsoleHandle;
  const ConsoleContext console = OpenConsole(screen, [&](ConsoleContext& opened) {
    // Copied inside the step, because the list keeps growing once the step returns.
    calls_before_step = screen.calls;
    output_seen = opened.output;
    opened.port.SetMode(opened.output, kOutputModeProcessedWrap);
  });
  EXPECT_EQ(output_seen, kErr);
  EXPECT_EQ(calls_before_step, (std::vector<std::string>{"StandardError", "StandardOutput",
                                                         "OpenKeyboard", "IsConsole"}));
  ASSERT_EQ(screen.calls.size(), 6u);
  EXPECT_EQ(screen.calls[4], "SetMode");
  EXPECT_EQ(screen.calls[5], "GetCursorInfo");
  EXPECT_EQ(console.output, kErr);
}

// The two halves one after the other do what OpenConsole does: the same port calls in the same
// order and the same context, on consoles that take each branch of the handle choice and of the
// cursor record.
struct SeamCase {
  // Shown only in failure messages, so unlike the names in the tables above it may contain blanks.
  const char* name;
  bool stdout_is_console;
  bool keyboard_open_fails;
  std::map<ConsoleHandle, std::optional<CursorInfo>> cursor_answers;
};

// Prepares a screen for one case and has to run before the opening. The cursor of size 33, hidden,
// differs from the fallback of size 10, visible, so a record that was read cannot be mistaken for
// the fallback.
void SetUpSeamCase(MemoryConsole& screen, const SeamCase& c) {
  screen.cursor = CursorInfo{33, false};
  screen.stdout_is_console = c.stdout_is_console;
  screen.keyboard_open_fails = c.keyboard_open_fails;
  screen.cursor_answers = c.cursor_answers;
}

// Each way of opening gets its own screen: on a shared one the recorded calls would mix, and a
// fallback cursor set by the first opening would change what the second one reads.
TEST(OpenConsoleTest, SeamHalvesMatchTheWhole) {
  const SeamCase kCases[] = {
      {"console output", true, false, {}},
      {"redirected output", false, false, {}},
      {"no keyboard", true, true, {}},
      {"cursor from standard output", false, false, {{kErr, std::nullopt}}},
      {"fallback cursor", true, false, {{kOut, CursorInfo{0, true}}}},
  };
  for (const SeamCase& c : kCases) {
    MemoryConsole whole_screen;
    SetUpSeamCase(whole_screen, c);
    const ConsoleContext whole = OpenConsole(whole_screen);
    MemoryConsole halves_screen;
    SetUpSeamCase(halves_screen, c);
    // Has to come before ReadCursorRecord, which asks the output handle chosen here and completes
    // the same context.
    ConsoleContext halves = OpenConsoleHandles(halves_screen);
    ReadCursorRecord(halves);

    // Equal lists mean the same calls in the same order, not merely the same outcome.
    EXPECT_EQ(halves_screen.calls, whole_screen.calls) << c.name;
    EXPECT_EQ(halves.output, whole.output) << c.name;
    EXPECT_EQ(halves.keyboard, whole.keyboard) << c.name;
    EXPECT_EQ(halves.attribute, whole.attribute) << c.name;
    EXPECT_EQ(halves.scroll_pending, whole.scroll_pending) << c.name;
    EXPECT_EQ(halves.restore_cursor, whole.restore_cursor) << c.name;
    EXPECT_EQ(halves.cursor_record.size, whole.cursor_record.size) << c.name;
    EXPECT_EQ(halves.cursor_record.visible, whole.cursor_record.visible) << c.name;
    // Compares the consoles themselves: in the fallback case both must have been given the new
    // size, in the others neither.
    EXPECT_EQ(halves_screen.cursor.size, whole_screen.cursor.size) << c.name;
  }
}

}  // namespace
}  // namespace dunrovik
