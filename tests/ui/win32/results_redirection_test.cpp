// results_redirection_test.cpp: dialog 500 opened from the menu: opening, the mode's controls, the
// checks of OK, the history update, Browse, and OK pressed again and again while a job runs.
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "job/job_state.h"
#include "settings/settings_store.h"
#include "settings/start_checks.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/registry_store.h"
#include "tests/ui/win32/dialog_fixture.h"
#include "ui/main_window.h"

namespace {

const char kCaption[] = "Configure Results Redirection";
const std::vector<std::string> kFirstStartList = {"C:\\Web\\Out", "E:\\Internet\\Uploads\\Newsite"};

std::string CurrentDirectory() {
  char text[1024];
  GetCurrentDirectoryA(sizeof text, text);
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> StoredList() {
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  return settings_store.redir_dir_history.entries;
}

}  // namespace

using ResultsRedirectionTest = DialogTest;

TEST_F(ResultsRedirectionTest, OpeningShowsTheModeAndTheHistory) {
  // First start, replacing: the directory's controls are off, the list is there all the same.
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(settings_store.results_redirection, 0);
  WithDialog(kCmdResultsRedirection, kCaption, [](HWND dialog) {
    EXPECT_TRUE(Checked(dialog, kReplaceRadioId));
    EXPECT_FALSE(Checked(dialog, kMoveRadioId));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kReplaceRadioId));
    for (int id : {kRedirDirComboId, kMoveToLabelId, kBrowseRedirDirId, kCopyOtherFilesBoxId})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    EXPECT_EQ(ComboList(GetDlgItem(dialog, kRedirDirComboId)), kFirstStartList);
    EXPECT_EQ(ItemText(dialog, kRedirDirComboId), "C:\\Web\\Out");
    // The radio buttons switch the directory's controls.
    Click(dialog, kMoveRadioId);
    for (int id : {kRedirDirComboId, kMoveToLabelId, kBrowseRedirDirId, kCopyOtherFilesBoxId})
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    Click(dialog, kReplaceRadioId);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kBrowseRedirDirId)));
    Click(dialog, IDCANCEL);
  });

  // Redirecting: the move button is checked and focused, the controls are on.
  settings_store.results_redirection = 1;
  WithDialog(kCmdResultsRedirection, kCaption, [](HWND dialog) {
    EXPECT_TRUE(Checked(dialog, kMoveRadioId));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kMoveRadioId));
    for (int id : {kRedirDirComboId, kMoveToLabelId, kBrowseRedirDirId, kCopyOtherFilesBoxId})
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    Click(dialog, IDCANCEL);
  });
}

TEST_F(ResultsRedirectionTest, OkRefusesAnEmptyAMissingOrAnOverlongDirectoryAndChangesNothing) {
  ASSERT_EQ(Start(), 0);
  TempDir scratch;
  const std::string missing = scratch.Join("missing");
  const struct {
    std::string typed;
    const char* caption;
    const char* text;
  } kCases[] = {
      {"", "Redirection Directory", "You must have at least one character typed for the redirection directory."},
      // A blank first character counts as empty, whatever follows.
      {" " + scratch.path, "Redirection Directory",
       "You must have at least one character typed for the redirection directory."},
      {missing, "Invalid redirection directory",
       "The redirection directory does not exist. Please specify an existing directory."},
      // Cut to 259 characters it would name another directory.
      {scratch.path + std::string(300, '\\'), "Redirection directory too long",
       "The redirection directory is too long. Please choose a shorter path."},
  };
  const std::string directory_before = CurrentDirectory();
  WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
    Click(dialog, kMoveRadioId);
    HWND combo = GetDlgItem(dialog, kRedirDirComboId);
    for (const auto& c : kCases) {
      boxes_->Clear();
      SetWindowTextA(combo, c.typed.c_str());
      Click(dialog, IDOK);
      ASSERT_EQ(boxes_->seen().size(), 1u) << c.typed;
      EXPECT_EQ(boxes_->seen()[0].caption, c.caption) << c.typed;
      EXPECT_EQ(boxes_->seen()[0].text, c.text) << c.typed;
      EXPECT_EQ(boxes_->seen()[0].icon, BoxIcon::kError);
      EXPECT_EQ(boxes_->seen()[0].owner, dialog);
      // Open, as the user left it.
      EXPECT_TRUE(IsWindowVisible(dialog));
      EXPECT_EQ(ItemText(dialog, kRedirDirComboId), c.typed);
      EXPECT_EQ(ComboList(combo), kFirstStartList) << c.typed;
      EXPECT_EQ(CurrentDirectory(), directory_before) << c.typed;
    }
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(StoredList(), kFirstStartList);
  EXPECT_EQ(settings_store.results_redirection, 0);
}

