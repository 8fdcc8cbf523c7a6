/*
 * Finds the address slot of one imported function in the running executable and swaps the pointer
 * stored there. The constructor saves the old pointer before it stores the replacement, and the
 * destructor puts it back. A null slot means the function was not found, and both then leave
 * memory alone. Patches of the same slot must end in reverse order, since each restores what it
 * found.
 */
#include "platform/win32/import_patch.h"

#include <windows.h>

#include <cstring>

namespace dunrovik {
namespace {

template <typename T>
T* At(BYTE* base, DWORD offset) {
  return reinterpret_cast<T*>(base + offset);
}

// The import table slot of `function` from `dll` (any letter case), or nullptr.
void** FindSlot(const char* dll, const char* function) {
  BYTE* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* nt = At<IMAGE_NT_HEADERS>(base, At<IMAGE_DOS_HEADER>(base, 0)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(base, imports.VirtualAddress); entry->Name != 0;
       ++entry) {
    if (_stricmp(At<char>(base, entry->Name), dll) != 0) continue;
    // Names and slots run in parallel. Loading overwrites the slots with addresses, so the names
    // are taken from the separate table where there is one.
    auto* names = At<IMAGE_THUNK_DATA>(
        base, entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk);
    auto* slots = At<IMAGE_THUNK_DATA>(base, entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name =
          At<IMAGE_IMPORT_BY_NAME>(base, static_cast<DWORD>(names->u1.AddressOfData));
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

// The table may lie in read-only memory, so the page is made writable just for the store and then
// gets its earlier protection back.
void Store(void** slot, void* value) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof(*slot), protection, &protection);
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement)
    : slot_(FindSlot(dll, function)) {
  if (slot_ == nullptr) return;
  original_ = *slot_;
  Store(slot_, replacement);
}

ImportPatch::~ImportPatch() {
  if (slot_ != nullptr) Store(slot_, original_);
}

}  // namespace dunrovik
