// dialog_fixture.cpp: opens a dialog through the main window and drives it from a thread timer
// that fires inside the dialog's modal loop; records what it would have started.
#include "tests/ui/win32/dialog_fixture.h"

#include "job/activity_log.h"
#include "settings/help.h"
#include "settings/shell_launch.h"
#include "ui/main_window.h"

std::vector<StartedProcess> DialogTest::started;
std::vector<ShellOpen> DialogTest::opened;

namespace {

constexpr UINT kTickMs = 5;
constexpr DWORD kOpenBoundMs = 10000;   // for the dialog to appear
constexpr DWORD kCloseBoundMs = 5000;   // for it to go once body has run

struct Drive {
  std::string caption;
  std::function<void(HWND)> body;
  HWND dialog = nullptr;
  bool ran = false;
  bool overstayed = false;
  DWORD start = 0;
  DWORD since = 0;
  UINT_PTR timer = 0;
};
Drive* drive = nullptr;

BOOL WINAPI RecordProcess(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                          BOOL inherit, DWORD flags, LPVOID, LPCSTR, LPSTARTUPINFOA startup,
                          LPPROCESS_INFORMATION process) {
  StartedProcess record;
  record.command_line = command_line ? command_line : "";
  record.had_application_name = application != nullptr;
  record.inherit_handles = inherit != FALSE;
  record.creation_flags = flags;
  record.startup_size = startup->cb;
  record.startup_flags = startup->dwFlags;
  record.show_window = startup->wShowWindow;
  DialogTest::started.push_back(record);
  *process = PROCESS_INFORMATION{};
  return TRUE;
}

HINSTANCE WINAPI RecordOpen(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  DialogTest::opened.push_back(ShellOpen{owner, verb ? verb : "", file ? file : ""});
  return reinterpret_cast<HINSTANCE>(42);  // above 32: started
}

HWND FindDialog(const std::string& caption) {
  struct Search {
    const std::string* caption;
    HWND found;
  } search = {&caption, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), [](HWND window, LPARAM data) -> BOOL {
    Search* search = reinterpret_cast<Search*>(data);
    char text[256];
    GetWindowTextA(window, text, sizeof text);
    if (IsWindowVisible(window) && *search->caption == text && GetWindow(window, GW_OWNER) == main_window) {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!drive) return;
  if (!drive->ran) {
    HWND dialog = FindDialog(drive->caption);
    if (!dialog) {
      // Some other dialog came up in its place: close whatever holds the window.
      HWND active = GetActiveWindow();
      if (GetTickCount() - drive->start > kOpenBoundMs && active && active != main_window && !drive->overstayed) {
        drive->overstayed = true;
        PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
      }
      return;
    }
    drive->dialog = dialog;
    drive->ran = true;
    drive->since = GetTickCount();
    drive->body(dialog);
    return;
  }
  // A dialog that body left open must not hold the test for ever.
  if (IsWindow(drive->dialog) && GetTickCount() - drive->since > kCloseBoundMs && !drive->overstayed) {
    drive->overstayed = true;
    PostMessageA(drive->dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

}  // namespace

void DialogTest::SetUp() {
  MainWindowTest::SetUp();
  started.clear();
  opened.clear();
  create_process_call = RecordProcess;
  shell_execute_call = RecordOpen;
}

int DialogTest::Start() {
  int result = StartWindow();
  // Start-up fixed the program's own log path; these tests keep theirs apart.
  log_path = log_home_.Join("zolvane.log");
  return result;
}

void DialogTest::TearDown() {
  CloseHelpPopup();
  MainWindowTest::TearDown();
  create_process_call = CreateProcessA;
  shell_execute_call = ShellExecuteA;
  SetHelpFolder("");
  log_path.clear();
}

bool DialogTest::WithDialog(int command, const std::string& caption, const std::function<void(HWND)>& body) {
  Drive state;
  state.caption = caption;
  state.body = body;
  boxes_->LeaveAlone(caption);
  drive = &state;
  state.start = GetTickCount();
  state.timer = SetTimer(nullptr, 0, kTickMs, OnTick);
  // The dialog never appearing must not hang the test either: the command then simply returns.
  Command(command);
  KillTimer(nullptr, state.timer);
  drive = nullptr;
  EXPECT_FALSE(state.overstayed) << caption << " was still open after its test had run";
  return state.ran;
}

void DialogTest::Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

bool DialogTest::Checked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string DialogTest::Text(HWND window) {
  char text[2048];
  int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

std::vector<std::string> DialogTest::ComboList(HWND combo) {
  std::vector<std::string> list;
  int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[1024] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    list.push_back(text);
  }
  return list;
}
