// window_host_test.cpp: the job's front end on the window: the progress bar, the status line, boxes.
#include <windows.h>

#include <commctrl.h>

#include "job/host.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

TEST_F(MainWindowTest, TheJobsFrontEndWorksOnTheWindowsControls) {
  ASSERT_EQ(StartWindow(), 0);
  HWND bar = Control(kProgressBarId);
  // A count beyond the 16-bit range keeps the bar exact.
  for (int maximum : {1, 65535, 70000}) {
    HostSetProgressRange(maximum);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), maximum);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  }
  HostStepProgress();
  HostStepProgress();
  PumpPending();
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 2);
  HostResetProgress();
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);

  HostSetStatusLine("Resuming...");
  EXPECT_EQ(TextOf(kStatusLineId), "Resuming...");

  boxes_->Script({IDNO});
  EXPECT_EQ(HostMessageBox("Text?", "Caption", kBoxYesNo | kBoxIconQuestion), kAnswerNo);
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_EQ(boxes_->seen()[0].caption, "Caption");
  EXPECT_EQ(boxes_->seen()[0].text, "Text?");
  EXPECT_TRUE(boxes_->seen()[0].owned_by_main);

  HostSetIdleState(0);
  EXPECT_TRUE(IsWindowEnabled(Control(kStopButtonId)));
  HostSetIdleState(1);
  EXPECT_FALSE(IsWindowEnabled(Control(kStopButtonId)));
}
