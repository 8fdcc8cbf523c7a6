#include "platform/posix/terminal_character_set.h"

#include <termios.h>

#include <cstdlib>

namespace dunrovik {

// IUTF8 is the terminal's own word that it takes UTF-8: UTF-8 terminal emulators, tmux, SSH (which
// passes on the client's flag) and the Linux console's set-up set it. Without it a terminal may be
// 8-bit whatever the locale says (a locale travels with a login: ssh, su, a serial getty), and
// UTF-8 sends 0x80 to 0x9F, C1 controls there that swallow the bytes after them and move rows.
// ASCII shows alike on every terminal, and the tool's own texts are ASCII: only cells of control
// bytes and of bytes above 0x7E (from the command tail or typed at the pause) show '?'. TERM says
// nothing about the character set and is not read.
GlyphEncoding GlyphEncodingOf(int fd) {
  termios modes;
  if (tcgetattr(fd, &modes) == 0 && (modes.c_iflag & IUTF8) != 0) return GlyphEncoding::kUtf8;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* locale = getenv(name);
    if (locale != nullptr && *locale != '\0') return EightBitSetOfLocale(locale);
  }
  return GlyphEncoding::kAscii;
}

}  // namespace dunrovik
