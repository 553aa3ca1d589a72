// settings_window.h: a stand-in main window with the controls and menu items the settings fill.
#ifndef ZOLVANE_TESTS_SETTINGS_WIN32_SETTINGS_WINDOW_H
#define ZOLVANE_TESTS_SETTINGS_WIN32_SETTINGS_WINDOW_H

#include <windows.h>

#include <string>
#include <vector>

struct SettingsWindow {
  // missing_control: a control id (112-116) left out, to make the set-up fail; with_menu false
  // gives a window without menu items 605 and 606.
  explicit SettingsWindow(int missing_control = 0, bool with_menu = true);
  ~SettingsWindow();
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  HWND Box(int id) const { return GetDlgItem(window, id); }
  bool MenuChecked(int command) const;
  bool BoxChecked(int id) const;

  HWND window = nullptr;
};

// Windows need a display (under Wine: an X server such as Xvfb). Without one the window tests
// are skipped with this reason rather than failing for the machine's sake.
bool DisplayAvailable();
#define SKIP_WITHOUT_DISPLAY() \
  if (!DisplayAvailable()) GTEST_SKIP() << "no display to create windows on (run under Xvfb)"

// A combo box's list, entry 0 first, and its edit field.
std::vector<std::string> ComboEntries(HWND combo);
std::string WindowText(HWND window);
void FillCombo(HWND combo, const std::vector<std::string>& entries);  // CB_ADDSTRING each

// n texts "entry 0" .. "entry n-1".
std::vector<std::string> NumberedEntries(int n, const std::string& prefix = "entry ");

#endif
