// about_help_test.cpp: the About box, Help Topics, the context help of the option dialogs, the
// Help button of the invalid-combination box, and the help engine's quit.
#include <string>

#include "job/activity_log.h"
#include "job/job_state.h"
#include "settings/help_topics.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/help.h"
#include "tests/ui/win32/dialog_fixture.h"
#include "ui/main_window.h"

namespace {

// The source tree's help folder as Wine names it.
std::string SourceHelpFolder() {
  std::string path = std::string("Z:") + ZOLVANE_SOURCE_DIR + "/help";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

const char* TopicText(uint32_t control, uint32_t dialog) {
  return FindHelpTopic(HelpContextId(control, dialog))->text;
}

// The pop-up is beside the control: just below it, or above it at the screen's end.
void ExpectBeside(HWND popup, HWND control) {
  RECT note, owner;
  GetWindowRect(popup, &note);
  GetWindowRect(control, &owner);
  EXPECT_TRUE(note.top >= owner.bottom || note.bottom <= owner.top);
  EXPECT_LE(abs(note.top - owner.bottom), 8);
  EXPECT_LT(note.left, owner.right);
  EXPECT_GT(note.right, owner.left);
}

// Chooses the first item of the next popup menu, or leaves it by Esc, once it is up.
struct MenuChoice {
  static bool choose;
  static bool seen;
  static UINT_PTR timer;
  static void Arm(bool choose_item) {
    choose = choose_item;
    seen = false;
    timer = SetTimer(nullptr, 0, 5, OnTimer);
  }
  // A timer procedure of its own, not a lambda: a 32-bit TIMERPROC is stdcall.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, timer);
    seen = true;
    if (choose) {
      PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    } else {
      PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    }
  }
};
bool MenuChoice::choose = false;
bool MenuChoice::seen = false;
UINT_PTR MenuChoice::timer = 0;

}  // namespace

TEST_F(DialogTest, AboutBoxShowsTheProgramAndTheLogsHomeAndEscClosesIt) {
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(WithDialog(kCmdAbout, "About...", [&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kAboutOkId));
    EXPECT_NE(SendMessageA(GetDlgItem(dialog, kAboutIconId), STM_GETICON, 0, 0), 0);
    std::string title = ItemText(dialog, kAboutTitleId);
    EXPECT_EQ(title.substr(0, title.find('\n')), "The Zolvane - version 0.99");
    EXPECT_NE(title.find('\n'), std::string::npos);
    EXPECT_FALSE(ItemText(dialog, kAboutTextId).empty());
    EXPECT_EQ(ItemText(dialog, kAboutLogHomeId), "Log file: " + log_path);
    // Esc, through the dialog's own keyboard handling.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  }));
  EXPECT_TRUE(boxes_->seen().empty());
  // The About box and Help Topics stay available during a run.
  SetIdleState(0);
  EXPECT_FALSE(MenuState(kCmdAbout) & MFS_GRAYED);
  EXPECT_FALSE(MenuState(kCmdHelpTopics) & MFS_GRAYED);
  EXPECT_FALSE(MenuState(kCmdResultsRedirection) & MFS_GRAYED);
  SetIdleState(1);
}

TEST_F(DialogTest, HelpTopicsOpensTheIndexBesideTheProgramOrSaysWhyNot) {
  ASSERT_EQ(Start(), 0);
  // By default the pages are looked for in "help" beside the program.
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string folder = program;
  folder = folder.substr(0, folder.find_last_of('\\')) + "\\help";
  EXPECT_EQ(HelpFolder(), folder);

  SetHelpFolder(SourceHelpFolder());
  Command(kCmdHelpTopics);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].verb, "open");
  EXPECT_EQ(opened[0].file, SourceHelpFolder() + "\\index.html");
  EXPECT_EQ(opened[0].owner, main_window);
  EXPECT_TRUE(boxes_->seen().empty());

  // No pages there: a box that names the missing page, and nothing is started.
  TempDir empty;
  SetHelpFolder(empty.path);
  opened.clear();
  Command(kCmdHelpTopics);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_EQ(boxes_->seen()[0].caption, "Help not available");
  EXPECT_NE(boxes_->seen()[0].text.find(empty.path + "\\index.html"), std::string::npos) << boxes_->seen()[0].text;
  EXPECT_TRUE(boxes_->seen()[0].owned_by_main);
}

