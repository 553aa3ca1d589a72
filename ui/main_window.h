// main_window.h: the main window's private messages and the operations the ui files share; its
// control and command ids are in resources/resource.h.
#ifndef ZOLVANE_UI_MAIN_WINDOW_H
#define ZOLVANE_UI_MAIN_WINDOW_H

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "resources/resource.h"

// The main window answers this by moving the focus; lParam non-zero moves backward.
constexpr UINT WM_MOVE_FOCUS = WM_USER + 101;
// The worker's progress steps waiting to be shown (posted; the count is taken when handled).
constexpr UINT WM_SHOW_PROGRESS = WM_USER + 106;
// A message box the worker asks for, shown by the window thread (sent; lParam: a WorkerBox).
constexpr UINT WM_SHOW_WORKER_BOX = WM_USER + 107;

extern const char kMainClassName[];  // "Zolvane"

// Module state, written during start-up and only read afterwards.
extern HINSTANCE app_instance;
extern HWND main_window;
HWND ControlHandle(int id);

// Start-up and the message loop.
int InitApplication(int show_command);
int CreateMainWindow(int show_command);
int CreateChildControls(HWND window);
// Start-up with its failure box, then the accelerators: 0, or 1 when the program cannot start.
int StartApplication(int show_command);
// WinMain's steps after the instance is kept: start-up, then the loop; the exit code.
int RunApplication(int show_command);
// One message of the loop: the accelerators for the addressed window, else translate and dispatch.
void TranslateAndDispatch(MSG* message);
// GetMessageA until WM_QUIT; returns its wParam.
int RunMessageLoop();
// After the loop: a worker left running is told to stop when it parks, and waited for (bounded).
void FinishWorkerBeforeExit();
extern HACCEL accelerators;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void SetIdleState(int idle);

// Layout in dialog units.
int DluToPixelsX(int n);
int DluToPixelsY(int n);
int WindowWidthFromDlu(int n);
int WindowHeightFromDlu(int n);
// The conversion rule for given font metrics: floor(n * (ave_char_width + 1) / 4), floor(n * height / 8).
int DluToPixelsForWidth(int n, int ave_char_width);
int DluToPixelsForHeight(int n, int height);

const char* MenuHelpText(int command_id);

// Commands.
void StartProcessing();
void PreviewProcessing();
void RestoreBackups();
struct RunResults;

// Once a preview's run has ended: the box of what it counted.
void ShowPreviewCounts(const RunResults& results);
extern bool preview_running;  // the run going on is a preview
extern bool report_asked;     // the run going on writes the link report
// Once a run with the link report has ended: a box when it lists any link, offering to open it.
void ShowReportFound(const RunResults& results);
void BrowseWebRoot(HWND owner);
void BrowseStartingDir(HWND owner);
void ToggleMenuSetting(int command_id, int32_t* setting);
// A folder (or a file, taking its folder) dropped on a directory field goes into that field.
void OnDropFiles(HDROP drop);

// The worker's updates on their way into the window's queue: at most one status message and one
// progress message wait there at any time (job_updates.cpp).
void ForgetWaitingUpdates();
bool PostStatusUpdate(uintptr_t text);  // worker; false when the window could not be told
void PostProgressStep();                // worker
void ShowPostedStatus(uintptr_t text);  // window, on a posted WM_JOB_STATUS
void ShowWaitingProgress();             // window, on WM_SHOW_PROGRESS
void ResetProgressBar();                // window: back to 0, steps still waiting dropped

// A box for the worker, answered on the window thread, which owns the active window.
struct WorkerBox {
  const char* text;
  const char* caption;
  unsigned type;
  int answer;
};
int ShowBoxForWorker(const char* text, const char* caption, unsigned type);

// Keyboard.
void SubclassInputControls();
LRESULT CALLBACK EditFieldSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void MoveFocus(LPARAM backward);

#endif
