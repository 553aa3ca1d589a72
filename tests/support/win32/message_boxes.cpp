// message_boxes.cpp: the test process's box finder and answerer, driven by a thread timer.
#include "tests/support/win32/message_boxes.h"

#include <algorithm>
#include <deque>
#include <set>

namespace {

// Answers the test process's dialogs by polling: each new one is read into a SeenBox, recorded and
// answered once. OnTimer, Poll and PumpUntil all enumerate the top-level windows through
// VisitTopLevel, which reads the box's children and then types a key or posts a button click.
// Everything is shared through one process-wide state pointer, which the BoxAnswerer constructor
// fills and its destructor clears, so only one answerer may live at a time. The pump functions
// also work without one.
struct AnswererState {
  HWND main = nullptr;
  std::deque<int> script;
  std::deque<WORD> keys;
  std::function<int(const SeenBox&)> chooser;
  std::vector<SeenBox> seen;
  std::set<HWND> answered;
  std::set<std::string> left_alone;
  UINT_PTR timer = 0;
};
// Null while no BoxAnswerer lives; OnTimer and PumpUntil test it before looking for boxes.
AnswererState* state = nullptr;

constexpr UINT kPollMs = 5;

std::string TextOf(HWND window) {
  char text[4096];
  int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string ClassOf(HWND window) {
  char name[64];
  int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

// The system icons are shared, so LoadIcon gives the same handle each time and comparing handles
// is enough. An icon of the program's own counts as kNone.
BoxIcon IconOf(HICON icon) {
  if (!icon) return BoxIcon::kNone;
  if (icon == LoadIcon(nullptr, IDI_HAND)) return BoxIcon::kError;
  if (icon == LoadIcon(nullptr, IDI_QUESTION)) return BoxIcon::kQuestion;
  if (icon == LoadIcon(nullptr, IDI_ASTERISK)) return BoxIcon::kInformation;
  if (icon == LoadIcon(nullptr, IDI_EXCLAMATION)) return BoxIcon::kWarning;
  return BoxIcon::kNone;
}

// Gathers one child of a box into the SeenBox behind data. Hidden buttons are not offered to the
// user and are left out; several texts are joined without a separator.
BOOL CALLBACK ReadChild(HWND child, LPARAM data) {
  SeenBox* box = reinterpret_cast<SeenBox*>(data);
  std::string kind = ClassOf(child);
  if (_stricmp(kind.c_str(), "Button") == 0) {
    if (IsWindowVisible(child)) box->buttons.push_back(GetDlgCtrlID(child));
  } else if (_stricmp(kind.c_str(), "Static") == 0) {
    LONG style = GetWindowLongA(child, GWL_STYLE);
    // The static type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    if ((style & SS_TYPEMASK) == SS_ICON) {
      box->icon = IconOf(reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)));
    } else {
      std::string text = TextOf(child);
      if (!text.empty()) box->text += text;
    }
  }
  return TRUE;
}

// The chooser goes first, then the script, one answer to a box, then the default: with no script
// left, a box offering IDYES and IDNO gets IDYES.
int ChooseAnswer(const SeenBox& box) {
  if (state->chooser) return state->chooser(box);
  if (!state->script.empty()) {
    int answer = state->script.front();
    state->script.pop_front();
    return answer;
  }
  if (std::find(box.buttons.begin(), box.buttons.end(), IDOK) != box.buttons.end()) return IDOK;
  return box.buttons.empty() ? IDCANCEL : box.buttons.front();
}

// A key pressed and released through the system's input, not sent to a chosen window.
void TypeKey(WORD key) {
  INPUT strokes[2] = {};
  strokes[0].type = strokes[1].type = INPUT_KEYBOARD;
  strokes[0].ki.wVk = strokes[1].ki.wVk = key;
  strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, strokes, sizeof(INPUT));
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  // "#32770" is the window class of system dialogs, message boxes included. A box stays up until
  // its click is handled, so later polls meet it again and must pass it by.
  if (ClassOf(window) != "#32770" || state->answered.count(window)) return TRUE;
  SeenBox box;
  box.caption = TextOf(window);
  if (state->left_alone.count(box.caption)) return TRUE;
  box.owner = GetWindow(window, GW_OWNER);
  box.owned_by_main = state->main && box.owner == state->main;
  EnumChildWindows(window, ReadChild, reinterpret_cast<LPARAM>(&box));
  box.active = GetForegroundWindow() == window;
  // Marked before the answer is chosen: a chooser that pumps messages can let the timer run this
  // again for the same box.
  state->answered.insert(window);
  // Keys come before chooser and script, and pressed then stays 0.
  if (!state->keys.empty()) {
    box.key = state->keys.front();
    state->keys.pop_front();
    state->seen.push_back(box);
    TypeKey(box.key);
    return TRUE;
  }
  box.pressed = ChooseAnswer(box);
  state->seen.push_back(box);
  HWND button = GetDlgItem(window, box.pressed);
  // Posted, not sent, so the dialog handles the click in its own message loop, after this
  // enumeration has gone on.
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(box.pressed, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (state) EnumWindows(VisitTopLevel, 0);
}

}  // namespace

BoxAnswerer::BoxAnswerer(HWND main) {
  state = new AnswererState;
  state->main = main;
  state->timer = SetTimer(nullptr, 0, kPollMs, OnTimer);
}

BoxAnswerer::~BoxAnswerer() {
  // KillTimer leaves timer messages that are already queued, so OnTimer can still run afterwards
  // and must find state null.
  KillTimer(nullptr, state->timer);
  delete state;
  state = nullptr;
}

void BoxAnswerer::Script(std::vector<int> answers) {
  state->script.assign(answers.begin(), answers.end());
}

void BoxAnswerer::TypeKeys(std::vector<WORD> keys) { state->keys.assign(keys.begin(), keys.end()); }

void BoxAnswerer::AnswerWith(std::function<int(const SeenBox&)> chooser) {
  state->chooser = std::move(chooser);
}

const std::vector<SeenBox>& BoxAnswerer::seen() const { return state->seen; }

// Keeps the answered windows and the captions left alone, so a box still on screen is not answered
// a second time.
void BoxAnswerer::Clear() {
  state->seen.clear();
  state->script.clear();
  state->keys.clear();
  state->chooser = nullptr;
}

void BoxAnswerer::LeaveAlone(const std::string& caption) { state->left_alone.insert(caption); }

void BoxAnswerer::Poll() { EnumWindows(VisitTopLevel, 0); }

namespace {
void Dispatch(const std::function<void(MSG*)>& dispatch, MSG* message) {
  if (dispatch) {
    dispatch(message);
  } else {
    TranslateMessage(message);
    DispatchMessageA(message);
  }
}
}  // namespace

void PumpPending(const std::function<void(MSG*)>& dispatch) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Put back for the caller; the return is needed, as the loop would otherwise take the same
    // WM_QUIT again.
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(dispatch, &message);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD bound_ms, const std::function<void(MSG*)>& dispatch) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > bound_ms) return false;
    // Waits at most 10 ms, so that a condition another thread fulfils without a message is noticed
    // too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        // Leaves only the inner loop: done() and the bound still decide when the wait ends.
        break;
      }
      Dispatch(dispatch, &message);
      if (done()) return true;
    }
    if (state) EnumWindows(VisitTopLevel, 0);
  }
}

int TakeQuit() {
  MSG message;
  if (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return static_cast<int>(message.wParam);
  return -1;
}
