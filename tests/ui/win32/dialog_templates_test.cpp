// dialog_templates_test.cpp: dialogs 400, 500 and 200 as their templates make them: kinds, styles,
// texts, places and sizes of every control, the dialogs' own frames, a layout of Advanced
// Preferences that a user can read, and every dialog's keys.
#include <cstring>
#include <vector>

#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"
#include "tests/ui/win32/dialog_fixture.h"
#include "ui/main_window.h"

namespace {

enum Kind { kPush, kGroup, kRadio, kCheck, kStaticLeft, kStaticCentre, kIcon, kDropDown };

struct ControlRow {
  int id;
  Kind kind;
  bool tab_stop;
  const char* text;  // nullptr: not compared (filled in when the dialog opens)
  int x, y, width, height;
};

const ControlRow kAdvancedPreferences[] = {
    {1, kPush, true, "&OK", 100, 112, 40, 14},
    {2, kPush, true, "Ca&ncel", 156, 112, 40, 14},
    {401, kGroup, false, "Error handling", 6, 6, 192, 70},
    {402, kRadio, true, "&Prompt the user for further action", 18, 36, 174, 10},
    {403, kRadio, false, "&Automatically skip the file and continue processing", 18, 48, 174, 10},
    {404, kRadio, false, "Automatically &stop processing", 18, 60, 174, 10},
    {405, kStaticLeft, false,
     "If The Zolvane encounters a file which it can't open or if it encounters an error during processing,", 10, 16,
     184, 18},
    {406, kGroup, false, "Log file", 200, 6, 92, 70},
    {407, kCheck, true, "&Log all file activity", 206, 18, 82, 10},
    {408, kPush, true, "&View log", 204, 54, 40, 12},
    {409, kPush, true, "&Clear log", 248, 54, 40, 12},
    {410, kStaticLeft, false, "Current log size: 0K", 206, 36, 84, 12},
    {411, kCheck, true, "&Write a link report", 10, 82, 150, 10},
    {412, kPush, true, "View repor&t", 204, 80, 84, 12},
    {413, kCheck, true, "Convert pages on &every processor core at once", 10, 96, 278, 10},
};

const ControlRow kResultsRedirection[] = {
    {1, kPush, true, "&OK", 68, 138, 40, 14},
    {2, kPush, true, "&Cancel", 124, 138, 40, 14},
    {501, kStaticLeft, false,
     "You can configure The Zolvane to put the processed files into a separate directory instead of replacing the "
     "original ones.",
     6, 6, 220, 18},
    {502, kGroup, false, "Results redirection", 6, 30, 222, 102},
    {503, kRadio, true, "Processed files &replace old ones", 12, 42, 180, 10},
    {504, kRadio, false, "Processed files are &moved to a different directory", 12, 58, 178, 10},
    {505, kDropDown, true, nullptr, 64, 72, 158, 56},
    {506, kStaticLeft, false, "Move to:", 32, 74, 30, 10},
    {507, kPush, true, "&Browse...", 64, 90, 40, 12},
    {508, kCheck, true,
     "Copy the site's other files too (pictures, style sheets, scripts), so that the tree works on its own", 12, 106,
     210, 20},
};

const ControlRow kAbout[] = {
    {2, kPush, true, "&OK", 164, 6, 48, 14},
    {202, kIcon, false, nullptr, 6, 6, 21, 20},
    {203, kStaticLeft, false, nullptr, 38, 6, 102, 20},
    {204, kStaticCentre, false, nullptr, 38, 72, 174, 26},
};

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

void ExpectKind(HWND control, Kind kind, int id) {
  LONG style = GetWindowLongA(control, GWL_STYLE);
  std::string name = ClassOf(control);
  switch (kind) {
    case kPush:
      EXPECT_EQ(_stricmp(name.c_str(), "Button"), 0) << id;
      // The dialog manager marks a focused push button as the default one.
      EXPECT_TRUE((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) << id;
      break;
    case kGroup: EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX) << id; break;
    case kRadio: EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON) << id; break;
    case kCheck: EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX) << id; break;
    case kStaticLeft:
      EXPECT_EQ(_stricmp(name.c_str(), "Static"), 0) << id;
      EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT) << id;
      break;
    case kStaticCentre:
      EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER) << id;
      EXPECT_TRUE(style & SS_SUNKEN) << id;
      break;
    case kIcon: EXPECT_EQ(style & SS_TYPEMASK, SS_ICON) << id; break;
    case kDropDown:
      EXPECT_EQ(_stricmp(name.c_str(), "ComboBox"), 0) << id;
      EXPECT_EQ(style & 3, CBS_DROPDOWN) << id;
      {
        // The combo box hands its scroll bar to its list, which shows it once the list is long.
        for (int i = 0; i < 30; ++i) SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("entry"));
        SendMessageA(control, CB_SHOWDROPDOWN, TRUE, 0);
        COMBOBOXINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(control, &info));
        EXPECT_TRUE(GetWindowLongA(info.hwndList, GWL_STYLE) & WS_VSCROLL) << id;
        SendMessageA(control, CB_SHOWDROPDOWN, FALSE, 0);
      }
      EXPECT_FALSE(style & CBS_AUTOHSCROLL) << id;
      EXPECT_FALSE(style & CBS_SORT) << id;
      break;
  }
}

