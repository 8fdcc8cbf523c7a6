// An executable that imports a DLL outside the allowed set (advapi32), so that the import check
// is shown to reject one.
#include <windows.h>

int main() {
  char name[64];
  DWORD size = sizeof(name);
  return GetUserNameA(name, &size) ? 0 : 1;
}
