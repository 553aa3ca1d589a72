// keyboard_test.cpp: Tab, Shift+Tab, Enter and the accelerators from the focused control.
#include <vector>

#include "job/job_state.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {

// The control a focus belongs to: an edit field counts as its combo box.
int FocusedId() {
  HWND focus = GetFocus();
  if (!focus) return 0;
  HWND parent = GetParent(focus);
  if (parent && parent != main_window) focus = parent;
  return GetDlgCtrlID(focus);
}

}  // namespace

TEST_F(MainWindowTest, TabWalksTheTabStopsInCreationOrderAndSkipsDisabledStop) {
  ASSERT_EQ(StartWindow(), 0);
  SetFocus(main_window);
  ASSERT_EQ(FocusedId(), kBaseUrlComboId);

  const std::vector<int> kForward = {kFilterComboId, kWebRootComboId, kStartingDirComboId, kIncludeSubdirsId,
                                     kBrowseWebRootId, kBrowseStartingDirId, kStartButtonId, kBaseUrlComboId};
  std::vector<int> visited;
  for (size_t i = 0; i < kForward.size(); ++i) {
    KeyDown(GetFocus(), VK_TAB);
    visited.push_back(FocusedId());
  }
  EXPECT_EQ(visited, kForward);

  // Shift+Tab from the Base URL goes back round to Start.
  KeyDown(GetFocus(), VK_TAB, /*shift=*/true);
  EXPECT_EQ(FocusedId(), kStartButtonId);
  KeyDown(GetFocus(), VK_TAB, /*shift=*/true);
  EXPECT_EQ(FocusedId(), kBrowseStartingDirId);
}

TEST_F(MainWindowTest, TabStaysOnStopWhileEverythingElseIsDisabled) {
  ASSERT_EQ(StartWindow(), 0);
  SetIdleState(0);
  SetFocus(Control(kStopButtonId));
  KeyDown(GetFocus(), VK_TAB);
  EXPECT_EQ(FocusedId(), kStopButtonId);
  KeyDown(GetFocus(), VK_TAB, /*shift=*/true);
  EXPECT_EQ(FocusedId(), kStopButtonId);
  SetIdleState(1);
  // Idle again, Stop is skipped: from Start the next stop is the Base URL.
  SetFocus(Control(kStartButtonId));
  KeyDown(GetFocus(), VK_TAB);
  EXPECT_EQ(FocusedId(), kBaseUrlComboId);
}

TEST_F(MainWindowTest, EnterInAFieldMovesLikeTabAndInsertsNothing) {
  ASSERT_EQ(StartWindow(), 0);
  SetInputs("www.site.test", "*.htm*", "C:\\web", "C:\\web");
  const struct { int from; bool shift; int to; } kCases[] = {
      {kBaseUrlComboId, false, kFilterComboId},
      {kFilterComboId, false, kWebRootComboId},
      {kWebRootComboId, false, kStartingDirComboId},
      {kStartingDirComboId, false, kIncludeSubdirsId},
      {kFilterComboId, true, kBaseUrlComboId},
      {kBaseUrlComboId, true, kStartButtonId},
  };
  for (const auto& c : kCases) {
    SetFocus(Control(c.from));
    KeyDown(EditOf(c.from), VK_RETURN, c.shift);
    EXPECT_EQ(FocusedId(), c.to) << c.from << (c.shift ? " shift" : "");
  }
  EXPECT_EQ(TextOf(kBaseUrlComboId), "www.site.test");
  EXPECT_EQ(TextOf(kFilterComboId), "*.htm*");
  EXPECT_EQ(TextOf(kWebRootComboId), "C:\\web");
  EXPECT_EQ(TextOf(kStartingDirComboId), "C:\\web");
  EXPECT_EQ(job_running, 0);  // Enter never starts a job
  EXPECT_TRUE(boxes_->seen().empty());

  // Enter on a button is the button's own business: the focus stays.
  SetFocus(Control(kBrowseStartingDirId));
  KeyDown(Control(kBrowseStartingDirId), VK_RETURN);
  EXPECT_EQ(FocusedId(), kBrowseStartingDirId);
}

TEST_F(MainWindowTest, CtrlSInTheFilterFieldStartsProcessingThroughTheLoop) {
  ASSERT_EQ(StartWindow(), 0);
  SetInputs("", "*.htm*", "C:\\web", "C:\\web");
  SetFocus(Control(kFilterComboId));
  HWND filter_edit = EditOf(kFilterComboId);
  ASSERT_EQ(GetFocus(), filter_edit);

  // S alone is a letter for the field, not a command.
  KeyDown(filter_edit, 'S');
  Pump([&] { return false; }, 50);
  EXPECT_TRUE(boxes_->seen().empty());

  KeyDown(filter_edit, 'S', false, /*ctrl=*/true);
  ASSERT_TRUE(Pump([&] { return !boxes_->seen().empty(); }));
  EXPECT_EQ(boxes_->seen()[0].caption, "Empty Base URL");
  EXPECT_TRUE(boxes_->seen()[0].owned_by_main);
}

TEST_F(MainWindowTest, CtrlPWithoutAJobChangesNothing) {
  ASSERT_EQ(StartWindow(), 0);
  SetWindowTextA(Control(kStatusLineId), "unchanged");
  SetFocus(Control(kBaseUrlComboId));
  KeyDown(EditOf(kBaseUrlComboId), 'P', false, /*ctrl=*/true);
  Pump([&] { return false; }, 50);
  EXPECT_EQ(TextOf(kStatusLineId), "unchanged");
  EXPECT_TRUE(boxes_->seen().empty());
}