// Every control in template order, with its place in dialog units turned into pixels the
// dialog's own way.
template <size_t N>
void ExpectControls(HWND dialog, const ControlRow (&rows)[N]) {
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const ControlRow& row : rows) {
    ASSERT_TRUE(child) << "missing control " << row.id;
    EXPECT_EQ(GetDlgCtrlID(child), row.id);
    ExpectKind(child, row.kind, row.id);
    // A checked radio button takes the tab stop of its group: the system's doing, not the template's.
    bool checked_radio = row.kind == kRadio && DialogTest::Checked(dialog, row.id);
    if (!checked_radio) {
      EXPECT_EQ((GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP) != 0, row.tab_stop) << row.id;
    }
    if (row.text) {
      EXPECT_EQ(DialogTest::Text(child), row.text) << row.id;
    }
    // The dialog manager converts the place and the size each on its own.
    RECT expected = {row.x, row.y, row.width, row.height};
    MapDialogRect(dialog, &expected);
    RECT actual;
    GetWindowRect(child, &actual);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left) << row.id;
    EXPECT_EQ(actual.top, expected.top) << row.id;
    // An icon control takes the icon's size, and a combo box shows its closed height.
    if (row.kind != kIcon && row.kind != kDropDown) {
      EXPECT_EQ(actual.right - actual.left, expected.right) << row.id;
      EXPECT_EQ(actual.bottom - actual.top, expected.bottom) << row.id;
    }
    do child = GetWindow(child, GW_HWNDNEXT);
    while (child && GetDlgCtrlID(child) == kAboutLogHomeId);  // the About box's own addition
  }
}

void ExpectFrame(HWND dialog, bool context_help) {
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  for (DWORD bit : {DWORD(WS_POPUP), DWORD(WS_VISIBLE), DWORD(WS_CAPTION), DWORD(WS_SYSMENU)})
    EXPECT_EQ(static_cast<DWORD>(style) & bit, bit) << std::hex << bit;
  LONG ex_style = GetWindowLongA(dialog, GWL_EXSTYLE);
  EXPECT_EQ((ex_style & WS_EX_CONTEXTHELP) != 0, context_help);
  EXPECT_TRUE(ex_style & WS_EX_DLGMODALFRAME);
  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_window);
}

void ExpectClientSize(HWND dialog, int width, int height) {
  RECT expected = {0, 0, width, height};
  MapDialogRect(dialog, &expected);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
}

}  // namespace