TEST_F(DialogTest, F1ShowsTheFocusedControlsTopicBesideItAndEscClosesIt) {
  ASSERT_EQ(Start(), 0);
  settings_store.corrupt_files_action = 1;
  WithDialog(kCmdAdvancedPreferences, "Advanced Preferences...", [&](HWND dialog) {
    HWND radio = GetDlgItem(dialog, kSkipRadioId);
    ASSERT_EQ(GetFocus(), radio);
    // What F1 and the caption's "?" deliver: the help request for the control.
    HELPINFO info = {};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = kSkipRadioId;
    info.hItemHandle = radio;
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    HWND popup = HelpPopupWindow();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(Text(popup), TopicText(kSkipRadioId, 400));
    ExpectBeside(popup, radio);
    // The main window, which the request passes on to, opens no page for it.
    EXPECT_TRUE(opened.empty());
    SendMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    PumpPending();
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(HelpPopupWindow(), nullptr);

    // A control the table gives no topic, and one it does not name at all.
    info.iCtrlId = kErrorHandlingGroupId;
    info.hItemHandle = GetDlgItem(dialog, kErrorHandlingGroupId);
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(HelpPopupWindow());
    EXPECT_EQ(Text(HelpPopupWindow()), "No Help topic is associated with this item.");
    info.iCtrlId = IDCANCEL;
    info.hItemHandle = GetDlgItem(dialog, IDCANCEL);
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(HelpPopupWindow());
    EXPECT_EQ(Text(HelpPopupWindow()), "Closes this dialog box without saving any changes you have made.");
    // A click closes it too.
    SendMessageA(HelpPopupWindow(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PumpPending();
    EXPECT_EQ(HelpPopupWindow(), nullptr);
    Click(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, RightClickOffersWhatsThisAndThenTheTopic) {
  ASSERT_EQ(Start(), 0);
  WithDialog(kCmdResultsRedirection, "Configure Results Redirection", [&](HWND dialog) {
    // Replace is chosen: the combo box is disabled, so its right click reaches the dialog itself.
    HWND combo = GetDlgItem(dialog, kRedirDirComboId);
    ASSERT_FALSE(IsWindowEnabled(combo));
    RECT rect;
    GetWindowRect(combo, &rect);
    SetCursorPos(rect.left + 4, rect.top + 4);

    MenuChoice::Arm(false);
    SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(rect.left + 4, rect.top + 4));
    EXPECT_TRUE(MenuChoice::seen);
    EXPECT_EQ(HelpPopupWindow(), nullptr);  // left without a choice

    MenuChoice::Arm(true);
    SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(rect.left + 4, rect.top + 4));
    EXPECT_TRUE(MenuChoice::seen);
    ASSERT_TRUE(HelpPopupWindow());
    EXPECT_EQ(Text(HelpPopupWindow()), TopicText(kRedirDirComboId, 500));
    ExpectBeside(HelpPopupWindow(), combo);

    // On an enabled control the request names the control.
    HWND browse_radio = GetDlgItem(dialog, kMoveRadioId);
    MenuChoice::Arm(true);
    SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(browse_radio), -1);
    ASSERT_TRUE(HelpPopupWindow());
    EXPECT_EQ(Text(HelpPopupWindow()), TopicText(kMoveRadioId, 500));
    Click(dialog, IDCANCEL);
  });
  // The pop-up went with its dialog.
  EXPECT_EQ(HelpPopupWindow() && IsWindow(HelpPopupWindow()), false);
}

TEST_F(DialogTest, HelpQuitClosesThePopupAndOnlyOurHelpFileIsServed) {
  ASSERT_EQ(Start(), 0);
  HWND box = Control(kBaseUrlComboId);
  ASSERT_TRUE(ShowHelp(box, "zolvane.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(HELP_IDS)));
  ASSERT_TRUE(HelpPopupWindow());
  EXPECT_FALSE(ShowHelp(main_window, "other.hlp", HELP_QUIT, 0));
  EXPECT_TRUE(HelpPopupWindow());
  EXPECT_TRUE(ShowHelp(main_window, "ZOLVANE.HLP", HELP_QUIT, 0));
  EXPECT_EQ(HelpPopupWindow(), nullptr);
}

TEST_F(DialogTest, TheInvalidCombinationBoxsHelpButtonOpensThePageOnTheTwoDirectories) {
  TempDir site;
  CreateDirectoryA(site.Join("Homepage").c_str(), nullptr);
  CreateDirectoryA(site.Join("Homepage2").c_str(), nullptr);
  ASSERT_EQ(Start(), 0);
  SetHelpFolder(SourceHelpFolder());
  SetInputs("www.site.test", "*", site.Join("Homepage"), site.Join("Homepage2"));
  // Help first, as the request that the box's Help button sends its owner; the box stays open,
  // and OK follows once the page has been opened.
  PressWhenReady("Invalid combination of Web Root Directory and Starting Directory", [](HWND box) {
    if (opened.empty()) {
      HELPINFO info = {};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = IDHELP;
      info.hItemHandle = GetDlgItem(box, IDHELP);
      SendMessageA(GetWindow(box, GW_OWNER), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return false;
    }
    return true;
  }, IDOK);
  Command(kStartButtonId);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, SourceHelpFolder() + "\\directories.html");
  EXPECT_EQ(job_running, 0);
}

// F1 in the main window opens the page of the control with the focus (a combo box's edit field
// counts as its box); the request goes up from the focused control as the system sends it.
TEST_F(DialogTest, F1InTheMainWindowOpensTheFocusedControlsPage) {
  ASSERT_EQ(Start(), 0);
  SetHelpFolder(SourceHelpFolder());
  const struct { HWND focus; const char* page; } kCases[] = {
      {EditOf(kBaseUrlComboId), "main-window.html"},
      {EditOf(kWebRootComboId), "directories.html"},
      {Control(kBrowseStartingDirId), "main-window.html"},
      {Control(kIncludeSubdirsId), "main-window.html"},
      {Control(kStartButtonId), "main-window.html"},
  };
  for (const auto& c : kCases) {
    opened.clear();
    SetFocus(c.focus);
    HELPINFO info = {};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(c.focus);
    info.hItemHandle = GetFocus();
    SendMessageA(GetFocus(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_EQ(opened.size(), 1u) << c.page;
    EXPECT_EQ(opened[0].file, SourceHelpFolder() + "\\" + c.page);
    EXPECT_EQ(opened[0].owner, main_window);
  }
  EXPECT_TRUE(boxes_->seen().empty());
}
