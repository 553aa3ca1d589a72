// drop_and_place_test.cpp: folders dropped on the directory fields, and the window's place kept
// from one start to the next.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "job/job_state.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/registry_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/dialog_fixture.h"
#include "ui/main_window.h"

namespace {

// What the shell hands a window when one item is dropped at a client point: a DROPFILES block
// followed by the name and the empty name that ends the list.
HDROP MakeDrop(const std::string& path, POINT at) {
  const SIZE_T size = sizeof(DROPFILES) + path.size() + 2;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->pt = at;
  files->fNC = FALSE;
  files->fWide = FALSE;
  memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// The centre of a control in its parent's client area.
POINT CentreOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ScreenToClient(GetParent(control), &centre);
  return centre;
}

void Drop(HWND window, const std::string& path, HWND onto) {
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(path, CentreOf(onto))), 0);
}

}  // namespace

TEST_F(DialogTest, AFolderDroppedOnADirectoryFieldIsTakenAndAFileGivesItsFolder) {
  ASSERT_EQ(Start(), 0);
  TempDir site;
  site.Write("docs/index.html", "x");
  SetInputs("www.site.test", "*.html", "C:\\before", "C:\\before");
  EXPECT_TRUE(GetWindowLongA(main_window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  const struct {
    std::string dropped;
    int onto;
    int field;
    std::string taken;  // empty: the field keeps its text
  } kCases[] = {
      {site.path, kWebRootComboId, kWebRootComboId, site.path},
      {site.Join("docs\\index.html"), kStartingDirComboId, kStartingDirComboId, site.Join("docs")},
      {site.Join("docs"), kBrowseStartingDirId, kStartingDirComboId, site.Join("docs")},
      {site.Join("docs"), kWebRootLabelId, kWebRootComboId, site.Join("docs")},
      {site.path, kBaseUrlComboId, kBaseUrlComboId, ""},
      {site.path, kStatusLineId, kWebRootComboId, ""},
  };
  for (const auto& c : kCases) {
    SetInputs("www.site.test", "*.html", "C:\\before", "C:\\before");
    const std::string before = TextOf(c.field);
    Drop(main_window, c.dropped, Control(c.onto));
    EXPECT_EQ(TextOf(c.field), c.taken.empty() ? before : c.taken) << c.dropped << " onto " << c.onto;
    if (!c.taken.empty()) {
      // On top of the field's list, as Browse puts its folder.
      EXPECT_EQ(SendMessageA(Control(c.field), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(c.taken.c_str())),
                0);
    }
  }
  // During a run the fields belong to the run.
  SetIdleState(0);
  job_running = 1;
  SetInputs("www.site.test", "*.html", "C:\\before", "C:\\before");
  Drop(main_window, site.path, Control(kWebRootComboId));
  EXPECT_EQ(TextOf(kWebRootComboId), "C:\\before");
  job_running = 0;
  SetIdleState(1);
  EXPECT_TRUE(boxes_->seen().empty());
}

TEST_F(DialogTest, AFolderDroppedOnTheRedirectionFieldIsTakenWhileItIsEnabled) {
  ASSERT_EQ(Start(), 0);
  TempDir tree;
  tree.Write("out/a.html", "x");
  for (const int redirect : {1, 0}) {
    settings_store.results_redirection = redirect;
    std::string shown;
    EXPECT_TRUE(WithDialog(kCmdResultsRedirection, "Configure Results Redirection", [&](HWND dialog) {
      EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
      Drop(dialog, tree.Join("out\\a.html"), GetDlgItem(dialog, kRedirDirComboId));
      shown = ItemText(dialog, kRedirDirComboId);
      Click(dialog, IDCANCEL);
    }));
    if (redirect) EXPECT_EQ(shown, tree.Join("out"));
    else EXPECT_NE(shown, tree.Join("out"));
  }
}

// The window opens where it was closed, at its own size; a place on no monitor present is not used.
class WindowPlaceTest : public MainWindowTest {
 protected:
  // A second start in the same process, as the next start of the program: the class registered
  // afresh, and the box answerer (one per process) replaced.
  void Restart() {
    UnregisterClassA(kMainClassName, app_instance);
    boxes_.reset();
    ASSERT_EQ(StartWindow(), 0);
  }
};

TEST_F(WindowPlaceTest, TheWindowOpensWhereItWasClosed) {
  ASSERT_EQ(StartWindow(), 0);
  RECT first;
  GetWindowRect(main_window, &first);
  SetWindowPos(main_window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Command(kCmdExit);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(StoredValue("Window left"), 123u);
  EXPECT_EQ(StoredValue("Window top"), 77u);

  Restart();
  RECT again;
  GetWindowRect(main_window, &again);
  EXPECT_EQ(again.left, 123);
  EXPECT_EQ(again.top, 77);
  EXPECT_EQ(again.right - again.left, first.right - first.left);
  EXPECT_EQ(again.bottom - again.top, first.bottom - first.top);

  // A monitor that is gone: far off every screen.
  Command(kCmdExit);
  EXPECT_EQ(RunMessageLoop(), 0);
  HKEY general;
  ASSERT_EQ(RegCreateKeyExA(scratch_, kGeneralKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &general, nullptr),
            ERROR_SUCCESS);
  const DWORD far_away = static_cast<DWORD>(-20000);
  RegSetValueExA(general, "Window left", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&far_away), sizeof far_away);
  RegCloseKey(general);
  Restart();
  GetWindowRect(main_window, &again);
  EXPECT_NE(MonitorFromRect(&again, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_NE(again.left, -20000);
}
