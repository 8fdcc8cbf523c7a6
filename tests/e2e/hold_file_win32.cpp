// Holds a file open without sharing, as another program of the BBS might, until a key arrives on
// standard input or 60 seconds pass. Prints "HOLDING" once the file is held.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("OPEN FAILED %lu\n", GetLastError());
    return 1;
  }
  std::printf("HOLDING\n");
  std::fflush(stdout);
  WaitForSingleObject(GetStdHandle(STD_INPUT_HANDLE), 60000);
  CloseHandle(file);
  return 0;
}
