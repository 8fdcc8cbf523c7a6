// The screen side of the console port over a terminal. The screen is the terminal behind a
// descriptor isatty() accepts (a standard descriptor is asked once); the ScreenStream turns the
// console writer's cells, scrolls and cursor into the bytes the terminal shows them by, so the
// screen never asks the terminal anything and never reads from it.
//
// Job control: in the background of its controlling terminal every screen call fails. After a
// stop the drawing goes on at the start of the row where the shell left the cursor; after a
// continue that no seen stop came before, at the start of the next row. In line input a continue
// or a new size draws the prompt and the keys so far again there (RedrawLine).
#pragma once

#include <string>

#include "platform/console_port.h"
#include "platform/posix/terminal_restore.h"
#include "terminal/screen_stream.h"

namespace dunrovik {

class TerminalOutput {
 public:
  // Whether `fd` is a terminal; -1 is none.
  bool IsTerminal(int fd);

  // Each false when `fd` is no terminal or the process is in its background.
  bool GetInfo(int fd, ScreenInfo* info);
  bool WriteRow(int fd, const Cell* cells, int count, int x, int y);
  bool ScrollUp(int fd, Cell fill);
  bool SetCursor(int fd, int x, int y);
  bool SetCursorVisible(int fd, bool visible);
  bool cursor_visible() const { return cursor_visible_; }

  // Line input begins: from now on a continue or a new size is met where a key is awaited.
  void StartInput();
  bool line_input_begun() const { return line_input_begun_; }
  // In line input, after a continue or a new size: draws the line being typed again from a fresh
  // row. True when it did, and line input is to hear of it before the next key.
  bool RedrawLine();
  // Before a key is awaited, the terminal's cursor shows where the echo goes.
  void ShowCursor();

 private:
  // The terminal on `fd` as it is now (its size; before line input, a continue met).
  bool Follow(int fd, TerminalRole* role);
  // As Follow, and the terminal made ready for cells: the keyboard quiet, its character set known.
  bool ReadyToDraw(int fd);
  void FollowChanges();
  // Writes `bytes` (which may be empty) and records how the drawing ends.
  bool Draw(int fd, const std::string& bytes);
  void PublishClosing(int fd);

  bool line_input_begun_ = false;
  signed char standard_terminal_[3] = {-1, -1, -1};  // isatty of 0, 1, 2; -1: not asked yet
  int screen_fd_ = -1;                               // the terminal the cursor belongs to
  bool cursor_visible_ = true;
  ScreenStream stream_;
};

}  // namespace dunrovik
