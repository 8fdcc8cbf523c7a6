// A stand-in for the tool that takes no lock at all, built only for the load test, which must
// reject it: it reads the count, waits a few milliseconds and writes its argument in its place,
// and prints the two count lines as the tool does. Runs of it started together read the same
// count and overwrite each other's values.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr off_t kFieldOffset = 9;
constexpr auto kWait = std::chrono::milliseconds(5);

void PrintCount(const char* head, const char* zero_text, int32_t value) {
  if (value == 0) {
    std::printf("%s%s\r\n", head, zero_text);
  } else {
    std::printf("%s%ld \r\n", head, static_cast<long>(value));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t value = argc > 1 ? static_cast<int32_t>(std::atol(argv[1])) : 0;
  const int file = open("MYSTIC.DAT", O_RDWR);
  if (file < 0) return 2;
  uint8_t field[4] = {};
  if (pread(file, field, sizeof field, kFieldOffset) < 0) return 70;
  const auto old_count =
      static_cast<int32_t>(field[0] | field[1] << 8 | field[2] << 16 | uint32_t{field[3]} << 24);
  std::this_thread::sleep_for(kWait);
  for (int i = 0; i < 4; ++i)
    field[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  if (pwrite(file, field, sizeof field, kFieldOffset) != sizeof field) return 61;
  close(file);
  PrintCount("-=> Existing Caller Count = ", "ZERO ", old_count);
  PrintCount("-=> Mystic Caller Count set to ", "ZERO ", value);
  return 0;
}
