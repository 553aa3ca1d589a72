// run_test.cpp: whole runs started from the window, Stop, and closing or logging off during a run.
#include <windows.h>

#include <commctrl.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "job/activity_log.h"
#include "job/job_control.h"
#include "job/job_state.h"
#include "settings/settings_store.h"
#include "settings/win32/registry_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {

constexpr int kPages = 40;
const char kIndexPage[] = "<a href=\"http://www.site.test/docs/p1.html\">one</a>\n";
const char kIndexConverted[] = "<a href=\"docs/p1.html\">one</a>\n";
const char kDocsPage[] = "<a href=\"/index.html\">home</a><img src=\"http://www.site.test/docs/i.gif\">\n";
const char kDocsConverted[] = "<a href=\"../index.html\">home</a><img src=\"i.gif\">\n";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A number as the user's locale writes it: its thousands separator between groups of three.
std::string Grouped(long long value) {
  char separator[8] = ",";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator);
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// The status bar's line begins with head and ends with the run's time in tenths of a second.
void ExpectResultLine(const std::string& line, const std::string& head) {
  EXPECT_EQ(line.compare(0, head.size(), head), 0) << line;
  EXPECT_TRUE(std::regex_match(line.substr(std::min(head.size(), line.size())), std::regex("; [0-9][0-9,. ]*[.,][0-9] s")))
      << line;
}

// Alt and a letter, as the keyboard delivers them to the focused control; the loop's TranslateMessage
// makes the WM_SYSCHAR of the key.
void AltKey(HWND target, char letter) {
  PostMessageA(target, WM_SYSKEYDOWN, static_cast<WPARAM>(toupper(letter)), 0x20000001);
  PostMessageA(target, WM_SYSKEYUP, static_cast<WPARAM>(toupper(letter)), static_cast<LPARAM>(0xE0000001u));
}

}  // namespace

class RunTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    GetCurrentDirectoryA(sizeof saved_dir_, saved_dir_);
    site.Write("index.html", kIndexPage);
    for (int i = 1; i <= kPages; ++i) site.Write("docs/p" + std::to_string(i) + ".html", kDocsPage);
    ASSERT_EQ(StartWindow(), 0);
    SetInputs("www.site.test", "*.html", site.path, site.path);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetCurrentDirectoryA(saved_dir_);
  }

  int ConvertedDocs() const {
    int converted = 0;
    for (int i = 1; i <= kPages; ++i)
      if (site.Read("docs/p" + std::to_string(i) + ".html") == kDocsConverted) ++converted;
    return converted;
  }

  // The captions of the boxes the window showed, in order: compared with the expected ones in one go.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const SeenBox& box : boxes_->seen()) captions.push_back(box.caption);
    return captions;
  }

  TempDir site;
  char saved_dir_[1024];
};

const std::vector<std::string> kStopQuestion = {"Processing paused, stop it?"};

TEST_F(RunTest, AWholeRunFromStartToFinishedProcessing) {
  Command(kStartButtonId);
  // Busy while it runs (unless it was quicker than this look).
  if (job_running) {
    EXPECT_FALSE(IsWindowEnabled(Control(kStartButtonId)));
    EXPECT_TRUE(MenuState(kCmdStartProcessing) & MFS_GRAYED);
  }
  ASSERT_TRUE(WaitForIdle());

  std::string status = TextOf(kStatusLineId);
  EXPECT_TRUE(StartsWith(status, "Finished processing (")) << status;
  EXPECT_TRUE(EndsWith(status, ")...")) << status;
  EXPECT_EQ(Captions(), std::vector<std::string>{});
  EXPECT_EQ(site.Read("index.html"), kIndexConverted);
  EXPECT_EQ(site.Read("index.html.bak"), kIndexPage);
  EXPECT_EQ(ConvertedDocs(), kPages);
  EXPECT_EQ(SendMessageA(Control(kProgressBarId), PBM_GETPOS, 0, 0), 0);
  // The status bar says what the run did.
  ExpectResultLine(StatusBarText(), std::to_string(kPages + 1) + " pages: " + std::to_string(kPages + 1) +
                                        " converted, 0 unchanged, 0 failed; " + std::to_string(1 + 2 * kPages) + " URLs");
  // Idle again.
  EXPECT_TRUE(IsWindowEnabled(Control(kStartButtonId)));
  EXPECT_FALSE(IsWindowEnabled(Control(kStopButtonId)));
  EXPECT_TRUE(MenuState(kCmdStopProcessing) & MFS_GRAYED);
  EXPECT_FALSE(MenuState(kCmdAdvancedPreferences) & MFS_GRAYED);
  // The inputs went to the top of their histories.
  EXPECT_EQ(SendMessageA(Control(kWebRootComboId), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(site.path.c_str())), 0);
}

