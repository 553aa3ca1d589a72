// dialog_fixture.cpp: opens a dialog through the main window and drives it from a thread timer
// that fires inside the dialog's modal loop; records what it would have started.
#include "tests/ui/win32/dialog_fixture.h"

#include <commctrl.h>

#include <cctype>

#include "job/activity_log.h"
#include "settings/win32/help.h"
#include "settings/win32/shell_launch.h"
#include "ui/main_window.h"

std::vector<StartedProcess> DialogTest::started;
std::vector<ShellOpen> DialogTest::opened;

namespace {

constexpr UINT kTickMs = 5;
constexpr DWORD kOpenBoundMs = 10000;   // for the dialog to appear
constexpr DWORD kCloseBoundMs = 5000;   // for it to go once body has run
// For a window to become ready to be pressed: the folder browser fills its tree of the whole shell
// namespace first, which takes seconds on a loaded machine.
constexpr DWORD kReadyBoundMs = 30000;

struct Drive {
  std::string caption;
  std::function<void(HWND)> body;
  HWND dialog = nullptr;
  bool ran = false;
  bool at_init = false;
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

// The body runs from a message posted when the dialog is made: posted messages come before
// timers, which a busy worker's stream of messages can hold back for as long as a run lasts.
constexpr UINT kRunBody = WM_APP + 77;
WNDPROC dialog_proc = nullptr;
HHOOK init_hook = nullptr;

LRESULT CALLBACK DrivenDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunBody && drive && !drive->ran && window == drive->dialog) {
    drive->ran = true;
    drive->since = GetTickCount();
    drive->body(window);
    return 0;
  }
  return CallWindowProcA(dialog_proc, window, message, wparam, lparam);
}

LRESULT CALLBACK AfterWindowProc(int code, WPARAM wparam, LPARAM lparam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && drive && !drive->dialog && call->message == WM_INITDIALOG &&
      GetWindow(call->hwnd, GW_OWNER) == main_window && DialogTest::Text(call->hwnd) == drive->caption) {
    drive->dialog = call->hwnd;
    if (drive->at_init) {
      drive->ran = true;
      drive->since = GetTickCount();
      drive->body(call->hwnd);
      return CallNextHookEx(init_hook, code, wparam, lparam);
    }
    dialog_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(call->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DrivenDialogProc)));
    PostMessageA(call->hwnd, kRunBody, 0, 0);
  }
  return CallNextHookEx(init_hook, code, wparam, lparam);
}

// The watchdog: nothing here may hold the test for ever.
void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!drive || drive->overstayed) return;
  if (!drive->ran) {
    // Some other dialog came up in its place: close whatever holds the window.
    HWND active = GetActiveWindow();
    if (GetTickCount() - drive->start > kOpenBoundMs && active && active != main_window) {
      drive->overstayed = true;
      PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  if (IsWindow(drive->dialog) && GetTickCount() - drive->since > kCloseBoundMs) {
    drive->overstayed = true;
    PostMessageA(drive->dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

struct Press {
  std::string caption;
  std::function<bool(HWND)> ready;
  int button = IDOK;
  UINT_PTR timer = 0;
  DWORD start = 0;
};
Press* press = nullptr;

HWND FindTopLevel(const std::string& caption) {
  HWND found = nullptr;
  for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) continue;
    if (DialogTest::Text(window) == caption) found = window;
  }
  return found;
}

void CALLBACK OnPressTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!press) return;
  HWND dialog = FindTopLevel(press->caption);
  if (!dialog) return;
  // Never ready within the bound: pressed all the same, and the test's own checks tell.
  bool overdue = GetTickCount() - press->start > kReadyBoundMs;
  if (!press->ready(dialog) && !overdue) return;
  EXPECT_FALSE(overdue) << press->caption << " never became ready: " << DialogTest::SelectedTreeItem(dialog);
  KillTimer(nullptr, press->timer);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(press->button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, press->button)));
  delete press;
  press = nullptr;
}

}  // namespace