TEST_F(DialogTest, TheThreeTemplatesControlForControl) {
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(WithDialog(kCmdAdvancedPreferences, "Advanced Preferences...", [](HWND dialog) {
    ExpectFrame(dialog, true);
    ExpectClientSize(dialog, 298, 132);
    ExpectControls(dialog, kAdvancedPreferences);
    ExpectTidyLayout(dialog);
    Click(dialog, IDCANCEL);
  }));
  EXPECT_TRUE(WithDialog(kCmdResultsRedirection, "Configure Results Redirection", [](HWND dialog) {
    ExpectFrame(dialog, true);
    ExpectClientSize(dialog, 234, 158);
    ExpectControls(dialog, kResultsRedirection);
    Click(dialog, IDCANCEL);
  }));
  EXPECT_TRUE(WithDialog(kCmdAbout, "About...", [](HWND dialog) {
    ExpectFrame(dialog, false);
    ExpectClientSize(dialog, 218, 104);
    ExpectControls(dialog, kAbout);
    // Centred on the work area, the one dialog that is.
    RECT rect, area;
    GetWindowRect(dialog, &rect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_LE(abs((rect.left + rect.right) / 2 - (area.left + area.right) / 2), 1);
    EXPECT_LE(abs((rect.top + rect.bottom) / 2 - (area.top + area.bottom) / 2), 1);
    Click(dialog, kAboutOkId);
  }));
  EXPECT_TRUE(boxes_->seen().empty());
}

namespace {

char AccessKeyOf(const std::string& text) {
  size_t amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
  return static_cast<char>(tolower(static_cast<unsigned char>(text[amp + 1])));
}

bool IsRadio(HWND control) {
  char name[32] = "";
  GetClassNameA(control, name, sizeof name);
  LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return _stricmp(name, "Button") == 0 && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
}

// What the keyboard needs to reach every control: no two controls answer the same Alt key, and each
// run of radio buttons is a group of its own (WS_GROUP on its first button and on the control after
// it) that Tab stops at (one of its buttons has WS_TABSTOP; the checked one takes it over).
void ExpectKeyboardReach(HWND window) {
  std::string keys;
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  for (size_t i = 0; i < children.size(); ++i) {
    HWND child = children[i];
    char key = AccessKeyOf(DialogTest::Text(child));
    if (key) {
      EXPECT_EQ(keys.find(key), std::string::npos) << GetDlgCtrlID(child) << " repeats the key " << key;
      keys += key;
    }
    if (!IsRadio(child) || (i > 0 && IsRadio(children[i - 1]))) continue;
    size_t end = i;
    bool tab_stop = false;
    for (; end < children.size() && IsRadio(children[end]); ++end)
      tab_stop = tab_stop || (GetWindowLongA(children[end], GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_GROUP) << GetDlgCtrlID(child);
    EXPECT_TRUE(tab_stop) << "no tab stop in the group of " << GetDlgCtrlID(child);
    if (end < children.size()) {
      EXPECT_TRUE(GetWindowLongA(children[end], GWL_STYLE) & WS_GROUP) << GetDlgCtrlID(children[end]);
    }
    // Tab from the last tab stop before the group lands in it.
    size_t before = i;
    while (before > 0 && !(GetWindowLongA(children[before - 1], GWL_STYLE) & WS_TABSTOP)) --before;
    if (before > 0) {
      HWND next = GetNextDlgTabItem(window, children[before - 1], FALSE);
      bool in_group = false;
      for (size_t k = i; k < end; ++k) in_group = in_group || next == children[k];
      EXPECT_TRUE(in_group) << "Tab skips the group of " << GetDlgCtrlID(child);
    }
  }
}

}  // namespace

TEST_F(DialogTest, EveryDialogHasUniqueAccessKeysAndATabStopInEveryRadioGroup) {
  ASSERT_EQ(Start(), 0);
  ExpectKeyboardReach(main_window);
  const struct { int command; const char* caption; int close; } kDialogs[] = {
      {kCmdAdvancedPreferences, "Advanced Preferences...", IDCANCEL},
      {kCmdResultsRedirection, "Configure Results Redirection", IDCANCEL},
      {kCmdLinkTypes, "Link Types", IDCANCEL},
      {kCmdAbout, "About...", kAboutOkId},
  };
  for (const auto& d : kDialogs) {
    EXPECT_TRUE(WithDialog(d.command, d.caption, [&](HWND dialog) {
      ExpectKeyboardReach(dialog);
      Click(dialog, d.close);
    })) << d.caption;
  }
  // With the other mode checked, the group's tab stop moves to it and Tab still reaches the group.
  settings_store.corrupt_files_action = 2;
  EXPECT_TRUE(WithDialog(kCmdAdvancedPreferences, "Advanced Preferences...", [](HWND dialog) {
    ExpectKeyboardReach(dialog);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, kStopRadioId), GWL_STYLE) & WS_TABSTOP);
    Click(dialog, IDCANCEL);
  }));
  EXPECT_TRUE(boxes_->seen().empty());
}
