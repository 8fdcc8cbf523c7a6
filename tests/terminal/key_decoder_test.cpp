#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dunrovik {
namespace {

struct Key {
  uint8_t character;
  uint16_t scan_code;
  uint32_t control_keys;
  bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Key& key) {
  return out << "{char " << int{key.character} << ", scan 0x" << std::hex << key.scan_code
             << ", keys 0x" << key.control_keys << std::dec << "}";
}

struct DecoderCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;  // after the bytes and a Finish (no more bytes follow)
};

constexpr uint32_t kNone = 0;
constexpr uint32_t kShift = kShiftPressed;
constexpr uint32_t kCtrl = kLeftCtrlPressed;
constexpr uint32_t kAlt = kLeftAltPressed;

const DecoderCase kCases[] = {
    {"lower_letter", "a", {{'a', 0x1E, kNone}}},
    {"upper_letter", "A", {{'A', 0x1E, kShift}}},
    {"digit", "1", {{'1', 0x02, kNone}}},
    {"shifted_digit", "!", {{'!', 0x02, kShift}}},
    {"punctuation", "/?", {{'/', 0x35, kNone}, {'?', 0x35, kShift}}},
    {"space", " ", {{' ', 0x39, kNone}}},
    {"word", "ab\r", {{'a', 0x1E, kNone}, {'b', 0x30, kNone}, {13, 0x1C, kNone}}},
    {"utf8_e_acute", "\xC3\xA9", {{0x82, 0, kNone}}},
    {"utf8_shade", "\xE2\x96\x91", {{0xB0, 0, kNone}}},
    {"utf8_sharp_s", "\xC3\x9F", {{0xE1, 0, kNone}}},
    {"utf8_not_in_code_page", "\xE2\x82\xAC", {{0, 0, kNone}}},
    {"utf8_glyph_of_control_byte", "\xE2\x99\xAA", {{0, 0, kNone}}},  // music note = 0x0D
    {"utf8_four_bytes", "\xF0\x9F\x98\x80", {{0, 0, kNone}}},
    {"utf8_broken_off",
     "\xC3"
     "A",
     {{0, 0, kNone}, {'A', 0x1E, kShift}}},
    {"utf8_cut_at_end", "\xC3", {{0, 0, kNone}}},
    {"stray_continuation_byte", "\xA9", {{0, 0, kNone}}},
    {"carriage_return", "\r", {{13, 0x1C, kNone}}},
    {"line_feed", "\n", {{13, 0x1C, kNone}}},
    {"delete", "\x7F", {{8, 0x0E, kNone}}},
    {"backspace", "\x08", {{8, 0x0E, kNone}}},
    {"tab", "\t", {{9, 0x0F, kNone}}},
    {"ctrl_a", "\x01", {{1, 0x1E, kCtrl}}},
    {"ctrl_c", "\x03", {{3, 0x2E, kCtrl}}},
    {"ctrl_z", "\x1A", {{26, 0x2C, kCtrl}}},
    {"ctrl_backslash", "\x1C", {{0x1C, 0x2B, kCtrl}}},
    {"arrow_up", "\x1B[A", {{0, 0x48, kNone}}},
    {"arrow_left_application", "\x1BOD", {{0, 0x4B, kNone}}},
    {"ctrl_right", "\x1B[1;5C", {{0, 0x4D, kCtrl}}},
    {"shift_alt_down", "\x1B[1;4B", {{0, 0x50, kShift | kAlt}}},
    {"delete_key", "\x1B[3~", {{0, 0x53, kNone}}},
    {"page_down", "\x1B[6~", {{0, 0x51, kNone}}},
    {"f1", "\x1BOP", {{0, 0x3B, kNone}}},
    {"f5", "\x1B[15~", {{0, 0x3F, kNone}}},
    {"f12", "\x1B[24~", {{0, 0x58, kNone}}},
    {"shift_tab", "\x1B[Z", {{0, 0x0F, kShift}}},
    {"alt_x", "\x1Bx", {{'x', 0x2D, kAlt}}},
    {"alt_shift_q", "\x1BQ", {{'Q', 0x10, kShift | kAlt}}},
    {"alt_digit",
     "\x1B"
     "5",
     {{'5', 0x06, kAlt}}},
    {"lone_escape", "\x1B", {{27, 0x01, kNone}}},
    {"two_escapes", "\x1B\x1B", {{27, 0x01, kNone}, {27, 0x01, kNone}}},
    {"escape_then_arrow", "\x1B\x1B[B", {{27, 0x01, kNone}, {0, 0x50, kNone}}},
    {"escape_then_enter", "\x1B\r", {{27, 0x01, kNone}, {13, 0x1C, kNone}}},
    {"alt_bracket_alone", "\x1B[", {{'[', 0x1A, kAlt}}},
    {"alt_shift_o_alone", "\x1BO", {{'O', 0x18, kShift | kAlt}}},
    {"sequence_broken_by_control", "\x1B[1\x01", {{0, 0, kNone}, {1, 0x1E, kCtrl}}},
    {"unknown_sequence", "\x1B[200~x", {{0, 0, kNone}, {'x', 0x2D, kNone}}},
};

