// busy_focus_test.cpp: the keyboard focus is never left on a control the busy look disables.
#include <windows.h>

#include <string>

#include "job/job_state.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

TEST_F(MainWindowTest, BusyLookMovesTheFocusToStopAndIdleGivesItBack) {
  ASSERT_EQ(StartWindow(), 0);
  const struct {
    const char* name;
    HWND focus;
    HWND back;
  } kCases[] = {
      {"Base URL field", EditOf(kBaseUrlComboId), EditOf(kBaseUrlComboId)},
      {"Starting Directory field", EditOf(kStartingDirComboId), EditOf(kStartingDirComboId)},
      {"check box", Control(kIncludeSubdirsId), Control(kIncludeSubdirsId)},
      {"Browse", Control(kBrowseWebRootId), Control(kBrowseWebRootId)},
      {"Start", Control(kStartButtonId), Control(kStartButtonId)},
      // With no control focused when the run began, idle goes to Start.
      {"no control", nullptr, Control(kStartButtonId)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetFocus(c.focus);
    ASSERT_EQ(GetFocus(), c.focus);
    SetIdleState(0);
    EXPECT_EQ(GetFocus(), Control(kStopButtonId));
    SetIdleState(1);
    EXPECT_EQ(GetFocus(), c.back);
  }

  // The window taking the focus while busy (a box closing) hands it to Stop, not to the disabled
  // Base URL box; idle, to the Base URL box as always.
  SetIdleState(0);
  SetFocus(main_window);
  EXPECT_EQ(GetFocus(), Control(kStopButtonId));
  SetIdleState(1);
  SetFocus(main_window);
  EXPECT_EQ(GetFocus(), EditOf(kBaseUrlComboId));
}

TEST_F(MainWindowTest, ARunStartedFromTheKeyboardKeepsAFocusThroughout) {
  TempDir site;
  site.Write("index.html", "<a href=\"/docs/a.html\">a</a>\n");
  char saved_dir[1024];
  GetCurrentDirectoryA(sizeof saved_dir, saved_dir);
  ASSERT_EQ(StartWindow(), 0);
  SetInputs("www.site.test", "*.html", site.path, site.path);
  HWND field = EditOf(kFilterComboId);
  SetFocus(field);
  HWND focus_during_run = nullptr;
  AtStatus("Processing files... (", [&] { focus_during_run = GetFocus(); });
  KeyDown(field, 'S', /*shift=*/false, /*ctrl=*/true);
  bool idle = WaitForIdle();
  SetCurrentDirectoryA(saved_dir);
  ASSERT_TRUE(idle);
  EXPECT_EQ(focus_during_run, Control(kStopButtonId));
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(site.Read("index.html"), "<a href=\"docs/a.html\">a</a>\n");
}
