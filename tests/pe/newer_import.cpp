// An executable that imports a KERNEL32 function newer than Windows XP (GetTickCount64), so that
// the function check of the imports is shown to reject one.
#include <windows.h>

int main() {
  return GetTickCount64() == 0 ? 1 : 0;
}
