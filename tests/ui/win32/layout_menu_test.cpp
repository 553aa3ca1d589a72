// layout_menu_test.cpp: the window's layout in dialog units, its start-up state and the menu help.
#include <windows.h>

#include <commctrl.h>

#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {

// The font's metrics, read the way the layout reads them.
TEXTMETRICA GuiFontMetrics() {
  // Measures against a screen DC because no window of the program is needed. The previous font
  // goes back before the DC is released; the stock font belongs to the system and is not deleted.
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics = {};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return metrics;
}

// GetWindowRect answers in screen coordinates. Mapping the two corners as two points turns them
// into client coordinates of the parent, the ones child positions are given in.
RECT ChildRect(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

TEST(LayoutRule, FontOfWidthFiveAndHeightThirteen) {
  // Factors 1.5 and 1.625: truncated, never rounded.
  EXPECT_EQ(DluToPixelsForWidth(254, 5), 381);
  // 164 * 1.625 is 266.5, so truncation gives 266 where rounding would give 267.
  EXPECT_EQ(DluToPixelsForHeight(164, 13), 266);
  EXPECT_EQ(DluToPixelsForWidth(70, 5), 105);
  // 6 * 1.625 is 9.75: even a fraction this close to the next pixel is dropped.
  EXPECT_EQ(DluToPixelsForHeight(6, 13), 9);
  EXPECT_EQ(DluToPixelsForWidth(178, 5), 267);
  EXPECT_EQ(DluToPixelsForHeight(60, 13), 97);
  EXPECT_EQ(DluToPixelsForWidth(1, 5), 1);     // 1.5
  EXPECT_EQ(DluToPixelsForHeight(1, 13), 1);   // 1.625
  EXPECT_EQ(DluToPixelsForHeight(5, 13), 8);   // 8.125
}

// Expected pixels are computed from the font measured on this machine, so the test holds for
// whatever size the default GUI font has here.
TEST_F(MainWindowTest, ControlsSitWhereTheDialogUnitsOfTheFontPutThem) {
  SeedHistory("Software\\Ombrix\\The Zolvane\\Base URL MRU", {});
  ASSERT_EQ(StartWindow(), 0);
  TEXTMETRICA metrics = GuiFontMetrics();
  auto x = [&](int n) { return DluToPixelsForWidth(n, metrics.tmAveCharWidth); };
  auto y = [&](int n) { return DluToPixelsForHeight(n, metrics.tmHeight); };
  // Ties the conversions that use the window's own font to the plain rule; if these two fail, the
  // position checks below fail for the same reason.
  EXPECT_EQ(DluToPixelsX(254), x(254));
  EXPECT_EQ(DluToPixelsY(164), y(164));

  // Positions and sizes are in dialog units and each number is converted by itself. At a factor of
  // 1.625, top 6 and height 14 give 9 and 22; converting the bottom edge 20 instead gives 32, and
  // 32 - 9 would be 23.
  struct Placed { int id, x, y, width, height; };
  const Placed kTable[] = {
      {kBaseUrlLabelId, 6, 6, 62, 14},     {kFilterLabelId, 6, 24, 62, 14},
      {kWebRootLabelId, 6, 44, 62, 14},    {kStartingDirLabelId, 6, 64, 62, 14},
      {kStatusLineId, 6, 120, 180, 12},    {kBrowseWebRootId, 198, 44, 50, 14},
      {kBrowseStartingDirId, 198, 64, 50, 14}, {kStartButtonId, 192, 102, 56, 14},
      {kStopButtonId, 192, 120, 56, 14},   {kIncludeSubdirsId, 70, 82, 96, 10},
      {kProgressBarId, 6, 104, 181, 11},
  };
  for (const Placed& row : kTable) {
    RECT rect = ChildRect(Control(row.id));
    EXPECT_EQ(rect.left, x(row.x)) << row.id;
    EXPECT_EQ(rect.top, y(row.y)) << row.id;
    EXPECT_EQ(rect.right - rect.left, x(row.width)) << row.id;
    EXPECT_EQ(rect.bottom - rect.top, y(row.height)) << row.id;
  }
  // A drop-down combo box shows its edit height; its position and width follow the rule.
  const Placed kCombos[] = {{kBaseUrlComboId, 70, 6, 178, 60}, {kFilterComboId, 70, 24, 178, 60},
                            {kWebRootComboId, 70, 44, 122, 60}, {kStartingDirComboId, 70, 64, 122, 60}};
  for (const Placed& row : kCombos) {
    RECT rect = ChildRect(Control(row.id));
    EXPECT_EQ(rect.left, x(row.x)) << row.id;
    EXPECT_EQ(rect.top, y(row.y)) << row.id;
    EXPECT_EQ(rect.right - rect.left, x(row.width)) << row.id;
  }

  // The separator line: pixels, whatever the font.
  RECT line = ChildRect(Control(kSeparatorId));
  EXPECT_EQ(line.left, 1);
  EXPECT_EQ(line.top, 0);
  EXPECT_EQ(line.bottom - line.top, 2);
  // Only the line's width scales with the font: it is the same 254 units from which the outer
  // width is computed.
  EXPECT_EQ(line.right - line.left, x(254));
  EXPECT_TRUE(GetWindowLongA(Control(kSeparatorId), GWL_STYLE) & SS_SUNKEN);

  // The outer size allows for one frame and the caption.
  RECT outer;
  GetWindowRect(main_window, &outer);
  // The width counts the frame on both sides, the height counts it once. For factors 1.5 and 1.625
  // that is 381 plus two frames, and 266 plus a frame and the caption. The menu bar is not in the
  // sum.
  EXPECT_EQ(outer.right - outer.left, x(254) + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(outer.bottom - outer.top, y(164) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
  LONG style = GetWindowLongA(main_window, GWL_STYLE);
  // Without a sizing frame or a maximize box the user cannot resize the window, so the fixed
  // positions above stay valid.
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);

  // The Filter box alone does not scroll its text.
  EXPECT_FALSE(GetWindowLongA(Control(kFilterComboId), GWL_STYLE) & CBS_AUTOHSCROLL);
  // With CBS_AUTOHSCROLL the edit part scrolls while typing, so an address may be longer than the
  // box is wide; without it typing stops at the edge.
  EXPECT_TRUE(GetWindowLongA(Control(kBaseUrlComboId), GWL_STYLE) & CBS_AUTOHSCROLL);
}

// Values and history are seeded before StartWindow, since the window takes them over while
// starting. The options are a mix of 0 and 1, so no single default could satisfy all the checks.
TEST_F(MainWindowTest, StartsIdleWithTheStoredOptionsAndTheFocusInTheBaseUrl) {
  SeedValue("Long work beep", 0);
  SeedValue("Make .BAKs", 1);
  SeedValue("Include subdirs", 0);
  SeedHistory("Software\\Ombrix\\The Zolvane\\Base URL MRU", {"www.one.test", "www.two.test"});
  ASSERT_EQ(StartWindow(), 0);

  EXPECT_EQ(GetWindowTextLengthA(main_window), 11);
  EXPECT_FALSE(IsWindowEnabled(Control(kStopButtonId)));
  EXPECT_TRUE(IsWindowEnabled(Control(kStartButtonId)));
  // The menu items must agree with the buttons: Stop is off in both places and Start is on in
  // both. The state is a set of flags, hence the masks.
  EXPECT_TRUE(MenuState(kCmdStopProcessing) & MFS_GRAYED);
  EXPECT_FALSE(MenuState(kCmdStartProcessing) & MFS_GRAYED);
  EXPECT_FALSE(MenuState(kCmdBeepAfterLongWork) & MFS_CHECKED);
  EXPECT_TRUE(MenuState(kCmdMakeBackups) & MFS_CHECKED);
  EXPECT_EQ(SendMessageA(Control(kIncludeSubdirsId), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The first entry of the history is the one shown.
  EXPECT_EQ(TextOf(kBaseUrlComboId), "www.one.test");
  EXPECT_EQ(TextOf(kStatusLineId), "");
  EXPECT_EQ(StatusBarText(), "");
  EXPECT_EQ(SendMessageA(Control(kProgressBarId), PBM_GETPOS, 0, 0), 0);

  // The main window does not keep the focus: it hands it to the combo box, which in turn gives it
  // to its edit child. That child is what GetFocus returns.
  SetFocus(main_window);
  EXPECT_EQ(GetFocus(), EditOf(kBaseUrlComboId));
}

// An id without help, such as 0 or 610, must give an empty string and not a null pointer;
// EXPECT_STREQ tells the two apart.
TEST(MenuHelp, EveryCommandHasItsTextAndOthersNone) {
  const struct { int id; const char* text; } kRows[] = {
      {601, "Quit the program"},
      {602, "Start processing files"},
      {603, "Stop processing files"},
      {604, "Set advanced preferences..."},
      {612, "Configure redirection of results to a different directory..."},
      {613, "Choose which forms of links are converted, and the site's other addresses..."},
      {605, "Check if you want the program to beep after more than 30 seconds of work"},
      {606, "Check if you want backups (.bak files) of changed files to be created"},
      {609, "The Zolvane Help Topics..."},
      {611, "About The Zolvane..."},
      {0, ""},
      {1, ""},
      {610, ""},
  };
  for (const auto& row : kRows) EXPECT_STREQ(MenuHelpText(row.id), row.text) << row.id;
}

TEST_F(MainWindowTest, MenuSelectionShowsItsHelpInTheStatusBar) {
  ASSERT_EQ(StartWindow(), 0);
  HMENU menu = GetMenu(main_window);
  HMENU options = GetSubMenu(menu, 1);
  // Packs the message as Windows sends it: the id, or the position for a popup, in the low word,
  // the flags in the high word and the menu in lParam.
  auto select = [&](WPARAM id, UINT flags, HMENU in) {
    SendMessageA(main_window, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(in));
    return StatusBarText();
  };
  EXPECT_EQ(select(kCmdMakeBackups, MF_CHECKED, options),
            "Check if you want backups (.bak files) of changed files to be created");
  EXPECT_EQ(select(1, MF_POPUP, menu), "");                  // the Options title: a position
  EXPECT_EQ(select(kCmdExit, 0, GetSubMenu(menu, 0)), "Quit the program");
  EXPECT_EQ(select(SC_CLOSE, MF_SYSMENU, GetSystemMenu(main_window, FALSE)), "");
  // Puts a text in the bar first. The step before left it empty, so without this line the last
  // check would pass even if closing the menu cleared nothing.
  select(kCmdExit, 0, GetSubMenu(menu, 0));
  EXPECT_EQ(select(0, 0xFFFF, nullptr), "");                 // the menu closes
}

TEST_F(MainWindowTest, MenuHoldsItsItemsAndTheirAccelerators) {
  ASSERT_EQ(StartWindow(), 0);
  HMENU menu = GetMenu(main_window);
  char text[128];
  const struct { int id; const char* text; } kItems[] = {
      {602, "&Start Processing\tCtrl+S"}, {603, "Sto&p Processing\tCtrl+P"}, {601, "E&xit"},
      {604, "&Advanced Preferences..."},  {612, "&Results Redirection..."}, {605, "&Beep After Long Work"},
      {606, "&Make Backups"},             {609, "&Help Topics..."},        {611, "&About..."},
  };
  // MF_BYCOMMAND also searches the submenus, so the handle of the menu bar is enough. The key
  // names after the tab are only text; the working keys are in the accelerator table below.
  for (const auto& item : kItems) {
    ASSERT_GT(GetMenuStringA(menu, item.id, text, sizeof text, MF_BYCOMMAND), 0) << item.id;
    EXPECT_STREQ(text, item.text);
  }
  // Room for four entries although two are expected: the call returns how many it copied, so a
  // third accelerator would show up in the count.
  ACCEL table[4];
  ASSERT_NE(accelerators, nullptr);
  ASSERT_EQ(CopyAcceleratorTableA(accelerators, table, 4), 2);
  EXPECT_EQ(table[0].key, 'S');
  EXPECT_EQ(table[0].cmd, kCmdStartProcessing);
  EXPECT_EQ(table[1].key, 'P');
  EXPECT_EQ(table[1].cmd, kCmdStopProcessing);
  // FVIRTKEY makes the key a virtual-key code, matched whatever the state of Caps Lock. Other flag
  // bits may be set, so only these two are compared.
  EXPECT_EQ(table[0].fVirt & (FVIRTKEY | FCONTROL), FVIRTKEY | FCONTROL);
  // Both icons load at their sizes.
  EXPECT_NE(LoadImageA(app_instance, "BigIcon", IMAGE_ICON, 32, 32, 0), nullptr);
  EXPECT_NE(LoadImageA(app_instance, "SmallIcon", IMAGE_ICON, 16, 16, 0), nullptr);
}
