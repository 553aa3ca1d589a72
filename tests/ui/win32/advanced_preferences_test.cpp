// advanced_preferences_test.cpp: dialog 400 opened from the menu: the mode, logging and parallel
// runs at opening, OK and Cancel, the log's size, View log and Clear log.
#include <cstdlib>
#include <fstream>
#include <string>

#include "job/activity_log.h"
#include "job/job_state.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"
#include "tests/ui/win32/dialog_fixture.h"
#include "ui/main_window.h"

namespace {

const char kCaption[] = "Advanced Preferences...";

// An existing file is replaced, not extended, and a count of 0 still creates an empty file, which
// the dialog must tell apart from no file at all.
void WriteBytes(const std::string& path, size_t count) {
  std::ofstream file(path, std::ios::binary);
  file << std::string(count, 'x');
}

// The Windows directory for View log, restored afterwards.
struct ScopedWindir {
  // The old value is copied into saved before _putenv_s runs, because the pointer from getenv may
  // not survive a change to the environment. An empty value removes the variable in the Windows C
  // runtime, so nullptr here means "not set".
  explicit ScopedWindir(const char* value) {
    const char* old = getenv("windir");
    had = old != nullptr;
    if (had) saved = old;
    _putenv_s("windir", value ? value : "");
  }
  // When the variable did not exist before, the empty string removes it again.
  ~ScopedWindir() { _putenv_s("windir", had ? saved.c_str() : ""); }
  bool had = false;
  std::string saved;
};

}  // namespace

// Each test starts with the main window up and log_path, a global the dialog reads, pointing into
// a folder whose name has a blank. The path is replaced only after Start, so it is the one in
// force when a test opens the dialog.
class AdvancedPreferencesTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_EQ(Start(), 0);
    // A log path with blanks, as a program folder under "Program Files" gives.
    CreateDirectoryA(log_home_.Join("with blanks").c_str(), nullptr);
    log_path = log_home_.Join("with blanks\\zolvane.log");
  }
};

// Each round sets the fields, opens the dialog, compares what it shows and leaves by OK without
// touching anything, so the fields must come back as they were.
TEST_F(AdvancedPreferencesTest, OpeningChecksTheModeAndFocusesIt) {
  const struct {
    int32_t mode;
    int32_t logging;
    int32_t parallel;
    int focused;   // also the one checked, when a radio
    bool checked;  // whether any radio is checked
  } kCases[] = {
      {0, 0, 1, kPromptRadioId, true},
      {1, 1, 0, kSkipRadioId, true},
      {2, 0, 0, kStopRadioId, true},
      // Edited by hand: no radio is checked, the focus is not on a push button, and OK keeps it.
      {7, 1, 1, kPromptRadioId, false},
  };
  for (const auto& c : kCases) {
    settings_store.corrupt_files_action = c.mode;
    settings_store.logging = c.logging;
    settings_store.parallel_processing = c.parallel;
    EXPECT_TRUE(WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focused)) << c.mode;
      // The loop counts on the three radio ids being consecutive. For mode 7 c.checked is false,
      // so all three are expected to be clear although the focus is on the first.
      for (int id = kPromptRadioId; id <= kStopRadioId; ++id)
        EXPECT_EQ(Checked(dialog, id), c.checked && id == c.focused) << c.mode << " " << id;
      EXPECT_EQ(Checked(dialog, kLoggingBoxId), c.logging != 0);
      EXPECT_EQ(Checked(dialog, kParallelBoxId), c.parallel != 0) << c.mode;
      Click(dialog, IDOK);
    }));
    // For mode 7 this shows that OK with no radio checked leaves the 7 in place and does not turn
    // it into one of the three known modes.
    EXPECT_EQ(settings_store.corrupt_files_action, c.mode);
    EXPECT_EQ(settings_store.logging, c.logging);
    EXPECT_EQ(settings_store.parallel_processing, c.parallel);
  }
}

