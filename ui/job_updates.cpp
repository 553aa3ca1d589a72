// job_updates.cpp: the worker's status texts and progress steps on their way into the window's
// queue. Posted messages are taken before the user's input, so at most one status message and
// one progress message wait there at any time; whichever is handled shows the latest state.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstring>

#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/status_text.h"
#include "ui/main_window.h"

namespace {

constexpr int kShownStatusSize = 128;  // a status text and its terminator, with room to spare

std::atomic<bool> status_waiting{false};    // a WM_JOB_STATUS with the posted text is queued
std::atomic<bool> progress_waiting{false};  // a WM_SHOW_PROGRESS is queued
std::atomic<int> steps_waiting{0};          // steps the bar has not shown yet

// The user's input, or any other message, gets its turn before the window shows more of the
// worker's updates; the worker's next update brings what is left.
bool OtherMessagesWaiting() {
  return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0;
}

}  // namespace

void ForgetWaitingUpdates() {
  status_waiting.store(false);
  progress_waiting.store(false);
  steps_waiting.store(0);
}

bool PostStatusUpdate(uintptr_t text) {
  // The queued message reads the buffer when it is handled, so this text travels with it.
  if (status_waiting.exchange(true)) return true;
  if (PostMessageA(main_window, WM_JOB_STATUS, static_cast<WPARAM>(text), 0)) return true;
  status_waiting.store(false);
  return false;
}

void PostProgressStep() {
  steps_waiting.fetch_add(1);
  if (progress_waiting.exchange(true)) return;
  if (!PostMessageA(main_window, WM_SHOW_PROGRESS, 0, 0)) progress_waiting.store(false);
}

void ShowPostedStatus(uintptr_t text) {
  if (stop_state.load() == kStopStop) {
    // A stop is asked for, asked about or under way: the window's own text ("Pausing
    // processing...", "Aborting...") stands until the run goes on or ends.
    status_waiting.store(false);
    return;
  }
  char shown[kShownStatusSize];
  char latest[kShownStatusSize];
  for (;;) {
    ReadStatusText(text, shown, sizeof shown);
    SetWindowTextA(ControlHandle(kStatusLineId), shown);
    // Released only now: a text the worker writes while this one is drawn waits for the next turn,
    // so that the user's input finds the queue free of status messages in between.
    status_waiting.store(false);
    ReadStatusText(text, latest, sizeof latest);
    if (strcmp(latest, shown) == 0 || OtherMessagesWaiting()) return;
    // Nothing else waits: show the newer text now, unless the worker has posted it meanwhile.
    if (status_waiting.exchange(true)) return;
  }
}

void ShowWaitingProgress() {
  HWND bar = ControlHandle(kProgressBarId);
  for (;;) {
    int steps = steps_waiting.exchange(0);
    if (steps > 0) SendMessageA(bar, PBM_DELTAPOS, static_cast<WPARAM>(steps), 0);
    progress_waiting.store(false);
    if (steps_waiting.load() == 0 || OtherMessagesWaiting()) return;
    if (progress_waiting.exchange(true)) return;
  }
}

void ResetProgressBar() {
  // Steps left waiting belong to the run that ended; the next run starts its bar from 0.
  steps_waiting.store(0);
  SendMessageA(ControlHandle(kProgressBarId), PBM_SETPOS, 0, 0);
}
