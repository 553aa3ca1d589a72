// busy_window_test.cpp: the window answers its user during a run of many small pages.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "job/job_control.h"
#include "job/job_state.h"
#include "job/run_record.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A left click at the middle of a control, as the mouse makes it: input, not a posted message.
void ClickWithMouse(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
}

// Takes every message queued for the thread, drawing and timers aside (they are made when asked
// for, not queued), without handling any.
std::vector<MSG> TakeQueuedMessages() {
  std::vector<MSG> queued;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_PAINT || message.message == WM_TIMER) {
      DispatchMessageA(&message);
      continue;
    }
    queued.push_back(message);
  }
  return queued;
}

// Waits, without handling anything, until a message of this kind is queued for the main window.
bool WaitUntilQueued(UINT kind) {
  DWORD start = GetTickCount();
  MSG queued;
  while (!PeekMessageA(&queued, main_window, kind, kind, PM_NOREMOVE)) {
    if (GetTickCount() - start > 20000) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
  }
  return true;
}

}  // namespace

class BusyWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    GetCurrentDirectoryA(sizeof saved_dir_, saved_dir_);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetCurrentDirectoryA(saved_dir_);
  }
  // Pages of one line without links, in folders of a hundred.
  void WritePages(int count) {
    for (int i = 0; i < count; ++i)
      site.Write("d" + std::to_string(i / 100) + "/p" + std::to_string(i) + ".html", "<p>page</p>\n");
  }

  TempDir site;
  char saved_dir_[1024];
};

TEST_F(BusyWindowTest, StopClickedDuringManySmallPagesAsksBeforeTheRunEnds) {
  constexpr int kPages = 20000;
  WritePages(kPages);
  ASSERT_EQ(StartWindow(), 0);
  SetInputs("www.site.test", "*.html", site.path, site.path);
  int processed_when_asked = -1;
  boxes_->AnswerWith([&](const SeenBox& box) {
    if (box.caption == "Processing paused, stop it?")
      processed_when_asked = run_in_hand->results.counts.files_processed;
    return box.caption == "Processing paused, stop it?" ? IDYES : IDOK;
  });

  Command(kStartButtonId);
  ASSERT_TRUE(Pump([&] { return StartsWith(TextOf(kStatusLineId), "Processing files... (file ") || !job_running; },
                   120000));
  ASSERT_TRUE(job_running) << "the run ended before it showed its progress";
  ClickWithMouse(Control(kStopButtonId));
  // The question comes while the worker is parked, so the run cannot have ended by then.
  ASSERT_TRUE(Pump([&] { return processed_when_asked >= 0 || !job_running; }, 120000));
  EXPECT_GE(processed_when_asked, 0) << "Stop was not taken before the run ended";
  EXPECT_LT(processed_when_asked, kPages);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Stopped processing (")) << TextOf(kStatusLineId);
}

TEST_F(BusyWindowTest, AHeldWindowFindsAtMostOneStatusAndOneProgressMessageQueued) {
  constexpr int kPages = 60;
  for (int i = 1; i <= kPages; ++i)
    site.Write("p" + std::to_string(i) + ".html", "<a href=\"/index.html\">home</a>\n");
  ASSERT_EQ(StartWindow(), 0);
  SetInputs("www.site.test", "*.html", site.path, site.path);

  // The window is held in its handler of the text that opens the processing pass while the worker
  // runs the whole pass and ends.
  std::vector<MSG> queued;
  bool worker_ended = false;
  AtStatus("Processing files... (", [&] {
    worker_ended = PlatWaitThread(worker_thread, 60000) == kPlatWaitSignalled;
    queued = TakeQueuedMessages();
  });
  Command(kStartButtonId);
  ASSERT_TRUE(Pump([&] { return worker_ended; }, 60000));

  int status = 0, progress = 0, finished = 0;
  for (const MSG& message : queued) {
    if (message.message == WM_JOB_STATUS) ++status;
    if (message.message == WM_SHOW_PROGRESS || message.message == PBM_DELTAPOS) ++progress;
    if (message.message == WM_JOB_FINISHED) ++finished;
  }
  EXPECT_LE(status, 1);
  EXPECT_EQ(progress, 1);
  ASSERT_EQ(finished, 1);

  // Handled in their order, they show the run's last state, then the closing one.
  HWND bar = Control(kProgressBarId);
  for (MSG& message : queued) {
    if (message.message == WM_JOB_FINISHED) {
      EXPECT_EQ(TextOf(kStatusLineId), "Processing files... (file 60 of 60)...");
      EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), kPages);
    }
    TranslateAndDispatch(&message);
  }
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing (")) << TextOf(kStatusLineId);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(boxes_->seen().empty());
}

TEST_F(BusyWindowTest, AProgressTextQueuedBeforeStopDoesNotCoverPausing) {
  constexpr int kPages = 200;
  WritePages(kPages);
  ASSERT_EQ(StartWindow(), 0);
  SetInputs("www.site.test", "*.html", site.path, site.path);
  std::string status_at_question;
  boxes_->AnswerWith([&](const SeenBox& box) {
    if (box.caption != "Processing paused, stop it?") return IDOK;
    status_at_question = TextOf(kStatusLineId);
    return IDNO;
  });

  // Held in its handler of the text that opens the processing pass, the window has the worker's
  // first progress text queued when Stop is clicked; the question's own loop then handles it.
  bool text_queued = false;
  AtStatus("Processing files... (", [&] {
    text_queued = WaitUntilQueued(WM_JOB_STATUS);
    if (text_queued) Command(kStopButtonId);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(text_queued);
  EXPECT_EQ(status_at_question, "Pausing processing...");
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing (")) << TextOf(kStatusLineId);
}