TEST_F(AdvancedPreferencesTest, OkTakesTheChoicesAndCancelKeepsTheFields) {
  const struct {
    int radio;  // clicked, with the logging box, before the button
    int button;
    int32_t mode;
    int32_t logging;  // and the link report's box, clicked with it
    int32_t parallel;  // its box, checked at opening, is clicked too
  } kCases[] = {
      {kStopRadioId, IDCANCEL, 0, 0, 1},
      {kSkipRadioId, IDOK, 1, 1, 0},
  };
  for (const auto& c : kCases) {
    // A click toggles a box, so each round needs known starting values: logging and the link
    // report go from 0 to 1, parallel runs from 1 to 0.
    settings_store.corrupt_files_action = 0;
    settings_store.logging = 0;
    settings_store.link_report = 0;
    settings_store.parallel_processing = 1;
    WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
      Click(dialog, c.radio);
      Click(dialog, kLoggingBoxId);
      Click(dialog, kLinkReportBoxId);
      Click(dialog, kParallelBoxId);
      // Checked in the Cancel round too, so that an unchanged field afterwards is the work of
      // Cancel and not of a click that missed.
      EXPECT_FALSE(Checked(dialog, kParallelBoxId));
      Click(dialog, c.button);
    });
    EXPECT_EQ(settings_store.corrupt_files_action, c.mode) << c.button;
    EXPECT_EQ(settings_store.logging, c.logging) << c.button;
    EXPECT_EQ(settings_store.link_report, c.logging) << c.button;
    EXPECT_EQ(settings_store.parallel_processing, c.parallel) << c.button;
    // In memory only until exit.
    EXPECT_EQ(StoredValue("Corrupt Files Action"), 0u) << c.button;
    // After the OK round the fields hold 1, 1, 1 and 0 while the stored values are still 0, 0 and
    // 1; a dialog that saved at once would fail here.
    EXPECT_EQ(StoredValue("Logging"), 0u) << c.button;
    EXPECT_EQ(StoredValue("Parallel processing"), 1u) << c.button;
  }
}

// The size is in whole units of 1024 bytes, rounded down, but a log that exists shows at least 1K:
// 2047 bytes give 1K, 2048 give 2K, and 5000 (4.88 units) give 4K. Only a missing log shows 0K.
TEST_F(AdvancedPreferencesTest, TheLogSizeInKilobytes) {
  const struct {
    long bytes;  // -1: no log at all
    const char* shown;
  } kCases[] = {
      {-1, "Current log size: 0K"},   {0, "Current log size: 1K"},    {100, "Current log size: 1K"},
      {2047, "Current log size: 1K"}, {2048, "Current log size: 2K"}, {5000, "Current log size: 4K"},
  };
  for (const auto& c : kCases) {
    // Removes the log of the round before, so that the -1 row really has none; where there is no
    // file yet, the failed call does no harm.
    DeleteFileA(log_path.c_str());
    if (c.bytes >= 0) WriteBytes(log_path, static_cast<size_t>(c.bytes));
    WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
      EXPECT_EQ(ItemText(dialog, kLogSizeId), c.shown) << c.bytes;
      Click(dialog, IDCANCEL);
    });
  }
}