// File > Restore Backups... after a run: the box says how many pages it gives back and how many it
// leaves (one edited since), and asks; No changes nothing, Yes gives back the pages before the run.
TEST_F(RunTest, RestoreBackupsAsksThenGivesThePagesBack) {
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_EQ(ConvertedDocs(), kPages);
  const std::string edited = std::string(kDocsConverted) + "<p>edited</p>\n";
  site.Write("docs/p1.html", edited);

  boxes_->Script({IDNO});
  Command(kCmdRestoreBackups);
  ASSERT_EQ(Captions(), std::vector<std::string>{"Restore Backups"});
  const SeenBox& question = boxes_->seen()[0];
  EXPECT_EQ(question.icon, BoxIcon::kQuestion);
  EXPECT_TRUE(question.owned_by_main);
  EXPECT_EQ(question.text,
            "Restoring gives " + std::to_string(kPages) +
                " pages the text of the backup (.bak) back, and removes the backup.\n\nLeft as they are, since "
                "they were edited after the conversion or their backup is another text: 1 page.\n\nRestore the "
                "backups?");
  EXPECT_FALSE(job_running);
  EXPECT_EQ(site.Read("index.html"), kIndexConverted);
  EXPECT_EQ(ConvertedDocs(), kPages - 1);

  boxes_->Clear();
  boxes_->Script({IDYES});
  Command(kCmdRestoreBackups);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Captions(), std::vector<std::string>{"Restore Backups"});
  EXPECT_EQ(site.Read("index.html"), kIndexPage);
  EXPECT_FALSE(site.Exists("index.html.bak"));
  for (int i = 2; i <= kPages; ++i) EXPECT_EQ(site.Read("docs/p" + std::to_string(i) + ".html"), kDocsPage) << i;
  EXPECT_EQ(site.Read("docs/p1.html"), edited);
  EXPECT_EQ(site.Read("docs/p1.html.bak"), kDocsPage);
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing (")) << TextOf(kStatusLineId);
  ExpectResultLine(StatusBarText(), "Restored " + std::to_string(kPages) + " pages from their backups; 1 left as they are, 0 failed");
}

// File > Preview does the whole run and writes nothing, then says what the run would convert.
TEST_F(RunTest, PreviewWritesNothingAndEndsWithItsCounts) {
  Command(kCmdPreview);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(Pump([&] { return !boxes_->seen().empty(); }));
  ASSERT_EQ(Captions(), std::vector<std::string>{"Preview"});
  const SeenBox& box = boxes_->seen()[0];
  EXPECT_EQ(box.icon, BoxIcon::kInformation);
  EXPECT_TRUE(box.owned_by_main);
  const std::string files = std::to_string(kPages + 1);
  // Its numbers grouped by the locale, as the status bar's line has them.
  EXPECT_EQ(box.text, "The preview wrote nothing. With these settings a run would find " + files +
                          " files and go through " + files + " of them, " +
                          Grouped(sizeof kIndexPage - 1 + kPages * (sizeof kDocsPage - 1)) +
                          " bytes, converting " + std::to_string(1 + 2 * kPages) + " URLs.");
  ExpectResultLine(StatusBarText(), "Preview: " + files + " pages would change, 0 unchanged, 0 failed; " +
                                        std::to_string(1 + 2 * kPages) + " URLs");
  EXPECT_EQ(site.Read("index.html"), kIndexPage);
  EXPECT_FALSE(site.Exists("index.html.bak"));
  EXPECT_EQ(ConvertedDocs(), 0);
  EXPECT_FALSE(MenuState(kCmdPreview) & MFS_GRAYED);

  // The real run that follows shows no such box.
  boxes_->Clear();
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Captions(), std::vector<std::string>{});
  EXPECT_EQ(ConvertedDocs(), kPages);
}