TEST_F(ResultsRedirectionTest, OkPutsTheTypedDirectoryOnTopAsTypedReplacingItsOtherCase) {
  TempDir out;
  SeedHistory(kRedirDirHistoryPath, {"C:\\Web\\Out", Upper(out.path)});
  ASSERT_EQ(Start(), 0);
  const std::string directory_before = CurrentDirectory();
  std::vector<std::string> combo_list;
  WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
    Click(dialog, kMoveRadioId);
    SetWindowTextA(GetDlgItem(dialog, kRedirDirComboId), out.path.c_str());
    // Read back just before OK closes the dialog, through a subclass-free look at the list.
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(boxes_->seen().empty());
  EXPECT_EQ(StoredList(), (std::vector<std::string>{out.path, "C:\\Web\\Out"}));
  EXPECT_EQ(settings_store.results_redirection, 1);
  EXPECT_EQ(CurrentDirectory(), directory_before);
  // Reopened, the combo box shows the list just stored.
  WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
    EXPECT_EQ(ComboList(GetDlgItem(dialog, kRedirDirComboId)), StoredList());
    EXPECT_EQ(ItemText(dialog, kRedirDirComboId), out.path);
    Click(dialog, IDCANCEL);
  });
}

TEST_F(ResultsRedirectionTest, OkKeepsARelativeNameAsItsFullPath) {
  // The walk changes the current directory: a relative name would name another place for each page.
  TempDir parent;
  CreateDirectoryA(parent.Join("out").c_str(), nullptr);
  ASSERT_EQ(Start(), 0);
  const std::string directory_before = CurrentDirectory();
  SetCurrentDirectoryA(parent.path.c_str());
  WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
    Click(dialog, kMoveRadioId);
    SetWindowTextA(GetDlgItem(dialog, kRedirDirComboId), "out");
    Click(dialog, IDOK);
  });
  SetCurrentDirectoryA(directory_before.c_str());
  EXPECT_TRUE(boxes_->seen().empty());
  ASSERT_FALSE(StoredList().empty());
  EXPECT_EQ(StoredList().front(), parent.Join("out"));
}

