// The failure mapping written out by error number, as the tests' independent account of which
// Windows error code reports which error number.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace dunrovik {

// Error number -> the Windows codes that report it: every code below 40, and 87 and 112.
inline const std::map<int, std::vector<uint32_t>>& FailureTable() {
  static const std::map<int, std::vector<uint32_t>> table = {
      {5, {87}},
      {7, {8, 14}},
      {51, {6, 11, 12, 13, 22, 24}},
      {53, {2, 18}},
      {61, {39, 112}},
      {62, {38}},
      {67, {4}},
      {68, {15, 20}},
      {70, {5, 19, 32, 33, 36}},
      {71, {21}},
      {72, {23, 25, 26, 27, 28, 29, 30, 31, 34, 35}},
      {74, {17}},
      {75, {1, 16, 37}},
      {76, {3}},
      {241, {7, 9, 10}},
  };
  return table;
}

// The error number a nonzero Windows code reports: its entry above, else 75.
inline int ExpectedErrorNumber(uint32_t code) {
  for (const auto& [number, codes] : FailureTable()) {
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return number;
  }
  return 75;
}

}  // namespace dunrovik