// With Write a link report checked, a run writes zolvane-links.csv beside the log and ends with a
// box that counts its links and offers to open it; a run whose report lists none shows no box.
TEST_F(RunTest, ALinkReportEndsTheRunWithItsCount) {
  TempDir log_dir;
  const std::string saved_log = log_path;
  log_path = log_dir.Join("zolvane.log");
  settings_store.link_report = 1;
  boxes_->Script({IDNO});
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(Pump([&] { return !boxes_->seen().empty(); }));
  const std::string report = log_dir.Join("zolvane-links.csv");
  ASSERT_EQ(Captions(), std::vector<std::string>{"Link report"});
  EXPECT_EQ(boxes_->seen()[0].text, std::to_string(kPages) + " links lead to no file of the copy. The link report " +
                                        report + " lists them.\n\nOpen the report?");
  const std::string rows = log_dir.Read("zolvane-links.csv");
  EXPECT_EQ(rows.compare(0, 24, "page,line,link,problem\r\n"), 0) << rows;
  EXPECT_NE(rows.find("docs/p1.html,1,i.gif,missing\r\n"), std::string::npos) << rows;

  // The pages converted already: the second run converts nothing, and its report lists nothing.
  site.Write("docs/i.gif", "GIF89a");
  boxes_->Clear();
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  PumpPending();
  EXPECT_EQ(log_dir.Read("zolvane-links.csv"), "page,line,link,problem\r\n");
  for (const std::string& caption : Captions()) EXPECT_NE(caption, "Link report");
  settings_store.link_report = 0;
  log_path = saved_log;
}

// A run that leaves links other options would convert ends with a box that names them in the
// window's words: the site's links in the extended forms, and a look-alike host of the site.
TEST_F(RunTest, TheEndBoxNamesTheOptionsThatConvertTheLinksLeft) {
  site.Write("guide.html", "<a href='http://www.site.test/docs/p1.html'>p1</a> <a href=\"http://site.test/docs/p2.html\">p2</a>");
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(Pump([&] { return !boxes_->seen().empty(); }));
  ASSERT_EQ(Captions(), std::vector<std::string>{"Links left as they are"});
  EXPECT_EQ(boxes_->seen()[0].text,
            "1 link of the site stands in a form the classic pass leaves (https://, single-quoted or unquoted values, "
            "srcset, url()); \"Convert the extended link forms\" in Link Types converts it.\n\n"
            "1 link to site.test, which looks like the site's host, names a file of the copy; \"Convert the extended "
            "link forms\" in Link Types, with site.test among its other addresses, converts it.");
  EXPECT_EQ(boxes_->seen()[0].icon, BoxIcon::kInformation);
}

// With the results redirected there are no backups beside the pages to restore: a box says so.
TEST_F(RunTest, RestoreBackupsIsRefusedWhileResultsAreRedirected) {
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  {
    std::lock_guard<std::mutex> hold(redir_dir_guard);
    settings_store.results_redirection = 1;
  }
  Command(kCmdRestoreBackups);
  {
    std::lock_guard<std::mutex> hold(redir_dir_guard);
    settings_store.results_redirection = 0;
  }
  ASSERT_EQ(Captions(), std::vector<std::string>{"Restore Backups"});
  EXPECT_EQ(boxes_->seen()[0].icon, BoxIcon::kInformation);
  EXPECT_FALSE(job_running);
  EXPECT_EQ(site.Read("index.html"), kIndexConverted);
  EXPECT_EQ(ConvertedDocs(), kPages);
}

