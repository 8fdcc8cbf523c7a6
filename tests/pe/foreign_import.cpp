// An executable that imports a DLL outside the allowed set (user32), so that the import check is
// shown to reject one.
#include <windows.h>

int main() {
  return MessageBeep(0) ? 0 : 1;
}
