// settings_window.cpp: a stand-in main window with the controls and menu items the settings fill.
#include "tests/settings/win32/settings_window.h"

#include <gtest/gtest.h>

namespace {

// Creates a real but never shown top-level window with the combo boxes, check box and menu items
// that the settings set-up looks up by id, and reads their state back for the tests. The
// constructor registers the window class on first use, then builds the menu, the window and its
// child controls, leaving out whatever the test asked to be missing. The free functions work on
// any combo box or window handle through plain window messages. Window tests ask DisplayAvailable
// first and are skipped when no window can be created.
const char kClassName[] = "ZolvaneSettingsTestWindow";

// A class name can be registered only once per process, while tests create many windows. A failed
// attempt leaves the flag false, so the next window tries again.
void RegisterOnce() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = kClassName;
  registered = RegisterClassA(&window_class) != 0;
  ASSERT_TRUE(registered);
}

}  // namespace

// Tries to create a small window once and remembers the answer: -1 means not tried yet, then 0 or
// 1.
bool DisplayAvailable() {
  static int available = -1;
  if (available < 0) {
    HWND probe = CreateWindowExA(0, "BUTTON", "probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    available = probe != nullptr;
    if (probe) DestroyWindow(probe);
  }
  return available != 0;
}

SettingsWindow::SettingsWindow(int missing_control, bool with_menu) {
  RegisterOnce();
  HMENU menu = nullptr;
  if (with_menu) {
    menu = CreateMenu();
    HMENU options = CreatePopupMenu();
    AppendMenuA(options, MF_STRING, 605, "&Beep After Long Work");
    AppendMenuA(options, MF_STRING, 606, "&Make Backups");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(options), "&Options");
  }
  window = CreateWindowExA(0, kClassName, "settings test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                           nullptr, menu, GetModuleHandleA(nullptr), nullptr);
  EXPECT_NE(nullptr, window);
  // For a child window the menu argument carries the control id, which Box later finds with
  // GetDlgItem. Boxes stand 30 pixels apart: 114 is at 10 + 2 * 30 = 70.
  for (int id = 112; id <= 115; ++id) {
    if (id == missing_control) continue;
    EXPECT_NE(nullptr, CreateWindowExA(0, "COMBOBOX", "",
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN |
                                           CBS_AUTOHSCROLL,
                                       10, 10 + (id - 112) * 30, 300, 200, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleA(nullptr), nullptr));
  }
  if (missing_control != 116) {
    EXPECT_NE(nullptr, CreateWindowExA(0, "BUTTON", "Include subdirectories",
                                       WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 140, 200, 20,
                                       window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(116)),
                                       GetModuleHandleA(nullptr), nullptr));
  }
}

SettingsWindow::~SettingsWindow() {
  if (window) DestroyWindow(window);  // also destroys its menu
}

bool SettingsWindow::MenuChecked(int command) const {
  return (GetMenuState(GetMenu(window), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

bool SettingsWindow::BoxChecked(int id) const {
  return SendMessageA(Box(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::vector<std::string> ComboEntries(HWND combo) {
  std::vector<std::string> entries;
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    // CB_GETLBTEXTLEN does not count the terminating zero that CB_GETLBTEXT writes, hence the
    // extra character; the resize below cuts it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    entries.push_back(text);
  }
  return entries;
}

// Returns at most 2047 characters; a longer text is cut.
std::string WindowText(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The boxes are created without CBS_SORT, so entries go after those already listed, in the given
// order. A negative result is an error and ends the filling.
void FillCombo(HWND combo, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries)
    ASSERT_GE(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str())), 0);
}

// Numbering starts at 0, so a shorter list is the beginning of a longer one with the same prefix,
// which the save test relies on.
std::vector<std::string> NumberedEntries(int n, const std::string& prefix) {
  std::vector<std::string> entries;
  for (int i = 0; i < n; ++i) entries.push_back(prefix + std::to_string(i));
  return entries;
}
