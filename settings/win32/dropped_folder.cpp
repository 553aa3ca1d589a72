// dropped_folder.cpp: the folder a drag and drop brings onto a directory field.
#include "settings/win32/dropped_folder.h"

#include <vector>

std::string FolderOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::string();
  // A file right below a drive's root keeps the root's backslash: "C:" alone is another folder.
  if (separator == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, separator);
}

std::string DroppedFolder(HDROP drop, POINT* at) {
  at->x = at->y = 0;
  if (!drop) return std::string();
  DragQueryPoint(drop, at);
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) return std::string();
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  if (length == 0) return std::string();
  std::vector<char> name(length + 1);
  if (DragQueryFileA(drop, 0, name.data(), length + 1) != length) return std::string();
  return FolderOfPath(std::string(name.data(), length));
}

// The smallest visible child there wins, so that a group box does not hide the field inside it.
HWND ChildUnderPoint(HWND parent, POINT at) {
  POINT screen = at;
  ClientToScreen(parent, &screen);
  HWND best = nullptr;
  LONGLONG best_area = 0;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT rect;
    GetWindowRect(child, &rect);
    if (!PtInRect(&rect, screen)) continue;
    const LONGLONG area = static_cast<LONGLONG>(rect.right - rect.left) * (rect.bottom - rect.top);
    if (!best || area < best_area) {
      best = child;
      best_area = area;
    }
  }
  return best;
}
