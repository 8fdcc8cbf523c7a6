// The documented tables the tests check against, each written out once as literal data and used
// by every test that needs it: the upper-case mapping of the text operations, the message texts
// of the error numbers (the failure mapping is in failure_table.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

namespace dunrovik {

// The upper-case mapping, byte by byte: a to z become A to Z, and code page 437's lower-case
// letters with an upper-case form in the code page become it (132 -> 142, 148 -> 153,
// 129 -> 154, 130 -> 144, 164 -> 165, 134 -> 143, 135 -> 128); every other byte stays.
inline constexpr std::array<uint8_t, 256> kUpperCaseTable = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,   // 0-15
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,   // 16-31
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,   // 32-47
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,   // 48-63
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,   // 64-79
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,   // 80-95
    96,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,   // 96-111
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  123, 124, 125, 126, 127,  // 112-127
    128, 154, 144, 131, 142, 133, 143, 128, 136, 137, 138, 139, 140, 141, 142, 143,  // 128-143
    144, 145, 146, 147, 153, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,  // 144-159
    160, 161, 162, 163, 165, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175,  // 160-175
    176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,  // 176-191
    192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207,  // 192-207
    208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223,  // 208-223
    224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239,  // 224-239
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,  // 240-255
};

// The message of every error number that has one; every other number from 1 to 255 has the empty
// text.
inline const std::map<int, std::string_view>& MessageTable() {
  static const std::map<int, std::string_view> table = {
      {0, "No Error"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript/Pointer out of range"},
      {11, "Division by zero"},
      {24, "Device timeout"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File is open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {69, "Comm error"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk media error"},
      {74, "Rename across disks"},
      {75, "Path/file access error"},
      {76, "Path not found"},
      {99, "Object error"},
      {241, "Global memory corrupt"},
      {242, "String space corrupt"},
  };
  return table;
}

// The message of error number `number` (0 to 255) by the table above.
inline std::string_view MessageOf(int number) {
  const auto entry = MessageTable().find(number);
  return entry == MessageTable().end() ? std::string_view() : entry->second;
}

}  // namespace dunrovik
