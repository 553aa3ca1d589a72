// keyboard_test.cpp: Tab, Shift+Tab, Enter and the accelerators from the focused control.
#include <cctype>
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

// The presses of Start! and Stop the main window receives, recorded on their way in.
WNDPROC recorded_proc = nullptr;
std::vector<int> commands_seen;
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  if (message == WM_COMMAND && (id == kStartButtonId || id == kStopButtonId)) commands_seen.push_back(id);
  return CallWindowProcA(recorded_proc, window, message, wparam, lparam);
}

// Alt and a letter, as the keyboard delivers them to the focused control; the loop's TranslateMessage
// makes the WM_SYSCHAR of the key.
void AltKey(HWND target, char letter) {
  PostMessageA(target, WM_SYSKEYDOWN, static_cast<WPARAM>(toupper(letter)), 0x20000001);
  PostMessageA(target, WM_SYSKEYUP, static_cast<WPARAM>(toupper(letter)), static_cast<LPARAM>(0xE0000001u));
}

}  // namespace

// Alt+S and Alt+P press Start! and Stop when those can be pressed, from any control, through the
// program's own loop; another letter no menu title has presses nothing.
TEST_F(MainWindowTest, AltSAndAltPPressTheButtonsTheirUnderlinesShow) {
  ASSERT_EQ(StartWindow(), 0);
  recorded_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands)));
  const struct {
    bool idle;
    HWND focus;
    char letter;
    std::vector<int> pressed;
  } kCases[] = {
      {false, Control(kStopButtonId), 'p', {kStopButtonId}},
      {false, Control(kStopButtonId), 's', {}},
      {true, EditOf(kFilterComboId), 'p', {}},
      {true, EditOf(kFilterComboId), 'x', {}},
      {true, Control(kIncludeSubdirsId), 's', {kStartButtonId}},
  };
  for (const auto& c : kCases) {
    SetIdleState(c.idle ? 1 : 0);
    SetFocus(c.focus);
    commands_seen.clear();
    AltKey(GetFocus(), c.letter);
    Pump([&] { return !boxes_->seen().empty(); }, 200);
    EXPECT_EQ(commands_seen, c.pressed) << c.letter << (c.idle ? " idle" : " busy");
  }
  // The Start pressed with these inputs refuses them, as a click on it does.
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_EQ(boxes_->seen()[0].caption, "Invalid Web Root Directory");
  EXPECT_TRUE(boxes_->seen()[0].owned_by_main);
  SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recorded_proc));
}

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
