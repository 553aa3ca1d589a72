// folder_chooser.cpp: the shell's folder browser, run modally with a title and a starting folder.
#include "settings/win32/folder_chooser.h"

#include <shlobj.h>

namespace {
char chosen_folder[MAX_PATH];
}  // namespace

int CALLBACK ChooseFolderCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

const char* ChooseFolder(HWND owner, const char* initial_folder, const char* title) {
  // The allocator that frees what the browser returns.
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return nullptr;

  // The browse record: from the desktop, file-system folders only, with an edit field.
  BROWSEINFOA browse = {};
  browse.hwndOwner = owner;
  browse.pidlRoot = nullptr;
  browse.pszDisplayName = chosen_folder;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
  browse.lpfn = ChooseFolderCallback;
  browse.lParam = reinterpret_cast<LPARAM>(initial_folder);

  // Run it; no item means the user cancelled.
  LPITEMIDLIST item = SHBrowseForFolderA(&browse);
  if (!item) {
    allocator->Release();
    return nullptr;
  }

  // Its file-system path, over the display name. An item without one is no folder to use.
  BOOL has_path = SHGetPathFromIDListA(item, chosen_folder);

  // Free the item and the allocator.
  allocator->Free(item);
  allocator->Release();
  return has_path ? chosen_folder : nullptr;
}
