// The console test driver's own GetTickCount64. The threads library that the C++ runtime links
// into the driver imports it, and Windows XP's kernel32 has none, so the driver would not load
// there. The driver defines that import's slot itself, under the slot's own symbol (named by
// CMakeLists.txt), so the link takes it instead of kernel32's: it holds this function, which
// counts milliseconds with the performance counter that every Windows from 2000 on has.
#include <windows.h>

extern "C" {

ULONGLONG WINAPI DriverTickCount64() {
  LARGE_INTEGER count, frequency;
  if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&count)) {
    return GetTickCount();
  }
  const ULONGLONG ticks = static_cast<ULONGLONG>(count.QuadPart);
  const ULONGLONG per_second = static_cast<ULONGLONG>(frequency.QuadPart);
  return ticks / per_second * 1000 + ticks % per_second * 1000 / per_second;
}

// The import slot of GetTickCount64.
ULONGLONG(WINAPI* driver_tick_count64_import)() asm(DRIVER_TICK_IMPORT) = DriverTickCount64;
}
