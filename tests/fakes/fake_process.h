// In-memory process port: a fixed command line, and standard output, standard error and endings
// recorded instead of performed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process_port.h"

namespace dunrovik {

class FakeProcess : public ProcessPort {
 public:
  explicit FakeProcess(std::string command_line = "dunrovik")
      : command_line_(std::move(command_line)) {}

  const char* CommandLine() override { return command_line_.c_str(); }
  std::optional<std::size_t> TailOffset() override { return tail_offset; }
  void WriteStandardOutput(std::string_view text) override { standard_output.append(text); }
  void WriteStandardError(std::string_view text) override { standard_error.append(text); }
  void RegisterControlHandler(ControlHandler handler) override { control_handler = handler; }
  void Exit(uint32_t exit_code) override { exit_codes.push_back(exit_code); }
  void FatalExit() override { ++fatal_exits; }

  // The exit code of the first ending, fatal or not; nothing when the process has not ended.
  std::optional<uint32_t> ended_with() const {
    if (fatal_exits > 0) return kFatalExitCode;
    if (!exit_codes.empty()) return exit_codes.front();
    return std::nullopt;
  }

  std::optional<std::size_t> tail_offset;  // as a system that passes arguments one by one
  std::string standard_output;
  std::string standard_error;
  std::vector<uint32_t> exit_codes;
  int fatal_exits = 0;
  ControlHandler control_handler = nullptr;

 private:
  std::string command_line_;
};

}  // namespace dunrovik