TEST_F(ResultsRedirectionTest, OkWithReplaceIgnoresTheDirectory) {
  SeedValue("Results redirection", 1);
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(settings_store.results_redirection, 1);
  WithDialog(kCmdResultsRedirection, kCaption, [](HWND dialog) {
    Click(dialog, kReplaceRadioId);
    SetWindowTextA(GetDlgItem(dialog, kRedirDirComboId), "");
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(boxes_->seen().empty());
  EXPECT_EQ(settings_store.results_redirection, 0);
  EXPECT_EQ(StoredList(), kFirstStartList);
}

// The other files' copy: off at first start, taken by OK and not by Cancel, and stored in the
// registry's General key like the redirection itself.
TEST_F(ResultsRedirectionTest, TheOtherFilesBoxIsOffAtFirstAndOkStoresIt) {
  TempDir out;
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(settings_store.copy_other_files, 0);
  WithDialog(kCmdResultsRedirection, kCaption, [](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, kCopyOtherFilesBoxId),
              "Copy the site's other files too (pictures, style sheets, scripts), so that the tree works on its own");
    EXPECT_FALSE(Checked(dialog, kCopyOtherFilesBoxId));
    ExpectTidyLayout(dialog);
    Click(dialog, kMoveRadioId);
    Click(dialog, kCopyOtherFilesBoxId);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(settings_store.copy_other_files, 0);
  WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
    Click(dialog, kMoveRadioId);
    SetWindowTextA(GetDlgItem(dialog, kRedirDirComboId), out.path.c_str());
    Click(dialog, kCopyOtherFilesBoxId);
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(boxes_->seen().empty());
  EXPECT_EQ(settings_store.copy_other_files, 1);
  WithDialog(kCmdResultsRedirection, kCaption, [](HWND dialog) {
    EXPECT_TRUE(Checked(dialog, kCopyOtherFilesBoxId));
    Click(dialog, IDCANCEL);
  });
  Command(kCmdExit);
  EXPECT_EQ(RunMessageLoop(), 0);
  DWORD value = 0;
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueA(scratch_, "Software\\Ombrix\\The Zolvane\\General", "Copy other files", RRF_RT_ANY, nullptr,
                         &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
}

TEST_F(ResultsRedirectionTest, BrowseFillsOnlyTheComboBoxAndCancelDropsIt) {
  TempDir chosen;
  ASSERT_EQ(Start(), 0);
  settings_store.results_redirection = 1;
  WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
    HWND combo = GetDlgItem(dialog, kRedirDirComboId);
    // A cancelled browser changes nothing.
    boxes_->Script({IDCANCEL});
    Click(dialog, kBrowseRedirDirId);
    ASSERT_EQ(boxes_->seen().size(), 1u);
    EXPECT_EQ(boxes_->seen()[0].owner, dialog);
    EXPECT_NE(boxes_->seen()[0].text.find("Select the redirection directory"), std::string::npos);
    EXPECT_EQ(ItemText(dialog, kRedirDirComboId), "C:\\Web\\Out");
    EXPECT_EQ(ComboList(combo), kFirstStartList);

    // The browser opens at the edit text; OK takes that folder into the combo box. It is pressed
    // once the browser's tree has the folder it opened at selected.
    SetWindowTextA(combo, chosen.path.c_str());
    ASSERT_EQ(ItemText(dialog, kRedirDirComboId), chosen.path);
    std::string browser_caption = boxes_->seen()[0].caption;
    std::string leaf = chosen.path.substr(chosen.path.find_last_of('\\') + 1);
    // Wine's browser now and then drops the selection it is given while it still fills its tree
    // (about one run in seven on a loaded machine); then it is given once more, as the chooser gave it.
    const DWORD opened = GetTickCount();
    bool selected_again = false;
    const std::string folder = chosen.path;
    PressWhenReady(browser_caption, [leaf, folder, opened, &selected_again](HWND browser) {
      if (_stricmp(SelectedTreeItem(browser).c_str(), leaf.c_str()) == 0) return true;
      if (!selected_again && GetTickCount() - opened > 3000) {
        selected_again = true;
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
      }
      return false;
    }, IDOK);
    Click(dialog, kBrowseRedirDirId);
    std::vector<std::string> list = ComboList(combo);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(_stricmp(list[0].c_str(), chosen.path.c_str()), 0) << list[0];
    EXPECT_EQ(ItemText(dialog, kRedirDirComboId), list[0]);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(StoredList(), kFirstStartList);
  EXPECT_EQ(settings_store.results_redirection, 1);
}

// The worker reads entry 0 for every file it places while the window replaces the list: every
// list it can see is a whole one, and every page lands whole in one of the two directories.
TEST_F(ResultsRedirectionTest, OkPressedAgainAndAgainDuringARunNeverShowsTheJobAHalfList) {
  constexpr int kPages = 300;
  constexpr int kPresses = 30;
  TempDir site, first, second;
  site.Write("index.html", "<a href=\"http://www.site.test/docs/p1.html\">one</a>\n");
  for (int i = 1; i <= kPages; ++i)
    site.Write("docs/p" + std::to_string(i) + ".html", "<a href=\"/index.html\">home</a>\n");
  ASSERT_EQ(Start(), 0);
  // Pressed as soon as the dialog is made: the run's own messages must not hold each press back.
  auto press_ok_with = [&](const std::string& directory) {
    return WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
      Click(dialog, kMoveRadioId);
      SetWindowTextA(GetDlgItem(dialog, kRedirDirComboId), directory.c_str());
      Click(dialog, IDOK);
    }, true);
  };
  ASSERT_TRUE(press_ok_with(first.path));
  const std::set<std::vector<std::string>> kWholeLists = {
      {first.path, kFirstStartList[0], kFirstStartList[1]},
      {second.path, first.path, kFirstStartList[0], kFirstStartList[1]},
      {first.path, second.path, kFirstStartList[0], kFirstStartList[1]},
  };
  ASSERT_TRUE(kWholeLists.count(StoredList()));

  // A reader beside the worker, taking the list the way the job takes entry 0.
  std::atomic<bool> reading{true};
  std::atomic<int> half_lists{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (reading) {
      if (!kWholeLists.count(StoredList())) ++half_lists;
      ++reads;
      std::this_thread::yield();
    }
  });

  int presses_during_run = 0;
  bool pressed = false;
  AtStatus("Processing files... (", [&] {
    pressed = true;
    for (int i = 0; i < kPresses && job_running; ++i) {
      press_ok_with(i % 2 ? first.path : second.path);
      ++presses_during_run;
    }
  });
  SetInputs("www.site.test", "*.html", site.path, site.path);
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  reading = false;
  reader.join();

  EXPECT_TRUE(pressed);
  EXPECT_GT(presses_during_run, 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(half_lists.load(), 0);
  // Each page in exactly one of the two trees, converted; the originals untouched.
  int in_first = 0, in_second = 0;
  for (int i = 1; i <= kPages; ++i) {
    std::string page = "docs/p" + std::to_string(i) + ".html";
    bool a = first.Exists(page), b = second.Exists(page);
    EXPECT_NE(a, b) << page;
    EXPECT_EQ((a ? first : second).Read(page), "<a href=\"../index.html\">home</a>\n") << page;
    EXPECT_EQ(site.Read(page), "<a href=\"/index.html\">home</a>\n") << page;
    in_first += a;
    in_second += b;
  }
  EXPECT_EQ(in_first + in_second, kPages);
  EXPECT_TRUE(boxes_->seen().empty()) << boxes_->seen()[0].caption;
}

// During a run OK refuses what Start refuses, against the running job's web root, and takes a
// relative name against the directory Start resolved its names in, not the walk's current one.
TEST_F(ResultsRedirectionTest, OkDuringARunRefusesADirectorySharedWithTheRunningWebRoot) {
  TempDir top;
  for (const char* dir : {"site", "site\\docs", "site\\docs\\deep", "out", "walk"})
    CreateDirectoryA(top.Join(dir).c_str(), nullptr);
  ASSERT_EQ(Start(), 0);
  const std::string directory_before = CurrentDirectory();
  // The window's state while a job runs whose walk stands in top\walk.
  RememberRunPlaces(top.Join("site") + "\\", top.path);
  SetCurrentDirectoryA(top.Join("walk").c_str());
  job_running = 1;
  const struct {
    const char* what;
    std::string typed;
    const char* caption;  // nullptr: accepted
  } kCases[] = {
      {"the web root", top.Join("site"), "Invalid redirection directory"},
      {"child", top.Join("site\\docs"), "Invalid redirection directory"},
      {"grandchild", top.Join("site\\docs\\deep"), "Invalid redirection directory"},
      {"other letter case", Upper(top.Join("site\\docs")), "Invalid redirection directory"},
      {"parent", top.path, "Invalid redirection directory"},
      {"by ..", top.Join("site\\docs\\..\\.."), "Invalid redirection directory"},
      {"relative child", "site\\docs", "Invalid redirection directory"},
      {"relative, missing where Start resolved", "walk\\nothing", "Invalid redirection directory"},
      {"relative, accepted", "out", nullptr},
  };
  for (const auto& c : kCases) {
    boxes_->Clear();
    const std::vector<std::string> before = StoredList();
    WithDialog(kCmdResultsRedirection, kCaption, [&](HWND dialog) {
      Click(dialog, kMoveRadioId);
      SetWindowTextA(GetDlgItem(dialog, kRedirDirComboId), c.typed.c_str());
      Click(dialog, IDOK);
      if (c.caption) {
        // Refused: the dialog stays open for another choice.
        EXPECT_TRUE(IsWindow(dialog)) << c.what;
        Click(dialog, IDCANCEL);
      }
    });
    EXPECT_EQ(CurrentDirectory(), top.Join("walk")) << c.what;
    if (c.caption) {
      ASSERT_EQ(boxes_->seen().size(), 1u) << c.what;
      EXPECT_EQ(boxes_->seen()[0].caption, c.caption) << c.what;
      EXPECT_EQ(StoredList(), before) << c.what;
    } else {
      EXPECT_TRUE(boxes_->seen().empty()) << c.what;
      ASSERT_FALSE(StoredList().empty());
      EXPECT_EQ(StoredList().front(), top.Join("out")) << c.what;
    }
  }
  job_running = 0;
  SetCurrentDirectoryA(directory_before.c_str());
}