TEST_F(RunTest, StopAnsweredNoResumesAndAStartMeanwhileIsRefused) {
  PlatThread* worker_seen = nullptr;
  size_t boxes_at_start = 0;
  AtStatus("Processing files... (", [&] {
    worker_seen = worker_thread;
    // Ctrl+S reaches the window through a control even though item 602 is grayed.
    Command(kCmdStartProcessing);
    boxes_at_start = boxes_->seen().size();
    boxes_->Script({IDNO});
    Command(kStopButtonId);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());

  EXPECT_EQ(boxes_at_start, 0u);
  EXPECT_NE(worker_seen, nullptr);
  ASSERT_EQ(Captions(), kStopQuestion);
  const SeenBox& box = boxes_->seen()[0];
  EXPECT_EQ(box.text, "The processing is paused. Would you like to stop the processing? ");
  EXPECT_EQ(box.icon, BoxIcon::kQuestion);
  EXPECT_TRUE(box.owned_by_main);
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing ("));
  EXPECT_EQ(ConvertedDocs(), kPages);
}

TEST_F(RunTest, StopAnsweredYesEndsTheRunEarly) {
  AtStatus("Processing files... (", [&] {
    boxes_->Script({IDYES});
    Command(kCmdStopProcessing);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());

  EXPECT_EQ(Captions(), kStopQuestion);
  std::string status = TextOf(kStatusLineId);
  EXPECT_TRUE(StartsWith(status, "Stopped processing (")) << status;
  EXPECT_LT(ConvertedDocs(), kPages);
  EXPECT_TRUE(IsWindowEnabled(Control(kStartButtonId)));
  EXPECT_TRUE(StartsWith(StatusBarText(), "Stopped: ")) << StatusBarText();
}

// Alt+S presses Start!, as its underline shows, from whichever control has the focus: the run goes
// to its end.
TEST_F(RunTest, AltSStartsTheRun) {
  SetFocus(main_window);
  AltKey(GetFocus(), 's');
  ASSERT_TRUE(Pump([] { return job_running != 0; }));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing (")) << TextOf(kStatusLineId);
  EXPECT_EQ(ConvertedDocs(), kPages);
  EXPECT_EQ(Captions(), std::vector<std::string>{});
}

TEST_F(RunTest, ClosingDuringARunAsksFirst) {
  // No keeps the window and the run.
  AtStatus("Processing files... (", [&] {
    boxes_->Script({IDNO});
    SendMessageA(main_window, WM_CLOSE, 0, 0);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Captions(), kStopQuestion);
  EXPECT_TRUE(IsWindow(main_window));
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing ("));

  // Yes closes it at once, without waiting for the worker, and the settings are saved.
  for (int i = 1; i <= kPages; ++i) site.Write("docs/p" + std::to_string(i) + ".html", kDocsPage);
  boxes_->Clear();
  AtStatus("Processing files... (", [&] {
    boxes_->Script({IDYES});
    Command(kCmdExit);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(Pump([] { return !IsWindow(main_window); }));
  EXPECT_EQ(Captions(), kStopQuestion);
  EXPECT_EQ(RunMessageLoop(), 0);
  WaitForWorker();
  EXPECT_EQ(StoredHistoryEntry(kWebRootHistoryPath, 'a'), site.path);
}

TEST_F(RunTest, LogoffDuringARunIsRefusedOnNoAndAllowedOnYes) {
  LRESULT answer = -1;
  AtStatus("Processing files... (", [&] {
    boxes_->Script({IDNO});
    answer = SendMessageA(main_window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(IsWindow(main_window));
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Finished processing ("));

  for (int i = 1; i <= kPages; ++i) site.Write("docs/p" + std::to_string(i) + ".html", kDocsPage);
  answer = -1;
  AtStatus("Processing files... (", [&] {
    boxes_->Script({IDYES});
    answer = SendMessageA(main_window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  });
  Command(kStartButtonId);
  ASSERT_TRUE(Pump([] { return !IsWindow(main_window); }));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(RunTest, AtExitAParkedWorkerIsStoppedAndWaitedFor) {
  // Stop cannot pause the worker in the time allowed; it parks at its next checkpoint, and the
  // window is closed meanwhile.
  job_waits.pause_ms = 0;
  AtStatus("Processing files... (", [&] { Command(kStopButtonId); });
  Command(kStartButtonId);
  ASSERT_TRUE(Pump([] { return paused_event && PlatWaitEvent(paused_event, 0) == kPlatWaitSignalled; }));
  ASSERT_FALSE(boxes_->seen().empty());
  EXPECT_EQ(boxes_->seen()[0].caption, "Failed to pause the worker thread");
  DestroyWindow(main_window);
  EXPECT_EQ(RunMessageLoop(), 0);

  FinishWorkerBeforeExit();
  int result = -1;
  ASSERT_EQ(PlatWaitThread(worker_thread, 0), kPlatWaitSignalled);
  ASSERT_TRUE(PlatThreadExitCode(worker_thread, &result));
  EXPECT_EQ(result, kWorkerStopped);
  EXPECT_LT(ConvertedDocs(), kPages);
  EXPECT_FALSE(site.Exists("~tempfil.$$$"));
  EXPECT_FALSE(site.Exists("docs/~tempfil.$$$"));
}

TEST_F(RunTest, ClosingWhenIdleClosesAtOnce) {
  EXPECT_EQ(SendMessageA(main_window, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_FALSE(IsWindow(main_window));
  EXPECT_EQ(Captions(), std::vector<std::string>{});
  EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(RunTest, TheWorkersQuestionsAreAskedByTheWindow) {
  // A page another program holds open cannot be read; a directory in the backup's place cannot
  // be replaced by the backup.
  site.Write("locked.html", kIndexPage);
  HANDLE lock = CreateFileA(site.Join("locked.html").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  CreateDirectoryA(site.Join("index.html.bak").c_str(), nullptr);
  boxes_->AnswerWith([](const SeenBox& box) {
    if (box.caption == "An error encountered, skip and continue?") return IDYES;
    if (box.caption == "An error happened") return IDIGNORE;
    return IDOK;
  });
  Command(kStartButtonId);
  bool idle = WaitForIdle();
  CloseHandle(lock);
  ASSERT_TRUE(idle);

  bool asked_skip = false, asked_operation = false;
  for (const SeenBox& box : boxes_->seen()) {
    EXPECT_TRUE(box.owned_by_main) << box.caption;
    if (box.caption == "An error encountered, skip and continue?") {
      asked_skip = true;
      EXPECT_NE(box.text.find(site.Join("locked.html")), std::string::npos) << box.text;
      EXPECT_EQ(box.icon, BoxIcon::kQuestion);
    }
    if (box.caption == "An error happened") {
      asked_operation = true;
      EXPECT_NE(std::find(box.buttons.begin(), box.buttons.end(), IDRETRY), box.buttons.end());
    }
  }
  EXPECT_TRUE(asked_skip);
  EXPECT_TRUE(asked_operation);
  // The worker's own closing box, shown from its thread, owned by the window.
  ASSERT_FALSE(boxes_->seen().empty());
  EXPECT_EQ(boxes_->seen().back().caption, "Processing is finished");
  EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), "Stopped processing (")) << TextOf(kStatusLineId);
  EXPECT_EQ(site.Read("locked.html"), kIndexPage);
  EXPECT_EQ(ConvertedDocs(), kPages);
}
