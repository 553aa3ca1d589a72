// options_exit_test.cpp: the option toggles, the busy look of the menu, and the save at exit.
#include "settings/settings_store.h"
#include "settings/win32/registry_store.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

// Drives the main window through menu commands and child controls, then compares the settings in
// memory, the marks and enabled states on screen, and the values in the registry. Seeding has to
// come before StartWindow, since the window takes its starting values from the registry. The tests
// that check saving end the window first and expect RunMessageLoop to return 0 before they read
// the stored values.
TEST_F(MainWindowTest, MenuTogglesFlipTheSettingAndItsMarkAndReachTheRegistryOnlyAtExit) {
  ASSERT_EQ(StartWindow(), 0);
  ASSERT_EQ(settings_store.long_work_beep, 1);
  ASSERT_EQ(StoredValue("Long work beep"), 1u);

  Command(kCmdBeepAfterLongWork);
  EXPECT_EQ(settings_store.long_work_beep, 0);
  EXPECT_FALSE(MenuState(kCmdBeepAfterLongWork) & MFS_CHECKED);
  Command(kCmdBeepAfterLongWork);
  EXPECT_EQ(settings_store.long_work_beep, 1);
  EXPECT_TRUE(MenuState(kCmdBeepAfterLongWork) & MFS_CHECKED);

  // Toggled just once, so the save at exit has a change to show: the stored value goes from 1 to
  // 0, while the beep option, flipped twice, ends at 1 as it began.
  Command(kCmdMakeBackups);
  EXPECT_EQ(settings_store.make_baks, 0);
  EXPECT_FALSE(MenuState(kCmdMakeBackups) & MFS_CHECKED);
  EXPECT_EQ(StoredValue("Make .BAKs"), 1u);  // untouched until exit

  // The check box flips its own mark and the setting follows.
  ASSERT_EQ(settings_store.include_subdirs, 1);
  SendMessageA(Control(kIncludeSubdirsId), BM_CLICK, 0, 0);
  PumpPending(TranslateAndDispatch);
  EXPECT_EQ(settings_store.include_subdirs, 0);
  EXPECT_EQ(SendMessageA(Control(kIncludeSubdirsId), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  Command(kCmdExit);
  EXPECT_FALSE(IsWindow(main_window));
  // The window is already destroyed, so the loop must end by itself instead of waiting for more
  // input.
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(StoredValue("Long work beep"), 1u);
  EXPECT_EQ(StoredValue("Make .BAKs"), 0u);
  EXPECT_EQ(StoredValue("Include subdirs"), 0u);
}

TEST_F(MainWindowTest, BusyLookGraysTheJobsControlsAndKeepsTheCheckMarks) {
  // Starts with one mark off and the beep mark on, so a busy switch that set or cleared both marks
  // would fail below.
  SeedValue("Make .BAKs", 0);
  ASSERT_EQ(StartWindow(), 0);
  SetIdleState(0);
  const int kDisabled[] = {kBaseUrlLabelId,  kFilterLabelId,       kWebRootLabelId, kStartingDirLabelId,
                           kBrowseWebRootId, kBrowseStartingDirId, kStartButtonId,  kBaseUrlComboId,
                           kFilterComboId,   kWebRootComboId,      kStartingDirComboId, kIncludeSubdirsId};
  for (int id : kDisabled) EXPECT_FALSE(IsWindowEnabled(Control(id))) << id;
  EXPECT_TRUE(IsWindowEnabled(Control(kStopButtonId)));
  EXPECT_TRUE(IsWindowEnabled(Control(kStatusLineId)));
  const struct { int id; bool grayed; } kMenu[] = {
      {kCmdStartProcessing, true}, {kCmdAdvancedPreferences, true}, {kCmdBeepAfterLongWork, true},
      {kCmdMakeBackups, true},     {kCmdStopProcessing, false},     {kCmdExit, false},
      {kCmdResultsRedirection, false}, {kCmdHelpTopics, false},     {kCmdAbout, false},
      {kCmdLinkTypes, true},
  };
  // MFS_GRAYED covers two bits, so the masked state is reduced to a bool before the comparison.
  for (const auto& item : kMenu) EXPECT_EQ((MenuState(item.id) & MFS_GRAYED) != 0, item.grayed) << item.id;
  EXPECT_TRUE(MenuState(kCmdBeepAfterLongWork) & MFS_CHECKED);
  EXPECT_FALSE(MenuState(kCmdMakeBackups) & MFS_CHECKED);

  SetIdleState(1);
  for (int id : kDisabled) EXPECT_TRUE(IsWindowEnabled(Control(id))) << id;
  EXPECT_FALSE(IsWindowEnabled(Control(kStopButtonId)));
  // The grayed column describes the busy look only; when idle, Stop is the one item of this table
  // that is grayed.
  for (const auto& item : kMenu)
    EXPECT_EQ((MenuState(item.id) & MFS_GRAYED) != 0, item.id == kCmdStopProcessing) << item.id;
  EXPECT_TRUE(MenuState(kCmdBeepAfterLongWork) & MFS_CHECKED);
  EXPECT_FALSE(MenuState(kCmdMakeBackups) & MFS_CHECKED);
}

TEST_F(MainWindowTest, ExitKeepsTypedInputsAtTheTopOfTheirHistories) {
  SeedHistory(kBaseUrlHistoryPath, {"www.old.test"});
  SeedHistory(kFilterHistoryPath, {"*.htm*", "*"});
  ASSERT_EQ(StartWindow(), 0);
  SetWindowTextA(Control(kBaseUrlComboId), "www.typed.test");
  SetWindowTextA(Control(kFilterComboId), "");
  SendMessageA(main_window, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(StoredHistoryEntry(kBaseUrlHistoryPath, 'a'), "www.typed.test");
  EXPECT_EQ(StoredHistoryEntry(kBaseUrlHistoryPath, 'b'), "www.old.test");
  // An empty field leaves its history as it was.
  EXPECT_EQ(StoredHistoryEntry(kFilterHistoryPath, 'a'), "*.htm*");
  EXPECT_EQ(StoredHistoryEntry(kFilterHistoryPath, 'b'), "*");
}
