// window_fixture.cpp: start-up of the real main window in the test process, and its helpers.
#include "tests/ui/win32/window_fixture.h"

#include <windows.h>

#include <commctrl.h>

#include "job/job_control.h"
#include "job/job_state.h"
#include "settings/settings_store.h"
#include "settings/win32/registry_store.h"
#include "ui/main_window.h"

namespace {

// Together with the process id this gives each test its own registry key, also when several test
// processes run at once.
int scratch_counter = 0;

// The status hook of AtStatus.
WNDPROC original_proc = nullptr;
std::string status_prefix;
// One pending action for the whole process. It is emptied before it runs, so it fires once; a
// further AtStatus replaces it.
std::function<void()> status_action;

LRESULT CALLBACK StatusHookProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The window handles the message first, so the status line already shows the new text when it is
  // read below.
  LRESULT result = CallWindowProcA(original_proc, window, message, wparam, lparam);
  // InSendMessage is true only for a message sent from another thread, which limits the hook to
  // the worker's own status reports.
  if (message == WM_JOB_STATUS && status_action && InSendMessage()) {
    char text[128];
    GetWindowTextA(ControlHandle(kStatusLineId), text, sizeof text);
    if (std::string(text).compare(0, status_prefix.size(), status_prefix) == 0) {
      // The action is taken out before it is called. It may pump messages and so enter this
      // procedure again, and it may set a new action with AtStatus. A moved-from std::function has
      // no defined content, hence the explicit null.
      std::function<void()> action = std::move(status_action);
      status_action = nullptr;
      // Releases the worker from its SendMessage. Without this it would stay blocked while the
      // action runs, and an action that waits for the worker would never finish.
      ReplyMessage(result);
      action();
    }
  }
  return result;
}

}  // namespace

void MainWindowTest::SetUp() {
  scratch_path_ = "Software\\Zolvane Window Tests\\" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(++scratch_counter);
  // Removes what an earlier process with the same id may have left behind. When there is no such
  // key the call just fails.
  RegDeleteTreeA(HKEY_CURRENT_USER, scratch_path_.c_str());
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratch_path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &scratch_, nullptr),
            ERROR_SUCCESS);
  // From here on the settings code works below the scratch key, so the user's own settings stay
  // untouched.
  SetSettingsRoot(scratch_);
  // The store is global, and a test may leave options such as redirection switched on; each test
  // starts from the defaults.
  settings_store = SettingsStore();
  app_instance = GetModuleHandleA(nullptr);
  // Short enough that a fault cannot stall the suite, long enough for a free worker to park.
  job_waits.pause_ms = 5000;
  job_waits.question_ms = 2000;
  job_waits.finish_ms = 5000;
  HoldKeys(false, false);
}

void MainWindowTest::TearDown() {
  // An action that never fired may refer to locals of the test body, which are gone by now, so it
  // must not run while messages are pumped below.
  status_action = nullptr;
  // A test that failed half-way may leave its worker parked; stop it rather than wait it out.
  FinishWorkerBeforeExit();
  WaitForWorker();
  // The worker was waited for first because it sends messages to this window. A test may have
  // closed the window itself, hence the IsWindow check.
  if (main_window && IsWindow(main_window)) DestroyWindow(main_window);
  boxes_.reset();
  PumpPending();
  // A quit message left in the thread's queue would end the message loop of the next test.
  TakeQuit();
  // Works only once no window of the class exists. A class left registered would make the next
  // start-up fail, as registering a taken name does.
  UnregisterClassA(kMainClassName, app_instance);
  main_window = nullptr;
  HoldKeys(false, false);
  // The settings code must let go of the scratch key before its handle is closed.
  SetSettingsRoot(HKEY_CURRENT_USER);
  RegCloseKey(scratch_);
  RegDeleteTreeA(HKEY_CURRENT_USER, scratch_path_.c_str());
}

void MainWindowTest::SeedHistory(const char* key_path, const std::vector<std::string>& entries) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(scratch_, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Entry 0 becomes value "a" and stands first in MRUList: {"x", "y"} is stored as a=x, b=y and
  // MRUList=ab. The names are single letters, so at most 26 entries make sense.
  std::string order;
  for (size_t i = 0; i < entries.size(); ++i) {
    char name[2] = {static_cast<char>('a' + i), 0};
    order += name[0];
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(entries[i].c_str()),
                   static_cast<DWORD>(entries[i].size() + 1));
  }
  RegSetValueExA(key, "MRUList", 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                 static_cast<DWORD>(order.size() + 1));
  RegCloseKey(key);
}

