// dialog_fixture.h: the main window's dialogs opened through their menu commands and driven from
// inside their modal loops, with the programs they would start recorded instead.
#ifndef ZOLVANE_TESTS_UI_WIN32_DIALOG_FIXTURE_H
#define ZOLVANE_TESTS_UI_WIN32_DIALOG_FIXTURE_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"

// What the dialogs asked the system to start.
struct StartedProcess {
  std::string command_line;
  bool had_application_name = false;
  bool inherit_handles = true;
  DWORD creation_flags = 0;
  DWORD startup_size = 0;
  DWORD startup_flags = 0;
  WORD show_window = 0;
};
struct ShellOpen {
  HWND owner = nullptr;
  std::string verb;
  std::string file;
};

class DialogTest : public MainWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // StartWindow, then the log path of these tests in place of the program's.
  int Start();

  // Sends the menu command and runs body on the dialog with this caption once it is up, inside
  // its modal loop; body closes it (a dialog still open a while later fails the test and is
  // cancelled). False when no such dialog opened. at_init runs body as soon as the dialog has
  // answered WM_INITDIALOG, before it is shown: no queued message can hold it back then.
  bool WithDialog(int command, const std::string& caption, const std::function<void(HWND)>& body,
                  bool at_init = false);

 public:
  static void Click(HWND dialog, int id);  // a mouse click on a button: BM_CLICK
  static bool Checked(HWND dialog, int id);
  static std::string Text(HWND window);
  static std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
  static std::vector<std::string> ComboList(HWND combo);
  // The layout a user can read: every control inside the dialog, every text of a static or a check
  // box within its control, no two controls overlapping (a group box may hold controls wholly
  // inside it), and no two controls answering the same Alt key unless shared_keys names it.
  static void ExpectTidyLayout(HWND dialog, const std::string& shared_keys = "");
  // The next dialog with this caption is pressed with button once ready(dialog) holds; the box
  // answerer leaves it alone. For dialogs that fill themselves in after they are shown.
  void PressWhenReady(const std::string& caption, std::function<bool(HWND)> ready, int button);
  // The text of a dialog's first child of a class ("" when none).
  static std::string ChildText(HWND dialog, const char* class_name);
  // The text of the selected item of a dialog's tree view ("" when none).
  static std::string SelectedTreeItem(HWND dialog);

  static std::vector<StartedProcess> started;
  static std::vector<ShellOpen> opened;

 protected:
  TempDir log_home_;  // the log of these tests lives here
};

#endif