// The second round writes no log and relies on the first having deleted it; the message is
// expected to be the same in both.
TEST_F(AdvancedPreferencesTest, ClearLogDeletesAndSaysSoWithOrWithoutALog) {
  for (bool with_log : {true, false}) {
    if (with_log) WriteBytes(log_path, 3000);
    boxes_->Clear();
    HWND seen_dialog = nullptr;
    WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
      seen_dialog = dialog;
      EXPECT_EQ(ItemText(dialog, kLogSizeId), with_log ? "Current log size: 2K" : "Current log size: 0K");
      Click(dialog, kClearLogId);
      // The size must be refreshed while the dialog is still open, not just at its next opening.
      EXPECT_EQ(ItemText(dialog, kLogSizeId), "Current log size: 0K");
      EXPECT_TRUE(IsWindow(dialog));
      // Cancel does not bring the log back.
      Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(GetFileAttributesA(log_path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(boxes_->seen().size(), 1u) << with_log;
    const SeenBox& box = boxes_->seen()[0];
    EXPECT_EQ(box.caption, "Cleared");
    EXPECT_EQ(box.text, "Cleared the log file!");
    EXPECT_EQ(box.icon, BoxIcon::kError);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    // The dialog is gone by now, so its handle, kept from the callback, serves only for
    // comparison.
    EXPECT_EQ(box.owner, seen_dialog);
  }
}

TEST_F(AdvancedPreferencesTest, ClearLogOfALogHeldOpenIsAFailureThatNamesTheFile) {
  WriteBytes(log_path, 3000);
  // Another program reads the log and does not let it be deleted meanwhile.
  HANDLE holder = CreateFileA(log_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Leaving out FILE_SHARE_DELETE is what makes the deletion fail, so without this handle the test
  // would prove nothing. It stays open until the dialog has closed.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
    Click(dialog, kClearLogId);
    // What is still there is shown.
    EXPECT_EQ(ItemText(dialog, kLogSizeId), "Current log size: 2K");
    Click(dialog, IDCANCEL);
  });
  CloseHandle(holder);
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a zero result shows
  // both that the log still exists and that it is a file.
  EXPECT_EQ(GetFileAttributesA(log_path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  ASSERT_EQ(boxes_->seen().size(), 1u);
  const SeenBox& box = boxes_->seen()[0];
  EXPECT_EQ(box.caption, "Cannot clear the log file");
  EXPECT_NE(box.text.find(log_path), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("Access denied"), std::string::npos) << box.text;
  EXPECT_EQ(box.icon, BoxIcon::kError);
}

TEST_F(AdvancedPreferencesTest, ViewLogStartsNotepadOnTheLogUnquotedAndDoesNotWait) {
  TempDir windows;
  // The file only has to exist under the folder that windir names; its content is no program, and
  // the launch is read from the started list.
  windows.Write("notepad.exe", "stand-in");
  ScopedWindir windir(windows.path.c_str());
  WriteBytes(log_path, 10);
  WithDialog(kCmdAdvancedPreferences, kCaption, [](HWND dialog) {
    Click(dialog, kViewLogId);
    Click(dialog, IDOK);
  });
  ASSERT_EQ(started.size(), 1u);
  const StartedProcess& notepad = started[0];
  // The log path has a blank from SetUp and still stands without quotes as the rest of the line.
  // The program's path is quoted because, with no application name given, CreateProcess takes the
  // program from the start of the command line.
  EXPECT_EQ(notepad.command_line, "\"" + windows.path + "\\notepad.exe\" " + log_path);
  EXPECT_FALSE(notepad.had_application_name);
  EXPECT_FALSE(notepad.inherit_handles);
  EXPECT_EQ(notepad.creation_flags, static_cast<DWORD>(CREATE_NEW_PROCESS_GROUP));
  EXPECT_EQ(notepad.startup_size, sizeof(STARTUPINFOA));
  EXPECT_EQ(notepad.startup_flags, static_cast<DWORD>(STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK));
  EXPECT_EQ(notepad.show_window, SW_SHOW);
  // The associated viewer is the fallback and must stay unused when Notepad is found.
  EXPECT_TRUE(opened.empty());
}

// View report opens zolvane-links.csv beside the log in Notepad; without a report it says so.
TEST_F(AdvancedPreferencesTest, ViewReportOpensTheReportBesideTheLog) {
  TempDir windows;
  windows.Write("notepad.exe", "stand-in");
  ScopedWindir windir(windows.path.c_str());
  // Keeps the folder with its trailing backslash and swaps the file name, so "with
  // blanks\zolvane.log" becomes "with blanks\zolvane-links.csv".
  const std::string report = log_path.substr(0, log_path.find_last_of('\\') + 1) + "zolvane-links.csv";
  for (const bool with_report : {false, true}) {
    DeleteFileA(report.c_str());
    if (with_report) WriteBytes(report, 10);
    started.clear();
    boxes_->Clear();
    HWND seen_dialog = nullptr;
    WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
      seen_dialog = dialog;
      Click(dialog, kViewReportId);
      Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(started.size(), with_report ? 1u : 0u);
    if (with_report) {
      EXPECT_EQ(started[0].command_line, "\"" + windows.path + "\\notepad.exe\" " + report);
      EXPECT_TRUE(boxes_->seen().empty());
    } else {
      ASSERT_EQ(boxes_->seen().size(), 1u);
      const SeenBox& box = boxes_->seen()[0];
      EXPECT_EQ(box.caption, "No link report");
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(box.text.rfind("There is no link report yet.", 0), 0u) << box.text;
      EXPECT_NE(box.text.find(report), std::string::npos) << box.text;
      EXPECT_EQ(box.owner, seen_dialog);
    }
  }
  DeleteFileA(report.c_str());
}

// The viewer must take over both when windir is not set and when its folder holds no notepad.exe.
// Without a log, neither way of opening it is used.
TEST_F(AdvancedPreferencesTest, ViewLogWithoutNotepadOpensTheAssociatedViewerAndWithoutALogNothing) {
  TempDir no_notepad;
  const struct {
    const char* windir;  // nullptr: not set
    bool log;
    size_t shell_opens;
  } kCases[] = {
      {nullptr, true, 1},
      {no_notepad.path.c_str(), true, 1},
      {nullptr, false, 0},
  };
  for (const auto& c : kCases) {
    // Lives for one round, so the real value is back before the next round saves it again.
    ScopedWindir windir(c.windir);
    DeleteFileA(log_path.c_str());
    if (c.log) WriteBytes(log_path, 10);
    opened.clear();
    HWND seen_dialog = nullptr;
    WithDialog(kCmdAdvancedPreferences, kCaption, [&](HWND dialog) {
      seen_dialog = dialog;
      Click(dialog, kViewLogId);
      Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(started.empty());
    // Stops the test on a wrong count, so that opened[0] below is read only when it exists.
    ASSERT_EQ(opened.size(), c.shell_opens);
    if (c.shell_opens) {
      EXPECT_EQ(opened[0].verb, "open");
      EXPECT_EQ(opened[0].file, log_path);
      EXPECT_EQ(opened[0].owner, seen_dialog);
    }
  }
}

TEST_F(AdvancedPreferencesTest, NotReachableWhileAJobRuns) {
  job_running = 1;
  // WithDialog returns false when no dialog came up. The callback still clicks Cancel, so a dialog
  // that did open would be closed again.
  EXPECT_FALSE(WithDialog(kCmdAdvancedPreferences, kCaption, [](HWND dialog) { Click(dialog, IDCANCEL); }));
  // The flag is global, so it is put back before the fixture is torn down.
  job_running = 0;
}
