// window_place.cpp: the main window's place in the registry, restored only onto a monitor present.
#include "settings/win32/window_place.h"

#include <cstdint>

#include "settings/win32/registry_store.h"

namespace {

const char kLeftValue[] = "Window left";
const char kTopValue[] = "Window top";

bool ReadCoordinate(HKEY key, const char* name, LONG* out) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return false;
  // Stored as the coordinate's 32 bits: a monitor left of or above the main one has negative ones.
  *out = static_cast<LONG>(static_cast<int32_t>(value));
  return true;
}

bool OnAMonitor(LONG x, LONG y) { return MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONULL) != nullptr; }

}  // namespace

bool StoredWindowPlace(int width, int height, POINT* place) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(SettingsRoot(), kGeneralKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  LONG left = 0;
  LONG top = 0;
  const bool stored = ReadCoordinate(key, kLeftValue, &left) && ReadCoordinate(key, kTopValue, &top);
  RegCloseKey(key);
  if (!stored || width <= 0 || height <= 0) return false;
  // Both ends of the caption must be on a monitor, so that the window can be seen and moved; a
  // place on a monitor since removed is left to the system.
  const LONG inset = 8;
  const LONG caption_y = top + inset;
  if (!OnAMonitor(left + inset, caption_y) || !OnAMonitor(left + width - inset, caption_y)) return false;
  place->x = left;
  place->y = top;
  return true;
}

int StoreWindowPlace(HWND window) {
  RECT rect;
  if (IsIconic(window)) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return 1;
    rect = placement.rcNormalPosition;
  } else if (!GetWindowRect(window, &rect)) {
    return 1;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(SettingsRoot(), kGeneralKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  const DWORD left = static_cast<DWORD>(static_cast<int32_t>(rect.left));
  const DWORD top = static_cast<DWORD>(static_cast<int32_t>(rect.top));
  int failed = 0;
  failed |= RegSetValueExA(key, kLeftValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&left), sizeof left) != ERROR_SUCCESS;
  failed |= RegSetValueExA(key, kTopValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&top), sizeof top) != ERROR_SUCCESS;
  RegCloseKey(key);
  return failed;
}
