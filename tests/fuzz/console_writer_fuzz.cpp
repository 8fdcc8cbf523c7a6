// The console writer driven by an arbitrary sequence of prints, line ends, backspaces, cursor
// moves and input lines on an arbitrary screen, against the in-memory console. After every step
// the screen, the cursor and the owed scroll must match a deliberately plain model: a grid of
// cells that takes one byte at a time.
//
// Input layout: two bytes width (1..300), one byte height (1..100), two bytes start column, one
// byte start row, then operations, each an opcode byte and its operands.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "fakes/memory_console.h"
#include "fuzz_check.h"

namespace dunrovik::fuzz {
namespace {

constexpr int kMaxWidth = 300;
constexpr int kMaxHeight = 100;
constexpr int kMaxSteps = 64;
constexpr int kStepsBetweenWholeComparisons = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;

class Bytes {
 public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string_view Take(std::size_t count) {
    count = std::min(count, size_ - std::min(at_, size_));
    const std::string_view taken(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return taken;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The screen as the writer's rules describe it, one byte at a time.
class ScreenModel {
 public:
  ScreenModel(int width, int height, int x, int y)
      : width_(width), height_(height), x_(x), y_(y), rows_(height, Row(width, kUntouched)) {}

  void Write(std::string_view bytes) {
    for (char byte : bytes) Put(static_cast<uint8_t>(byte));
  }
  void EndLine() {
    if (y_ == height_ - 1) {
      if (owed_) Scroll();
      Scroll();
    } else {
      ++y_;
    }
    x_ = 0;
    owed_ = false;
  }
  void CursorBack() {
    if (owed_) {
      x_ = width_ - 1;
      y_ = height_ - 1;
    } else if (x_ > 0) {
      --x_;
    } else {
      x_ = width_ - 1;
      if (y_ > 0) --y_;
    }
    owed_ = false;
  }
  void Erase() {
    CursorBack();
    Put(' ');
    CursorBack();
  }
  void MoveTo(int x, int y) {
    if (x >= 0 && x < width_) x_ = x;
    if (y >= 0 && y < height_) y_ = y;
    owed_ = false;
  }

  // Compares the cursor, the owed scroll and the rows: all of them, or (to keep large screens
  // fast) only those the model changed since the last comparison.
  bool Matches(const MemoryConsole& console, const ConsoleContext& context, bool all_rows) {
    if (console.cursor_x != x_ || console.cursor_y != y_ || context.scroll_pending != owed_) {
      return false;
    }
    std::vector<bool> changed(height_, false);
    changed.swap(changed_);
    for (int y = 0; y < height_; ++y) {
      if (!all_rows && !changed[y]) continue;
      for (int x = 0; x < width_; ++x) {
        const Cell cell = console.At(x, y);
        if (cell.character != rows_[y][x].character || cell.attribute != rows_[y][x].attribute) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  using Row = std::vector<Cell>;
  static constexpr Cell kUntouched = MemoryConsole::kBlankCell;
  static constexpr Cell kBlank{' ', kTextAttribute};

  void Put(uint8_t byte) {
    if (owed_) {
      owed_ = false;
      Scroll();
    }
    rows_[y_][x_] = Cell{byte, kTextAttribute};
    changed_[y_] = true;
    if (++x_ < width_) return;
    x_ = 0;
    if (y_ < height_ - 1) {
      ++y_;
    } else {
      owed_ = true;
    }
  }
  void Scroll() {
    rows_.erase(rows_.begin());
    rows_.push_back(Row(width_, kBlank));
    changed_.assign(height_, true);
  }

  int width_;
  int height_;
  int x_;
  int y_;
  bool owed_ = false;
  std::vector<Row> rows_;
  std::vector<bool> changed_ = std::vector<bool>(height_, false);
};

std::string NumberTextOf(int32_t value) {
  const int64_t wide = value;
  return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide) + " ";
}

// Queues the keys for one input line and returns the line the model expects back; the echo and
// the erasing go into the model.
std::string TypeLine(std::string_view keys, MemoryConsole& console, ScreenModel& model) {
  std::string typed;
  bool entered = false;
  for (char key : keys) {
    const auto c = static_cast<uint8_t>(key);
    console.input.push_back(MemoryConsole::KeyDown(c));
    console.input.push_back(MemoryConsole::KeyUp(c));
    if (entered) continue;  // left in the queue; cleared after the line
    if (c == kEnter) {
      entered = true;
    } else if (c == kBackspace && !typed.empty()) {
      typed.pop_back();
      model.Erase();
    } else if (c >= 32 && typed.size() < kInputLineCapacity) {
      typed.push_back(key);
      model.Write(std::string_view(&key, 1));
    }
  }
  model.EndLine();
  return entered ? typed : std::string();  // input that ends before Enter gives up the line
}

void Step(Bytes& in, MemoryConsole& console, ConsoleContext& context, ScreenModel& model) {
  switch (in.Next() % 7) {
    case 0: {  // a text of 0..1023 arbitrary bytes
      const std::size_t length = in.Next() | (in.Next() & 3) << 8;
      const std::string_view text = in.Take(length);
      PrintText(context, text);
      model.Write(text);
      break;
    }
    case 1:
      EndLine(context);
      model.EndLine();
      break;
    case 2:  // one backspace, as InputLine erases a cell
      CursorBack(context);
      WriteCells(context, " ");
      CursorBack(context);
      model.Erase();
      break;
    case 3: {
      uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits = bits << 8 | in.Next();
      const auto value = static_cast<int32_t>(bits);
      PrintNumber(context, value);
      model.Write(NumberTextOf(value));
      break;
    }
    case 4: {
      const std::string expected = TypeLine(in.Take(in.Next()), console, model);
      const Text line = InputLine(context);
      FUZZ_CHECK(line.view() == expected);
      console.input.clear();
      break;
    }
    case 5: {  // any position, also off the screen
      const int x = static_cast<int8_t>(in.Next()) * 3;
      const int y = static_cast<int8_t>(in.Next());
      SetCursor(context, x, y);
      model.MoveTo(x, y);
      break;
    }
    default:  // two empty prints change nothing
      PrintText(context, "");
      WriteCells(context, "");
      break;
  }
}

}  // namespace

int ConsoleWriterBody(const uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const int width = 1 + (in.Next() | in.Next() << 8) % kMaxWidth;
  const int height = 1 + in.Next() % kMaxHeight;
  const int x = (in.Next() | in.Next() << 8) % width;
  const int y = in.Next() % height;
  MemoryConsole console(width, height);
  console.cursor_x = x;
  console.cursor_y = y;
  ConsoleContext context = OpenConsole(console);
  ScreenModel model(width, height, x, y);
  FUZZ_CHECK(model.Matches(console, context, true));
  for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
    Step(in, console, context, model);
    FUZZ_CHECK(console.cursor_x >= 0 && console.cursor_x < width);
    FUZZ_CHECK(console.cursor_y >= 0 && console.cursor_y < height);
    FUZZ_CHECK(!context.scroll_pending ||
               (console.cursor_x == 0 && console.cursor_y == height - 1));
    FUZZ_CHECK(model.Matches(console, context, step % kStepsBetweenWholeComparisons == 0));
  }
  FUZZ_CHECK(model.Matches(console, context, true));
  return 0;
}

}  // namespace dunrovik::fuzz
