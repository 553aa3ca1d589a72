// startup.cpp: start-up, its failure report, and the message loop with the accelerators.
#include "job/activity_log.h"
#include "job/job_control.h"
#include "job/job_state.h"
#include "platform/platform.h"
#include "settings/win32/registry_store.h"
#include "ui/main_window.h"

HACCEL accelerators = nullptr;

int InitApplication(int show_command) {
  if (LoadSettings() != 0) return 1;
  if (BuildLogPath() != 0) return 1;
  return CreateMainWindow(show_command);
}

void TranslateAndDispatch(MSG* message) {
  // The accelerators go to the addressed window, often a focused control, which passes the
  // command on to the main window (the keyboard subclasses).
  if (accelerators && TranslateAcceleratorA(message->hwnd, accelerators, message)) return;
  TranslateMessage(message);
  DispatchMessageA(message);
}

int RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateAndDispatch(&message);
  }
  return static_cast<int>(message.wParam);
}

int StartApplication(int show_command) {
  if (InitApplication(show_command) != 0) {
    // A window destroyed during the failed start has posted the quit message; left in the queue,
    // it would close this box before the user could read it.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    MessageBoxA(nullptr, "Failed to initialize the application, therefore cannot start The Zolvane.",
                "Initialization error", MB_OK | MB_ICONERROR);
    return 1;
  }
  // Without the table the loop simply translates no accelerators.
  accelerators = LoadAcceleratorsA(app_instance, "ZOLVANE");
  return 0;
}

void FinishWorkerBeforeExit() {
  // The window closes at once, but the process must not end while the worker is inside a file:
  // between removing a page and renaming its converted copy the page exists under no name. Each
  // time the worker parks (at a checkpoint, or at a question the closed window will never answer)
  // it is told to stop, which ends the walk or runs the file's abort path; then it ends.
  constexpr long kStepMs = 20;
  for (long waited = 0; waited < job_waits.finish_ms; waited += kStepMs) {
    if (PlatWaitThread(worker_thread, kStepMs) != kPlatWaitTimeout) return;
    if (paused_event && PlatWaitEvent(paused_event, 0) == kPlatWaitSignalled) {
      PlatResetEvent(paused_event);
      stop_state.store(kStopStop);
      PlatSetEvent(continue_event);
    }
  }
}

int RunApplication(int show_command) {
  if (StartApplication(show_command) != 0) return 1;
  int exit_code = RunMessageLoop();
  FinishWorkerBeforeExit();
  return exit_code;
}
