#include "tool/show_count.h"

#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "errors/error_state.h"
#include "tool/data_file.h"
#include "tool/messages.h"
#include "tool/run_sequence.h"

namespace dunrovik {
namespace {

constexpr int kCallerCountPosition = 10;  // 1-based: byte offset 9
constexpr uint32_t kNotFoundExitCode = 2;

// One line built in place: the show request allocates nothing.
class Line {
 public:
  Line& Add(std::string_view text) {
    const std::size_t room = sizeof(bytes_) - size_;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(bytes_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  // In decimal, with a minus sign when negative: the console's number text without its blank
  // sign cell and its trailing blank.
  Line& Add(int32_t number) {
    const NumberText text = FormatNumber(number);
    std::string_view digits = text.view();
    digits.remove_suffix(1);
    if (digits.front() == ' ') digits.remove_prefix(1);
    return Add(digits);
  }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[128];
  std::size_t size_ = 0;
};

// Reads the count: open, position, read, close, as far as each step succeeds. The error state
// holds the number of the step that failed.
int32_t ReadCallerCount(FilePort& files, ErrorState& errors) {
  DataFileAccess data(files, errors);
  uint8_t field[4] = {};
  data.OpenDataFileToLook(kDataFileName);
  if (errors.CurrentErrorNumber() == 0) data.SeekDataFile(kCallerCountPosition);
  if (errors.CurrentErrorNumber() == 0) data.ReadDataField(field);
  if (data.is_open()) {
    const ErrorNumber first = errors.CurrentErrorNumber();
    data.CloseDataFile();
    if (first != 0) errors.Raise(first);  // the first failure is the one reported
  }
  return static_cast<int32_t>(field[0] | field[1] << 8 | field[2] << 16 |
                              static_cast<uint32_t>(field[3]) << 24);
}

}  // namespace

void ShowCallerCount(FilePort& files, ProcessPort& process, std::string_view line_end) {
  if (!FileExists(files, kDataFileName)) {
    process.WriteStandardError(Line().Add(kNotFoundText).Add(line_end).view());
    process.Exit(kNotFoundExitCode);
    return;
  }
  ErrorState errors(process);
  const int32_t count = ReadCallerCount(files, errors);
  if (errors.ended()) return;
  const ErrorNumber error = errors.CurrentErrorNumber();
  if (error != 0) {
    // As the abend report reads on the screen: "*** ABend 70 : Permission denied".
    process.WriteStandardError(Line()
                                   .Add("*** ABend ")
                                   .Add(int32_t{error})
                                   .Add(" : ")
                                   .Add(LookUpMessage(error))
                                   .Add(line_end)
                                   .view());
    process.Exit(error);
    return;
  }
  process.WriteStandardOutput(Line().Add(count).Add(line_end).view());
  process.Exit(0);
}

}  // namespace dunrovik