void MainWindowTest::SeedValue(const char* name, DWORD value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(scratch_, kGeneralKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

int MainWindowTest::StartWindow() {
  int result = StartApplication(SW_SHOWNORMAL);
  // Needs the handle of the main window, so it can only be made after a successful start. After a
  // failed one boxes_ stays null.
  if (result == 0) boxes_.reset(new BoxAnswerer(main_window));
  return result;
}

HWND MainWindowTest::Control(int id) const { return GetDlgItem(main_window, id); }

HWND MainWindowTest::EditOf(int combo_id) const {
  // The text field of a combo box is a child window of class EDIT, and it is this child that takes
  // the focus and the keys.
  return FindWindowExA(Control(combo_id), nullptr, "EDIT", nullptr);
}

std::string MainWindowTest::TextOf(int id) const {
  char text[2048];
  int length = GetWindowTextA(Control(id), text, sizeof text);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

void MainWindowTest::SetInputs(const std::string& base_url, const std::string& filter,
                               const std::string& web_root, const std::string& starting_dir) {
  SetWindowTextA(Control(kBaseUrlComboId), base_url.c_str());
  SetWindowTextA(Control(kFilterComboId), filter.c_str());
  SetWindowTextA(Control(kWebRootComboId), web_root.c_str());
  SetWindowTextA(Control(kStartingDirComboId), starting_dir.c_str());
}

void MainWindowTest::Command(int id) { SendMessageA(main_window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

UINT MainWindowTest::MenuState(int command) const {
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  GetMenuItemInfoA(GetMenu(main_window), command, FALSE, &item);
  return item.fState;
}

std::string MainWindowTest::StatusBarText() const {
  char text[256] = "";
  SendMessageA(Control(kStatusBarId), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  return text;
}

void MainWindowTest::HoldKeys(bool shift, bool ctrl) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // 0x80 is the bit that marks a key as down. The general and the left-hand key are set together,
  // so code that asks for either sees the same state.
  keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(keys);
}

void MainWindowTest::KeyDown(HWND target, WPARAM key, bool shift, bool ctrl) {
  HoldKeys(shift, ctrl);
  // Posted, so that the key passes through the program's loop step with its accelerators. Shift
  // and Ctrl are released only after the pump, since they are read while the key is handled.
  PostMessageA(target, WM_KEYDOWN, key, 1);
  // The character that TranslateMessage would make of Tab and Enter follows the key.
  if (key == VK_TAB || key == VK_RETURN) PostMessageA(target, WM_CHAR, key == VK_TAB ? '\t' : '\r', 1);
  PumpPending(TranslateAndDispatch);
  HoldKeys(false, false);
}

bool MainWindowTest::Pump(const std::function<bool()>& done, DWORD bound_ms) {
  return PumpUntil(done, bound_ms, TranslateAndDispatch);
}

std::string MainWindowTest::StoredHistoryEntry(const char* key_path, char letter) const {
  char text[2048];
  DWORD size = sizeof text;
  char name[2] = {letter, 0};
  // Also "" when the value has another type than REG_SZ or does not fit the buffer.
  if (RegGetValueA(scratch_, key_path, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return "";
  return text;
}

DWORD MainWindowTest::StoredValue(const char* name) const {
  // Stays as the result when the value is missing, so a stored 0xFFFFFFFF cannot be told apart
  // from none.
  DWORD value = 0xFFFFFFFF;
  DWORD size = sizeof value;
  RegGetValueA(scratch_, kGeneralKeyPath, name, RRF_RT_ANY, nullptr, &value, &size);
  return value;
}

void MainWindowTest::AtStatus(const std::string& prefix, std::function<void()> action) {
  status_prefix = prefix;
  status_action = std::move(action);
  WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(main_window, GWLP_WNDPROC));
  // The window is hooked once; later calls only replace prefix and action. Hooking again would
  // make original_proc the hook itself, which would then call itself without end.
  if (current != StatusHookProc) {
    original_proc = current;
    SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusHookProc));
  }
}

bool MainWindowTest::WaitForIdle() {
  // The wait has to pump: the worker sends messages to this thread and would block if nobody took
  // them.
  return Pump([] { return job_running == 0; });
}

void MainWindowTest::WaitForWorker() {
  // This wait does not pump, so the worker must no longer depend on this thread to answer its
  // messages.
  if (worker_thread) PlatWaitThread(worker_thread, 20000);
}
