// message_boxes.h: finds the message boxes and dialogs of the test process, records them and
// presses a button chosen by the test. Every window test answers its boxes through this.
#ifndef ZOLVANE_TESTS_SUPPORT_WIN32_MESSAGE_BOXES_H
#define ZOLVANE_TESTS_SUPPORT_WIN32_MESSAGE_BOXES_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

enum class BoxIcon { kNone, kError, kQuestion, kInformation, kWarning };

struct SeenBox {
  std::string caption;
  std::string text;
  std::vector<int> buttons;  // the button ids the box offers (IDOK, IDYES, IDHELP, ...)
  BoxIcon icon = BoxIcon::kNone;
  HWND owner = nullptr;
  bool owned_by_main = false;  // its owner is the window given to BoxAnswerer
  int pressed = 0;             // the button pressed (0 when answered by a key)
  WORD key = 0;                // the key typed at it instead (VK_RETURN, VK_ESCAPE), or 0
  bool active = false;         // it was the active, foreground window when it was found
};

// While it lives, a timer on the creating thread watches for boxes; each box found is recorded
// and answered with the next scripted button (IDOK, or the first button offered, when the script
// has run out). The timer fires whenever the thread pumps messages, also inside a modal loop.
struct BoxAnswerer {
  explicit BoxAnswerer(HWND main = nullptr);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  void Script(std::vector<int> answers);
  // Answers the next boxes by typing these keys, one to a box, as the keyboard does: the key goes
  // to whichever window is active, so a box that is not active stays up.
  void TypeKeys(std::vector<WORD> keys);
  // Answers each box by what it shows, before any script.
  void AnswerWith(std::function<int(const SeenBox&)> chooser);
  const std::vector<SeenBox>& seen() const;
  void Clear();
  // Dialogs with this caption are the test's own to drive: never recorded or answered.
  void LeaveAlone(const std::string& caption);
  // An extra look at the boxes on screen, for tests that wait in their own loops.
  void Poll();
};

// Pumps the thread's messages through dispatch (by default TranslateMessage and DispatchMessageA)
// until done() holds or the bound passes; false when it passed. WM_QUIT is kept for the caller.
bool PumpUntil(const std::function<bool()>& done, DWORD bound_ms = 20000,
               const std::function<void(MSG*)>& dispatch = nullptr);
// Pumps whatever is queued now (WM_QUIT excepted).
void PumpPending(const std::function<void(MSG*)>& dispatch = nullptr);
// Takes a WM_QUIT off the queue: its exit code, or -1 when none is there.
int TakeQuit();

#endif