std::vector<Key> Keys(const std::deque<InputRecord>& events) {
  std::vector<Key> keys;
  for (const InputRecord& event : events) {
    EXPECT_TRUE(event.is_key_event);
    EXPECT_TRUE(event.key_down);
    EXPECT_EQ(event.repeat_count, 1);
    EXPECT_EQ(event.control_keys & kCapsLockOn, 0u);
    keys.push_back({event.character, event.scan_code, event.control_keys});
  }
  return keys;
}

class KeyDecoderTest : public testing::TestWithParam<DecoderCase> {};

TEST_P(KeyDecoderTest, AllBytesAtOnce) {
  const DecoderCase& c = GetParam();
  KeyDecoder decoder;
  std::deque<InputRecord> events;
  decoder.Feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &events);
  decoder.Finish(&events);
  EXPECT_FALSE(decoder.HasPartial());
  EXPECT_EQ(Keys(events), c.keys);
}

// A terminal may hand a sequence over in pieces; the keys are the same.
TEST_P(KeyDecoderTest, OneByteAtATime) {
  const DecoderCase& c = GetParam();
  KeyDecoder decoder;
  std::deque<InputRecord> events;
  for (char byte : c.bytes) {
    const auto unit = static_cast<uint8_t>(byte);
    decoder.Feed(&unit, 1, &events);
  }
  decoder.Finish(&events);
  EXPECT_EQ(Keys(events), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoderPartialTest, KnowsWhenASequenceIsUnfinished) {
  KeyDecoder decoder;
  std::deque<InputRecord> events;
  const uint8_t escape[] = {0x1B, '[', '1'};
  decoder.Feed(escape, 1, &events);
  EXPECT_TRUE(decoder.HasPartial());
  decoder.Feed(escape + 1, 2, &events);
  EXPECT_TRUE(decoder.HasPartial());
  EXPECT_TRUE(events.empty());
  const uint8_t rest[] = {'~', 'q'};
  decoder.Feed(rest, 2, &events);
  EXPECT_FALSE(decoder.HasPartial());
  EXPECT_EQ(Keys(events), (std::vector<Key>{{0, 0x47, kNone}, {'q', 0x10, kNone}}));
}

struct ReportCase {
  std::string bytes;
  bool found;
  int row;
  int column;
  std::string rest;
};

TEST(TakeCursorReportTest, FindsTheReportAmongTypedKeys) {
  const ReportCase kReports[] = {
      {"\x1b[12;40R", true, 12, 40, ""},
      {"ab\x1b[3;1Rc", true, 3, 1, "abc"},
      {"\x1b[A\x1b[5;6R\r", true, 5, 6, "\x1b[A\r"},
      {"\x1b[5R", false, 0, 0, "\x1b[5R"},
      {"\x1b[;5R", false, 0, 0, "\x1b[;5R"},
      {"\x1b[5;R", false, 0, 0, "\x1b[5;R"},
      {"\x1b[5;6", false, 0, 0, "\x1b[5;6"},
      {"", false, 0, 0, ""},
  };
  for (const ReportCase& c : kReports) {
    std::string bytes = c.bytes;
    int row = 0;
    int column = 0;
    EXPECT_EQ(TakeCursorReport(&bytes, &row, &column), c.found) << testing::PrintToString(c.bytes);
    EXPECT_EQ(bytes, c.rest);
    if (c.found) {
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(column, c.column);
    }
  }
}

}  // namespace
}  // namespace dunrovik
