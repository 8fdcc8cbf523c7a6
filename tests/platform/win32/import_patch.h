// Puts another function in the place of one that this test executable imports, by rewriting its
// entry in the executable's own import address table, for as long as the patch lives. The ports'
// code calls every system function through that table, so a test can make one kernel32 call fail
// under the real port; the shipped tool has no such hook.
#pragma once

namespace dunrovik {

class ImportPatch {
 public:
  ImportPatch(const char* dll, const char* function, void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // False when the executable does not import the function (nothing was replaced).
  bool patched() const { return slot_ != nullptr; }
  // The function that was imported before the patch: what a replacement calls to pass a call on
  // (a call by name from the test would reach the replacement again).
  template <typename Function>
  Function original() const {
    return reinterpret_cast<Function>(original_);
  }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace dunrovik
