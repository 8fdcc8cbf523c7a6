// What the fuzz target bodies share: their signature, the table of targets, and a check that
// stops the process loudly when an expectation fails, so libFuzzer records the input as a crash
// and the replay test fails on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dunrovik::fuzz {

using FuzzBody = int (*)(const uint8_t* data, std::size_t size);

// Each body takes arbitrary bytes and returns 0 (what libFuzzer asks); it aborts when an
// expectation fails.
int TextValueBody(const uint8_t* data, std::size_t size);
int CommandTailBody(const uint8_t* data, std::size_t size);
int ConsoleWriterBody(const uint8_t* data, std::size_t size);
// Built where the x87 exists to compare with (DUNROVIK_X87_REFERENCE).
int X87DifferentialBody(const uint8_t* data, std::size_t size);

struct FuzzTarget {
  std::string_view name;  // also the name of its corpus folder
  FuzzBody body;
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"text_value", &TextValueBody},
    {"command_tail", &CommandTailBody},
    {"console_writer", &ConsoleWriterBody},
#ifdef DUNROVIK_X87_REFERENCE
    {"x87_differential", &X87DifferentialBody},
#endif
};

[[noreturn]] void FailCheck(const char* condition, const char* file, int line);

// How many expectations the bodies have checked so far: the replay test sees from it that a body
// looked at its input at all.
inline std::size_t checks_made = 0;

}  // namespace dunrovik::fuzz

// Stops the process, naming `message`, when the condition does not hold.
#define FUZZ_CHECK_MESSAGE(condition, message)                                  \
  do {                                                                          \
    ++::dunrovik::fuzz::checks_made;                                            \
    if (!(condition)) ::dunrovik::fuzz::FailCheck(message, __FILE__, __LINE__); \
  } while (false)

#define FUZZ_CHECK(condition) FUZZ_CHECK_MESSAGE(condition, #condition)
