#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "fakes/memory_console.h"

namespace dunrovik {
namespace {

using namespace std::string_literals;

// Keys typed at a terminal, decoded and read by line input: the line it returns is what the
// decoding must get right (characters, Enter and Backspace, Alt with letter keys, keys without a
// character passed over).
struct TypedCase {
  const char* name;
  std::string bytes;  // typed before Enter; no more bytes follow them
  std::string line;
};

const TypedCase kTyped[] = {
    {"letters_digits_punctuation", "aA1!/? ~", "aA1!/? ~"},
    {"backspace_and_delete",
     "abc\x7f\x08"
     "d",
     "ad"},
    {"line_feed_is_enter", "ab\ncd", "ab"},
    {"carriage_return_is_enter", "ab\rcd", "ab"},
    {"keypad_enter_is_enter", "ab\x1bOMcd", "ab"},
    {"control_bytes_ignored", "\x01x\x03\t\x1a\x1c\x1d\x1e\x1f\x00y"s, "xy"},
    {"utf8_code_page_characters", "\xC3\xA9\xE2\x96\x91\xC3\x9F", "\x82\xB0\xE1"},
    {"utf8_house_glyph_is_its_byte", "\xE2\x8C\x82", "\x7F"},
    {"utf8_not_in_code_page",
     "a\xE2\x82\xAC\xF0\x9F\x98\x80"
     "b",
     "ab"},
    {"utf8_glyph_of_carriage_return_is_no_enter",
     "a\xE2\x99\xAA"
     "b",
     "ab"},
    {"utf8_broken_off",
     "\xC3"
     "A\xA9"
     "B",
     "AB"},
    {"utf8_cut_at_end", "a\xC3", "a"},
    {"arrows_function_and_editing_keys",
     "a\x1b[Ab\x1bODc\x1b[1;5Cd\x1b[3~e\x1b[24~f\x1bOPg\x1b[Zh\x1b[6~i", "abcdefghi"},
    {"alt_letter_ignored", "\x1bx\x1bQ\x1bm\x1bp\x1bl", ""},
    {"alt_other_keys_give_their_character",
     "\x1b"
     "5\x1b,\x1b;\x1b[1",
     "5,;"},
    {"alt_bracket_alone", "x\x1b[", "x["},
    {"sequence_cut_at_end", "a\x1b[1;5", "a"},
    {"alt_o_alone", "x\x1bO", "x"},
    {"escapes_ignored", "\x1b\x1b\x1b[Bx\x1b", "x"},
    {"sequence_broken_by_control", "\x1b[1\x01x", "x"},
    {"sequence_broken_by_enter", "a\x1b[1\rb", "a"},
    {"escape_then_enter", "a\x1b\rb", "a"},
    {"escape_then_backspace", "ab\x1b\x7f", "a"},
    {"unknown_sequence", "\x1b[200~x", "x"},
};

void PrintTo(const TypedCase& c, std::ostream* out) {
  *out << c.name;
}

// Runs line input over the keys the decoder makes of `bytes` (then Enter), the bytes handed over
// in pieces of `piece` bytes.
std::string LineTyped(const std::string& bytes, size_t piece) {
  MemoryConsole screen{40, 5};
  ConsoleContext console = OpenConsole(screen);
  KeyDecoder decoder;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t count = std::min(piece, bytes.size() - at);
    // Each piece in a buffer of exactly its size: the sanitizer build catches a read past it.
    const std::vector<uint8_t> exact(bytes.begin() + at, bytes.begin() + at + count);
    decoder.Feed(exact.data(), exact.size(), &screen.input);
  }
  decoder.Finish(&screen.input);
  EXPECT_FALSE(decoder.HasPartial());
  const uint8_t enter = '\r';
  decoder.Feed(&enter, 1, &screen.input);
  return std::string(InputLine(console).view());
}

class TypedLineTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedLineTest, AllBytesAtOnce) {
  EXPECT_EQ(LineTyped(GetParam().bytes, GetParam().bytes.size() + 1), GetParam().line);
}

// A terminal may hand a sequence over in pieces; the keys are the same.
TEST_P(TypedLineTest, OneByteAtATime) {
  EXPECT_EQ(LineTyped(GetParam().bytes, 1), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedLineTest, testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

// Every key the decoder reports is a key-down event, as line input takes only those.
TEST(KeyDecoderTest, EveryKeyIsAKeyDownEvent) {
  const std::string bytes = "a\x1b[A\x1bx\xC3\xA9\r\x1b";
  KeyDecoder decoder;
  std::deque<InputRecord> events;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &events);
  decoder.Finish(&events);
  ASSERT_EQ(events.size(), 6u);
  for (const InputRecord& event : events) {
    EXPECT_TRUE(event.is_key_event);
    EXPECT_TRUE(event.key_down);
  }
}

// The Enter keys of byte strings, as the characters of their events: CR LF is one Enter, in one
// piece or two; any other pair of line ends is two.
TEST(KeyDecoderTest, CarriageReturnAndLineFeedAreOneEnter) {
  const std::pair<std::string, std::string> kCases[] = {
      {"\r\n", "0d "},        {"\r", "0d "},          {"\n", "0d "},
      {"\n\r", "0d 0d "},     {"\r\r\n", "0d 0d "},   {"\r\n\n", "0d 0d "},
      {"\rx\n", "0d 78 0d "}, {"\x1b\r\n", "1b 0d "}, {"\x1bOM\n", "0d 0d "},
  };
  for (const auto& [bytes, keys] : kCases) {
    for (size_t piece : {bytes.size(), size_t{1}}) {
      KeyDecoder decoder;
      std::deque<InputRecord> events;
      for (size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        decoder.Feed(reinterpret_cast<const uint8_t*>(part.data()), part.size(), &events);
      }
      std::string got;
      for (const InputRecord& event : events) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", event.character);
        got += hex;
      }
      EXPECT_EQ(got, keys) << testing::PrintToString(bytes) << " in pieces of " << piece;
    }
  }
}

TEST(KeyDecoderTest, KnowsWhenASequenceIsUnfinished) {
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
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].character, 0);
  EXPECT_EQ(events[1].character, 'q');
}

}  // namespace
}  // namespace dunrovik
