/*
 * Feeds queued key records to InputLine and NextKeyChar through an in-memory console of ten
 * columns by four rows, then compares the returned text, the echo and the cursor with what a user
 * would see. The fixture opens the console and clears its records first, so the recorded writes,
 * scrolls and pauses come from the input under test. Keys are queued before the call, or typed
 * from the pause hook when a test has to look at the screen in the middle of a line. The tests of
 * NextKeyChar go below the line level and check single events, pauses and the Alt and Caps Lock
 * rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "fakes/failing_allocator.h"
#include "fakes/memory_console.h"

namespace dunrovik {
namespace {

using namespace std::string_literals;
using Keys = MemoryConsole;

// Every test starts at column 2 of row 1, away from the left edge and the top, so that a return to
// column 0 or a step to row 2 shows up in the checks.
class LineInputTest : public ::testing::Test {
 protected:
  // The body runs after both members are built, so ClearRecords also drops what OpenConsole
  // recorded.
  LineInputTest() {
    screen.cursor_x = 2;
    screen.cursor_y = 1;
    screen.ClearRecords();
  }
  // The allocation faults are static state shared by the whole test program: left on by a test
  // that stopped early, they would fail the allocations of the next one.
  ~LineInputTest() override { AllocationFaults::Reset(); }

  // Copies the text while the temporary returned by InputLine still lives, because a view kept
  // past this statement could dangle. A queue that drains without an Enter gives an empty string.
  std::string ReadLine() { return std::string(InputLine(console).view()); }

  // Must stay declared before `console`: members are initialized in this order, and OpenConsole
  // needs a finished screen.
  MemoryConsole screen{10, 4};
  ConsoleContext console = OpenConsole(screen);
};

// Enter itself is not echoed: the cursor goes from (2,1) to (0,2) without a single write.
TEST_F(LineInputTest, EnterAtOnceGivesEmptyLineAndNextRow) {
  screen.Type("\r");
  EXPECT_EQ(ReadLine(), "");
  EXPECT_EQ(screen.cursor_x, 0);
  EXPECT_EQ(screen.cursor_y, 2);
  EXPECT_TRUE(screen.writes.empty());
}

// "abc" fills columns 2 to 4, the two Backspaces blank 4 and then 3, and "d" lands in column 3,
// which leaves "ad" in both the text and the row.
TEST_F(LineInputTest, TypedTextEchoedAndBackspaceErases) {
  screen.Type("abc\b\bd\r");
  EXPECT_EQ(ReadLine(), "ad");
  EXPECT_EQ(screen.Row(1), "  ad      ");
  EXPECT_EQ(screen.At(4, 1).attribute, kTextAttribute);  // the erased cell, blanked
  EXPECT_EQ(screen.cursor_x, 0);
  EXPECT_EQ(screen.cursor_y, 2);
}

// With an empty line Backspace must not step left of where the input began: the only write is "a",
// still at column 2.
TEST_F(LineInputTest, BackspaceWithNothingTypedDoesNothing) {
  screen.Type("\b\ba\r");
  EXPECT_EQ(ReadLine(), "a");
  ASSERT_EQ(screen.writes.size(), 1u);
  EXPECT_EQ(screen.writes[0].text, "a");
  EXPECT_EQ(screen.Row(1), "  a       ");
}

struct LastColumnCase {
  int row;
  int scrolls_at_end;  // Enter's EndLine scrolls on the bottom row only
};

class BackspaceAtRowEndTest : public LineInputTest,
                              public ::testing::WithParamInterface<LastColumnCase> {};

// "x" goes to column 8 and "y" to column 9, the last one. Backspace must return to column 9 and
// blank it; on the bottom row it must also cancel the scroll that the filled row left owing, or
// the screen would move up although the line fits again.
TEST_P(BackspaceAtRowEndTest, BlanksTheLastCellAndStaysOnIt) {
  const LastColumnCase c = GetParam();
  screen.cursor_x = 8;
  screen.cursor_y = c.row;
  screen.Type("xy\b");
  bool looked = false;
  // Runs on each pause but acts once, when the typed keys are used up and the line is still open.
  // It then types the Enter that lets ReadLine return; the check of `looked` afterwards proves
  // that these expectations ran at all.
  screen.on_pause = [&] {
    if (looked || !screen.input.empty()) return;
    looked = true;
    EXPECT_EQ(screen.Row(c.row), "        x ");
    EXPECT_EQ(screen.At(9, c.row).attribute, kTextAttribute);
    EXPECT_EQ(screen.cursor_x, 9);
    EXPECT_EQ(screen.cursor_y, c.row);
    EXPECT_FALSE(console.scroll_pending);
    EXPECT_TRUE(screen.scrolls.empty());
    screen.Type("\r");
  };
  EXPECT_EQ(ReadLine(), "x");
  EXPECT_TRUE(looked);
  EXPECT_EQ(static_cast<int>(screen.scrolls.size()), c.scrolls_at_end);
}

// Row 1 has free rows below it, so Enter only moves down; row 3 is the bottom of the four rows, so
// Enter has to scroll once.
INSTANTIATE_TEST_SUITE_P(Rows, BackspaceAtRowEndTest,
                         ::testing::Values(LastColumnCase{1, 0}, LastColumnCase{3, 1}));

// The port drew the line again elsewhere (a resized or continued terminal) after keys that filled
// the bottom row: no scroll is owed any more, so the next key's echo scrolls nothing, and the
// notice is no key.
TEST_F(LineInputTest, ALineDrawnAgainByThePortOwesNoScroll) {
  // "x" and "y" fill columns 8 and 9 of the bottom row, which would normally leave a scroll owing
  // for the next key.
  screen.cursor_x = 8;
  screen.cursor_y = 3;
  screen.Type("xy");
  InputRecord redrawn;
  redrawn.line_redrawn = true;
  screen.input.push_back(redrawn);
  screen.Type("z\b\r");
  EXPECT_EQ(ReadLine(), "xy");
  // Only the Enter's line end on the bottom row scrolls.
  EXPECT_EQ(screen.scrolls.size(), 1u);
  // Stops here when there are too few writes, since the next lines index the third one.
  ASSERT_GE(screen.writes.size(), 3u);
  EXPECT_EQ(screen.writes[2].text, "z");
  // "z" is shown at the start of the bottom row itself. A scroll still owed would have come before
  // it and raised the count above to two.
  EXPECT_EQ(screen.writes[2].x, 0);
  EXPECT_EQ(screen.writes[2].y, 3);
}

// The "b" comes when the line is full and is dropped without an echo. Backspace then removes the
// last "a", not the dropped "b", and "c" takes the freed place.
TEST_F(LineInputTest, KeysPastCapacityNeitherKeptNorShownButEnterAndBackspaceWork) {
  screen.Type(std::string(kInputLineCapacity, 'a') + "b\bc\r");
  const std::string line = ReadLine();
  EXPECT_EQ(line, std::string(kInputLineCapacity - 1, 'a') + "c");
  for (const MemoryConsole::WriteCall& write : screen.writes) {
    EXPECT_EQ(write.text.find('b'), std::string::npos);
  }
  // One echo per kept key, the blank of the Backspace and the echo of "c".
  EXPECT_EQ(screen.writes.size(), kInputLineCapacity + 2);
}

// Codes below the blank are dropped, up to 0x1F, while 0x7F and everything tested above it are
// kept. In these literals no hex escape may be followed by a hex digit, which the compiler would
// take into the escape.
TEST_F(LineInputTest, ControlCodesIgnoredAndHighBytesKept) {
  screen.Type("\x03\t\x1b\n\x01q\x7f\x80\xff\x1f\r");
  EXPECT_EQ(ReadLine(), "q\x7f\x80\xff");
}

// One record is one character, even when it reports five repeats.
TEST_F(LineInputTest, RepeatCountIgnored) {
  InputRecord held = Keys::KeyDown('a');
  held.repeat_count = 5;
  screen.input.push_back(held);
  screen.Type("\r");
  EXPECT_EQ(ReadLine(), "a");
}

// The first call stops at its own Enter and leaves "there" queued. The second line starts at
// column 0 of row 2, where that Enter put the cursor.
TEST_F(LineInputTest, KeysTypedBeforeTheCallTakenInOrderAndRestKept) {
  screen.Type("hi\rthere\r");
  EXPECT_EQ(ReadLine(), "hi");
  EXPECT_FALSE(screen.input.empty());
  EXPECT_EQ(ReadLine(), "there");
  EXPECT_EQ(screen.TrimmedRow(1), "  hi");
  EXPECT_EQ(screen.TrimmedRow(2), "there");
}

TEST_F(LineInputTest, VisibleCursorLeftAlone) {
  screen.Type("a\r");
  ReadLine();
  EXPECT_TRUE(screen.cursor_info_sets.empty());
  EXPECT_FALSE(console.restore_cursor);
}

// Does not use the fixture, because the cursor has to be hidden before OpenConsole records it.
// InputLine then sets the cursor twice, visible for the wait and hidden again at the end, both
// times with the recorded size of 40.
TEST(LineInputCursorTest, HiddenCursorShownDuringTheWaitAndHiddenAfter) {
  MemoryConsole screen{10, 4};
  screen.cursor = CursorInfo{40, false};
  ConsoleContext console = OpenConsole(screen);
  screen.ClearRecords();
  screen.Type("a");
  bool looked = false;
  screen.on_pause = [&] {
    if (looked || !screen.input.empty()) return;
    looked = true;
    EXPECT_TRUE(screen.cursor.visible);
    EXPECT_EQ(screen.cursor.size, 40u);
    EXPECT_TRUE(console.restore_cursor);
    screen.Type("\r");
  };
  EXPECT_EQ(InputLine(console).view(), "a");
  EXPECT_TRUE(looked);
  ASSERT_EQ(screen.cursor_info_sets.size(), 2u);
  EXPECT_EQ(screen.cursor_info_sets[0].handle, console.output);
  EXPECT_EQ(screen.cursor_info_sets[0].info.size, 40u);
  EXPECT_TRUE(screen.cursor_info_sets[0].info.visible);
  EXPECT_EQ(screen.cursor_info_sets[1].info.size, 40u);
  EXPECT_FALSE(screen.cursor_info_sets[1].info.visible);
  EXPECT_FALSE(screen.cursor.visible);
  EXPECT_FALSE(console.restore_cursor);
  EXPECT_FALSE(console.cursor_record.visible);  // the record itself never changes
}

// The pause begins where line input says so: once per line, on its keyboard, after the cursor is
// shown and before the first wait or look at the queue, whatever the keyboard is.
TEST_F(LineInputTest, EachLineBeginsThePauseOnceBeforeItsFirstWaitOrLook) {
  for (ConsoleHandle keyboard : {MemoryConsole::kKeyboard, kInvalidConsoleHandle}) {
    console.keyboard = keyboard;
    screen.ClearRecords();
    // The second ReadLine of a round finds no further keys, so an end of input noted there must
    // not carry over into the next round.
    screen.input_ended = false;
    screen.Type("a\r");
    ReadLine();
    ReadLine();
    EXPECT_EQ(screen.line_inputs, (std::vector<ConsoleHandle>{keyboard, keyboard}));
    std::vector<std::string> pause_and_input;
    // Keeps the order of the three calls but folds repeats in a row into one. Two begins without a
    // wait or look between them would therefore count as one, so the count of two below also shows
    // that each line waited or looked after its begin.
    for (const std::string& call : screen.calls) {
      if (call == "BeginLineInput" || call == "WaitForInput" || call == "PeekInput") {
        if (pause_and_input.empty() || pause_and_input.back() != call) {
          pause_and_input.push_back(call);
        }
      }
    }
    ASSERT_GE(pause_and_input.size(), 2u);
    EXPECT_EQ(pause_and_input.front(), "BeginLineInput") << keyboard;
    EXPECT_EQ(std::count(pause_and_input.begin(), pause_and_input.end(), "BeginLineInput"), 2);
  }
}

// The wait still costs one pause before it gives up, and the line still ends: the cursor moves to
// the next row as after an Enter.
TEST_F(LineInputTest, NoKeyboardEndsTheWaitAtOnceWithEmptyLine) {
  console.keyboard = kInvalidConsoleHandle;
  screen.Type("abc\r");  // queued on the real keyboard, unreachable through an invalid handle
  EXPECT_EQ(ReadLine(), "");
  EXPECT_EQ(screen.pauses, 1);
  EXPECT_EQ(screen.cursor_x, 0);
  EXPECT_EQ(screen.cursor_y, 2);
}

// Without an Enter the typed "ab" is discarded, not returned as a partial line, yet the cursor
// still moves to the next row.
TEST_F(LineInputTest, InputEndingMidLineGivesEmptyLine) {
  screen.Type("ab");
  EXPECT_EQ(ReadLine(), "");
  EXPECT_EQ(screen.TrimmedRow(1), "  ab");  // the echo stays
  EXPECT_EQ(screen.cursor_y, 2);
}

// The end of input counts only once the queue is empty, so a complete line already queued is still
// returned.
TEST_F(LineInputTest, QueuedKeysStillTakenAfterTheInputEnded) {
  screen.input_ended = true;
  screen.Type("ok\r");
  EXPECT_EQ(ReadLine(), "ok");
}

TEST_F(LineInputTest, NoStorageForTheLineGivesEmptyText) {
  screen.Type("abc\r");
  // Switched on after the keys are queued, since queuing them needs storage too.
  AllocationFaults::FailAll(true);
  const Text line = InputLine(console);
  // Comes before the expectations, because a failing one needs storage for its report.
  AllocationFaults::Reset();
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(screen.TrimmedRow(1), "  abc");
  EXPECT_EQ(screen.cursor_y, 2);
}

// NextKeyChar on its own.
class NextKeyCharTest : public LineInputTest {};

TEST_F(NextKeyCharTest, PassesOverEventsWithoutCharacter) {
  screen.input.push_back(Keys::KeyUp('a'));
  screen.input.push_back(Keys::OtherEvent());
  screen.input.push_back(Keys::KeyDown(0, 0x48));  // an arrow
  screen.input.push_back(Keys::KeyDown('b'));
  EXPECT_EQ(NextKeyChar(console), 'b');
  // Key-up and other events are taken without a pause; a key without character costs one.
  EXPECT_EQ(screen.pauses, 2);
  EXPECT_TRUE(screen.input.empty());
}

// Each look at the queue follows a pause: two failed looks and the one that finds "k" make three.
TEST_F(NextKeyCharTest, FailedLookCountsAsEmptyQueue) {
  screen.failing_peeks = 2;
  screen.Type("k");
  EXPECT_EQ(NextKeyChar(console), 'k');
  EXPECT_EQ(screen.pauses, 3);
}

// With `end_when_drained` off, an empty queue means waiting, not the end of input. The key typed
// during the fourth pause is found by the look right after it, so no fifth pause is counted.
TEST_F(NextKeyCharTest, KeysArrivingLaterAreWaitedFor) {
  screen.end_when_drained = false;
  screen.on_pause = [&] {
    if (screen.pauses == 4) screen.Type("w");
  };
  EXPECT_EQ(NextKeyChar(console), 'w');
  EXPECT_EQ(screen.pauses, 4);
}

// Both ways to the same result: a queue that has drained, and a keyboard handle that was never
// valid.
TEST_F(NextKeyCharTest, EndedInputReported) {
  EXPECT_EQ(NextKeyChar(console), kInputEnded);
  console.keyboard = kInvalidConsoleHandle;
  EXPECT_EQ(NextKeyChar(console), kInputEnded);
}

// One key-down record and what NextKeyChar makes of it. The name becomes part of the test's name,
// so it must be unique and made of letters and digits only.
struct KeyCase {
  const char* name;
  uint8_t character;
  uint16_t scan_code;
  uint32_t control_keys;
  int expected;  // 0: passed over
};

class KeyCharacterTest : public LineInputTest, public ::testing::WithParamInterface<KeyCase> {};

// The "~" behind the tested key tells a passed-over key from a returned one: it comes back first
// only when the key was skipped. No case may therefore expect "~" itself.
TEST_P(KeyCharacterTest, CharacterAfterAltAndCapsLockRules) {
  const KeyCase c = GetParam();
  screen.input.push_back(Keys::KeyDown(c.character, c.scan_code, c.control_keys));
  screen.input.push_back(Keys::KeyDown('~', 0x29));  // a marker that follows
  const int first = NextKeyChar(console);
  if (c.expected == 0) {
    EXPECT_EQ(first, '~');
  } else {
    EXPECT_EQ(first, c.expected);
  }
}

constexpr uint32_t kCaps = kCapsLockOn;
constexpr uint32_t kShift = kShiftPressed;
constexpr uint32_t kLeftAlt = kLeftAltPressed;
constexpr uint32_t kRightAlt = kRightAltPressed;

// With Alt held, keys at scan codes 0x10 to 0x19, 0x1E to 0x26 and 0x2C to 0x32 are passed over
// whatever their character; the neighbours 0x0F, 0x1A and 0x33 pin the edges. With Caps Lock on, a
// key's character is brought in line with Shift: "!" on 0x02 without Shift becomes "1", and "1"
// with Shift becomes "!". A character that does not belong to the key, such as "!" on 0x03, stays,
// and so do letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCharacterTest,
    ::testing::Values(
        KeyCase{"Plain", 'q', 0x10, 0, 'q'},
        KeyCase{"LeftAltFirstLetterRow", 'q', 0x10, kLeftAlt, 0},
        KeyCase{"LeftAltLastOfFirstRow", 'p', 0x19, kLeftAlt, 0},
        KeyCase{"RightAltSecondRow", 'a', 0x1E, kRightAlt, 0},
        KeyCase{"AltGrEndOfSecondRow", 'l', 0x26, kRightAlt | kLeftCtrlPressed, 0},
        KeyCase{"LeftAltThirdRow", 'z', 0x2C, kLeftAlt, 0},
        KeyCase{"RightAltEndOfThirdRow", 'm', 0x32, kRightAlt, 0},
        KeyCase{"AltGrLetterWithCharacter", 0xE9, 0x12, kRightAlt | kLeftCtrlPressed, 0},
        KeyCase{"AltLetterWithCapsLock", 'A', 0x1E, kLeftAlt | kCaps, 0},
        KeyCase{"AltDigitKept", '1', 0x02, kLeftAlt, '1'},
        KeyCase{"AltBracketKept", '[', 0x1A, kRightAlt, '['},
        KeyCase{"AltCommaKept", ',', 0x33, kLeftAlt, ','},
        KeyCase{"AltTabRowEdgeKept", '\x7f', 0x0F, kLeftAlt, 0x7F},
        KeyCase{"CtrlLetterGivesControlCode", 0x11, 0x10, kLeftCtrlPressed, 0x11},
        KeyCase{"CapsLockShiftedBecomesUnshifted", '!', 0x02, kCaps, '1'},
        KeyCase{"CapsLockWithShiftUnshiftedBecomesShifted", '1', 0x02, kCaps | kShift, '!'},
        KeyCase{"CapsLockUnshiftedStays", '1', 0x02, kCaps, '1'},
        KeyCase{"CapsLockWithShiftShiftedStays", '!', 0x02, kCaps | kShift, '!'},
        KeyCase{"NoCapsLockNoCorrection", '!', 0x02, 0, '!'},
        KeyCase{"CapsLockCircumflex", '^', 0x07, kCaps, '6'},
        KeyCase{"CapsLockBrace", '{', 0x1A, kCaps, '['},
        KeyCase{"CapsLockQuote", '"', 0x28, kCaps, '\''},
        KeyCase{"CapsLockSlashWithShift", '/', 0x35, kCaps | kShift, '?'},
        KeyCase{"CapsLockBackslashWithShift", '\\', 0x2B, kCaps | kShift, '|'},
        KeyCase{"CapsLockOtherKeysCharacterStays", '!', 0x03, kCaps, '!'},
        KeyCase{"CapsLockLetterUntouched", 'A', 0x1E, kCaps, 'A'},
        KeyCase{"CapsLockAltDigitCorrected", '!', 0x02, kLeftAlt | kCaps, '1'},
        KeyCase{"NoCharacter", 0, 0x3B, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dunrovik