void DialogTest::PressWhenReady(const std::string& caption, std::function<bool(HWND)> ready, int button) {
  boxes_->LeaveAlone(caption);
  if (press) KillTimer(nullptr, press->timer);
  delete press;
  press = new Press{caption, std::move(ready), button, 0, GetTickCount()};
  press->timer = SetTimer(nullptr, 0, kTickMs, OnPressTick);
}

std::string DialogTest::SelectedTreeItem(HWND dialog) {
  HWND tree = FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr);
  if (!tree) return std::string();
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return std::string();
  char text[MAX_PATH] = "";
  TVITEMA data = {};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return text;
}

std::string DialogTest::ChildText(HWND dialog, const char* class_name) {
  HWND child = FindWindowExA(dialog, nullptr, class_name, nullptr);
  return child ? Text(child) : std::string();
}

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
  if (press) KillTimer(nullptr, press->timer);
  delete press;
  press = nullptr;
  MainWindowTest::TearDown();
  create_process_call = CreateProcessA;
  shell_execute_call = ShellExecuteA;
  SetHelpFolder("");
  log_path.clear();
}

bool DialogTest::WithDialog(int command, const std::string& caption, const std::function<void(HWND)>& body,
                            bool at_init) {
  Drive state;
  state.at_init = at_init;
  state.caption = caption;
  state.body = body;
  boxes_->LeaveAlone(caption);
  drive = &state;
  state.start = GetTickCount();
  state.timer = SetTimer(nullptr, 0, kTickMs, OnTick);
  init_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterWindowProc, nullptr, GetCurrentThreadId());
  // The dialog never appearing must not hang the test either: the command then simply returns.
  Command(command);
  KillTimer(nullptr, state.timer);
  UnhookWindowsHookEx(init_hook);
  init_hook = nullptr;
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

void DialogTest::ExpectTidyLayout(HWND dialog, const std::string& shared_keys) {
  RECT client;
  GetClientRect(dialog, &client);
  HDC dc = GetDC(dialog);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  struct Placed {
    int id;
    RECT rect;
    bool group;
  };
  std::vector<Placed> placed;
  std::string mnemonics;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(child);
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= client.right && rect.bottom <= client.bottom) << id;
    LONG style = GetWindowLongA(child, GWL_STYLE);
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    std::string text = Text(child);
    bool is_button = _stricmp(name, "Button") == 0;
    bool is_static = _stricmp(name, "Static") == 0 && (style & SS_TYPEMASK) != SS_ICON;
    bool is_check = is_button && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
    if ((is_static || is_check) && !text.empty()) {
      // The room the text has: a check box gives part of its width to its box.
      int width = rect.right - rect.left - (is_check ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 0);
      RECT needed = {0, 0, width, 0};
      // A static, or a check box of several lines, wraps its words; any other check box keeps one line.
      const bool wraps = is_static || (is_check && (style & BS_MULTILINE));
      DrawTextA(dc, text.c_str(), -1, &needed, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
      EXPECT_LE(needed.right, width) << id << " " << text;
      EXPECT_LE(needed.bottom, rect.bottom - rect.top) << id << " " << text;
    }
    placed.push_back({id, rect, is_button && (style & BS_TYPEMASK) == BS_GROUPBOX});
    size_t amp = text.find('&');
    if (amp != std::string::npos && amp + 1 < text.size()) {
      char key = static_cast<char>(tolower(static_cast<unsigned char>(text[amp + 1])));
      if (shared_keys.find(key) == std::string::npos) {
        EXPECT_EQ(mnemonics.find(key), std::string::npos) << id << " " << text;
      }
      mnemonics += key;
    }
  }
  SelectObject(dc, old_font);
  ReleaseDC(dialog, dc);
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const Placed& a = placed[i];
      const Placed& b = placed[j];
      RECT overlap;
      if (!IntersectRect(&overlap, &a.rect, &b.rect)) continue;
      // A control within a group box belongs to it; one across its frame is a fault.
      if ((a.group && EqualRect(&overlap, &b.rect)) || (b.group && EqualRect(&overlap, &a.rect))) continue;
      ADD_FAILURE() << a.id << " and " << b.id << " overlap";
    }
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
