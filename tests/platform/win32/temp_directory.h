// A fresh directory under the Windows temporary directory for one test, removed with its files.
#pragma once

#include <windows.h>

#include <string>

namespace dunrovik {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The full name of `name` inside the directory.
  std::string Join(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Creates (or replaces) a file with the given bytes.
void WriteWholeFile(const std::string& name, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& name);

}  // namespace dunrovik
