// start_checks_test.cpp: the Start command's input checks, their order, their boxes, and what a
// refusal leaves alone.
#include <string>
#include <vector>

#include "job/job_state.h"
#include "job/run_record.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {

// The tests use this both to show that a refused Start leaves the process's current directory
// alone and to put the directory back after they have moved it themselves.
std::string CurrentDirectory() {
  char text[1024];
  GetCurrentDirectoryA(sizeof text, text);
  return text;
}

// A directory below base whose full path has exactly length characters.
std::string MakeDirectoryOfLength(const std::string& base, size_t length) {
  // Each pass adds a separator and a piece of at most 60 characters, and creates it before the
  // next one, because CreateDirectoryA makes only the last component of a path. With a base of 40
  // characters and a length of 255 the path grows to 101, 162 and 223, and the last piece of 31
  // ends it at 255. A base that is already long enough comes back unchanged.
  std::string path = base;
  while (path.size() < length) {
    size_t room = length - path.size() - 1;  // the separator
    path += "\\" + std::string(room > 60 ? 60 : room, 'd');
    CreateDirectoryA(path.c_str(), nullptr);
  }
  return path;
}

std::string Upper(std::string text) {
  // toupper takes only values of unsigned char or EOF, so a negative char, as an accented letter
  // in a path can be, has to be cast first.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// Entries come back in list order, so index 0 is the top of the history. If CB_GETCOUNT fails it
// returns -1, the loop does not run and the result is empty.
std::vector<std::string> ComboEntries(HWND combo) {
  std::vector<std::string> entries;
  int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXT takes no buffer size, so this array must be larger than the longest entry a
    // test puts in a list.
    char text[2048];
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

}  // namespace

// Each test gets a started window and a small tree of real directories. StartWith types the four
// inputs, presses Start and hands back the box that refused them, so a test compares that box with
// the state the refusal should have left. Tests that expect a run to begin press the button
// themselves and wait for idle, because their box comes only at the end of the run.
class StartChecksTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    CreateDirectoryA(site.Join("Homepage").c_str(), nullptr);
    // Homepage has to exist before news can be made inside it.
    CreateDirectoryA(site.Join("Homepage\\news").c_str(), nullptr);
    // The name begins with all of "Homepage", so a check that merely compared the start of the
    // text, without looking for a separator after it, would take this sibling for a subdirectory.
    CreateDirectoryA(site.Join("Homepage2").c_str(), nullptr);
    ASSERT_EQ(StartWindow(), 0);
  }

  // Start with these inputs; the one box it shows.
  SeenBox StartWith(const std::string& base_url, const std::string& filter, const std::string& web_root,
                    const std::string& starting_dir) {
    // Without this the boxes of an earlier call would still be in the list, and the count and the
    // first entry would not belong to this Start.
    boxes_->Clear();
    SetInputs(base_url, filter, web_root, starting_dir);
    Command(kStartButtonId);
    PumpPending(TranslateAndDispatch);
    // This is an EXPECT because a googletest ASSERT returns without a value and cannot stand in a
    // function that returns one. The next line therefore has to cope with an empty list itself.
    EXPECT_EQ(boxes_->seen().size(), 1u) << base_url << " | " << web_root << " | " << starting_dir;
    return boxes_->seen().empty() ? SeenBox() : boxes_->seen()[0];
  }

  TempDir site;
};

// The rows pin the order of the checks as well as their words: several are wrong in more than one
// field, and the box must name the earliest. The "slash" row, for example, also has two missing
// directories, yet only the slash is reported.
TEST_F(StartChecksTest, TheFirstFailingCheckShowsItsBoxAndChangesNothing) {
  const std::string home = site.Join("Homepage"), home2 = site.Join("Homepage2");
  const std::string missing = site.Join("missing");
  // On a file system that ignores letter case this names the same directory as home, so both
  // existence checks pass and it is the comparison of the two paths that refuses the row.
  std::string lower_home = home;
  for (char& c : lower_home) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const struct Case {
    const char* name;
    std::string base_url, filter, web_root, starting_dir;
    const char* caption;
    // Null where only the caption is compared.
    const char* text;
  } kCases[] = {
      {"all empty", "", "", "", "", "Empty Base URL",
       "You must have at least one character typed for the Base URL."},
      {"blank first", " www.site.test", "*", home, home, "Empty Base URL",
       "You must have at least one character typed for the Base URL."},
      {"filter", "www.site.test", "", "", "", "Empty Filter",
       "You must have at least one character typed for the Filter."},
      {"web root", "www.site.test", "*", " x", "", "Empty Web Root Directory",
       "You must have at least one character typed for the Web Root Directory."},
      {"starting", "www.site.test", "*", missing, "", "Empty Starting Directory",
       "You must have at least one character typed for the Starting Directory."},
      {"slash", "www.site.test/", "*", missing, missing, "Base URL ends with a slash",
       "The Base URL must not end with a slash. Please remove the slash from the Base URL."},
      {"backslash", "www.site.test\\", "*", missing, missing, "Base URL ends with a slash",
       "The Base URL must not end with a slash. Please remove the slash from the Base URL."},
      {"web root missing", "www.site.test", "*", missing, missing, "Invalid Web Root Directory",
       "The Web Root Directory does not exist. Please specify an existing directory."},
      {"starting missing", "www.site.test", "*", home, missing, "Invalid Starting Directory",
       "The Starting Directory does not exist. Please specify an existing directory."},
      {"sibling", "www.site.test", "*", home, home2,
       "Invalid combination of Web Root Directory and Starting Directory",
       "The Starting Directory must the same as the Web Root Directory or a subdirectory of it. Please "
       "modify the paths accordingly or see Help for further information."},
      {"letter case", "www.site.test", "*", lower_home, home + "\\news",
       "Invalid combination of Web Root Directory and Starting Directory",
       "The Starting Directory must the same as the Web Root Directory or a subdirectory of it. Please "
       "modify the paths accordingly or see Help for further information."},
      // Too long for the field is said as such, not as missing.
      {"no full path", "www.site.test", "*", "C:\\" + std::string(1020, 'n'), home, "Web Root Directory too long",
       "The Web Root Directory is too long. Please choose a shorter path."},
      {"starting too long", "www.site.test", "*", home, home + "\\" + std::string(300, 's'),
       "Starting Directory too long", "The Starting Directory is too long. Please choose a shorter path."},
      {"long base url", std::string(127, 'u'), "*", home, home, "Base URL too long", nullptr},
      {"long filter", "www.site.test", std::string(254, 'f'), home, home, "Filter too long", nullptr},
      {"scheme", "http://www.site.test/docs", "*", home, home, "Base URL with http:// or https://",
       "The Base URL is the site's address without \"http://\" or \"https://\" in front, for example "
       "www.example.com/docs. Please remove it from the Base URL."},
  };
  // The order here, Base URL, Filter, Web Root, Starting Directory, is what the indexes 0 to 3 in
  // the loop rely on. The lists are read once, before the first row, so a row that moved a history
  // would fail for itself and could make later rows fail too.
  const std::vector<std::string> lists_before[] = {
      ComboEntries(Control(kBaseUrlComboId)), ComboEntries(Control(kFilterComboId)),
      ComboEntries(Control(kWebRootComboId)), ComboEntries(Control(kStartingDirComboId))};
  const std::string directory_before = CurrentDirectory();

  for (const Case& c : kCases) {
    SeenBox box = StartWith(c.base_url, c.filter, c.web_root, c.starting_dir);
    EXPECT_EQ(box.caption, c.caption) << c.name;
    // A null pointer must not reach the comparison with a std::string, which would read through
    // it.
    if (c.text) {
      EXPECT_EQ(box.text, c.text) << c.name;
    }
    EXPECT_EQ(box.icon, BoxIcon::kError) << c.name;
    EXPECT_TRUE(box.owned_by_main) << c.name;
    EXPECT_EQ(CurrentDirectory(), directory_before) << c.name;
    EXPECT_EQ(job_running, 0) << c.name;
    EXPECT_TRUE(IsWindowEnabled(Control(kStartButtonId))) << c.name;
    // The inputs stay as typed and no history moved.
    EXPECT_EQ(TextOf(kWebRootComboId), c.web_root) << c.name;
    EXPECT_EQ(ComboEntries(Control(kBaseUrlComboId)), lists_before[0]) << c.name;
    EXPECT_EQ(ComboEntries(Control(kFilterComboId)), lists_before[1]) << c.name;
    EXPECT_EQ(ComboEntries(Control(kWebRootComboId)), lists_before[2]) << c.name;
    EXPECT_EQ(ComboEntries(Control(kStartingDirComboId)), lists_before[3]) << c.name;
  }
}

// The table above compares the caption and text for this same pair of siblings; here only the
// buttons matter.
TEST_F(StartChecksTest, TheInvalidCombinationBoxOffersHelp) {
  SeenBox box = StartWith("www.site.test", "*", site.Join("Homepage"), site.Join("Homepage2"));
  EXPECT_NE(std::find(box.buttons.begin(), box.buttons.end(), IDOK), box.buttons.end());
  EXPECT_NE(std::find(box.buttons.begin(), box.buttons.end(), IDHELP), box.buttons.end());
}

// Unlike the too-long rows of the table, these directories have passed the earlier checks, so by
// the time the length is refused the inputs already stand at the top of their histories.
TEST_F(StartChecksTest, TooLongDirectoriesAreRefusedAfterTheHistoriesMoved) {
  // 255 characters and the closing backslash no longer fit the job's 256-byte field.
  const std::string long_root = MakeDirectoryOfLength(site.path, 255);
  ASSERT_EQ(GetFileAttributesA(long_root.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  // Both directories are too long, and the Web Root Directory is the one reported.
  SeenBox box = StartWith("www.long.test", "*.long", long_root, long_root);
  EXPECT_EQ(box.caption, "Web Root Directory too long");
  EXPECT_EQ(box.text, "The Web Root Directory is too long. Please choose a shorter path.");
  EXPECT_EQ(ComboEntries(Control(kWebRootComboId)).at(0), long_root);
  EXPECT_EQ(ComboEntries(Control(kBaseUrlComboId)).at(0), "www.long.test");
  EXPECT_EQ(job_running, 0);

  // A short web root with the long directory below it passes the combination check and leaves only
  // the Starting Directory to refuse.
  box = StartWith("www.long.test", "*.long", site.path, long_root);
  EXPECT_EQ(box.caption, "Starting Directory too long");
  EXPECT_EQ(box.text, "The Starting Directory is too long. Please choose a shorter path.");
  EXPECT_EQ(ComboEntries(Control(kStartingDirComboId)).at(0), long_root);

  // One character less fits: the checks pass it on (it is refused further on for redirection).
  CreateDirectoryA(site.Join("f").c_str(), nullptr);
  // 254 characters, the closing backslash and the terminating zero fill the 256 bytes exactly.
  const std::string fitting = MakeDirectoryOfLength(site.Join("f"), 254);
  settings_store.results_redirection = 1;
  // With redirection on and no entry to use, Start stops at a later check. Seeing that box shows
  // that the length checks let the path through, without a run having to start.
  settings_store.redir_dir_history.entries.clear();
  box = StartWith("www.long.test", "*.long", fitting, fitting);
  EXPECT_EQ(box.caption, "No redirection directory");
  EXPECT_EQ(job_running, 0);
}

TEST_F(StartChecksTest, RedirectionSharingADirectoryWithTheWebRootIsRefusedBeforeAnythingChanges) {
  // In the web root the pages would be emptied while read; inside it they would be overwritten
  // and walked again; above it one page's copy would land on another page.
  const std::string home = site.Join("Homepage");
  // The page matches the filter used below, so a run that slipped past the check would have
  // something to work on.
  site.Write("Homepage\\index.htm", "<a href=\"/x.htm\">");
  CreateDirectoryA(site.Join("Homepage\\news\\deep").c_str(), nullptr);
  const char kSelf[] =
      "The redirection directory is the Web Root Directory itself, so every page would be "
      "overwritten while it is read. Please choose another directory.";
  const char kInside[] =
      "The redirection directory lies inside the Web Root Directory, so the results would overwrite "
      "the site's own pages and be converted again. Please choose a directory outside the Web Root "
      "Directory.";
  const char kAbove[] =
      "The redirection directory contains the Web Root Directory, so the results would overwrite the "
      "site's own pages. Please choose a directory outside the Web Root Directory.";
  // The comparison with the web root ignores letter case, which the one between Web Root and
  // Starting Directory does not. It also works on resolved paths: from Homepage\news, two steps of
  // ".." lead to the directory above Homepage, so that row counts as containing the web root.
  const struct Case {
    const char* what;
    std::string redirection;  // as entry 0 of the history holds it
    const char* text;
  } kCases[] = {
      {"itself", home + "\\", kSelf},
      {"other letter case", Upper(home), kSelf},
      {"child", home + "\\news", kInside},
      {"grandchild", home + "\\news\\deep", kInside},
      {"child in other letter case", Upper(home) + "\\NEWS", kInside},
      {"parent", site.path, kAbove},
      {"by ..", home + "\\news\\..\\..", kAbove},
      {"relative, resolved where Start resolves", "Homepage\\news", kInside},
  };
  const std::string saved = CurrentDirectory();
  // The relative row is resolved against this directory, where Homepage\news lies inside the web
  // root.
  SetCurrentDirectoryA(site.path.c_str());
  settings_store.results_redirection = 1;
  for (const Case& c : kCases) {
    ReplaceRedirectionHistory(HistoryList{{c.redirection}});
    const std::vector<std::string> web_roots_before = ComboEntries(Control(kWebRootComboId));
    SeenBox box = StartWith("www.site.test", "*.htm", home, home);
    EXPECT_EQ(box.caption, "Invalid redirection directory") << c.what;
    EXPECT_EQ(box.text, c.text) << c.what;
    EXPECT_EQ(box.icon, BoxIcon::kError) << c.what;
    EXPECT_EQ(job_running, 0) << c.what;
    EXPECT_EQ(ComboEntries(Control(kWebRootComboId)), web_roots_before) << c.what;
    // A refused entry stays as it was typed; even the relative one is not replaced by its full
    // path.
    EXPECT_EQ(settings_store.redir_dir_history.entries, std::vector<std::string>{c.redirection}) << c.what;
    EXPECT_EQ(CurrentDirectory(), site.path) << c.what;
  }
  EXPECT_EQ(site.Read("Homepage\\index.htm"), "<a href=\"/x.htm\">");
  // Windows does not remove a directory that is a process's current one, so the test must leave
  // the temporary tree before it is deleted.
  SetCurrentDirectoryA(saved.c_str());
  settings_store.results_redirection = 0;
}

TEST_F(StartChecksTest, ARelativeRedirectionEntryBecomesItsFullPathAtStart) {
  // The walk moves the current directory: the job must get a name that means one place.
  CreateDirectoryA(site.Join("out").c_str(), nullptr);
  const std::string saved = CurrentDirectory();
  SetCurrentDirectoryA(site.path.c_str());
  settings_store.results_redirection = 1;
  // The first two entries name one directory, once relative and once in other letter case. Start
  // makes "out" a full path and drops the second as its duplicate, while the unrelated third
  // stays, so three entries become two.
  ReplaceRedirectionHistory(HistoryList{{"out", site.Join("OUT"), "C:\\Web\\Out"}});
  boxes_->Clear();
  SetInputs("www.site.test", "*.nothing", "Homepage", "Homepage");
  Command(kStartButtonId);
  // The current directory may be put back only after the run has ended, since the run resolves and
  // changes it too.
  ASSERT_TRUE(WaitForIdle());
  SetCurrentDirectoryA(saved.c_str());
  // One entry per directory, the full path on top.
  EXPECT_EQ(settings_store.redir_dir_history.entries,
            (std::vector<std::string>{site.Join("out"), "C:\\Web\\Out"}));
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_EQ(boxes_->seen()[0].caption, "No files found");
  settings_store.results_redirection = 0;
}

TEST_F(StartChecksTest, RelativeDirectoriesBecomeFullPathsInTheBoxes) {
  // Refused only by the redirection check, which comes after the paths are made full.
  settings_store.results_redirection = 1;
  // The empty history makes the redirection check refuse this first Start, which shows that the
  // Web Root field still holds the relative text at that point. The second Start, with redirection
  // off, gets through and rewrites both fields.
  settings_store.redir_dir_history.entries.clear();
  const std::string saved = CurrentDirectory();
  SetCurrentDirectoryA(site.path.c_str());
  SeenBox box = StartWith("www.site.test", "*", "Homepage", "Homepage\\news");
  EXPECT_EQ(box.caption, "No redirection directory");
  EXPECT_EQ(TextOf(kWebRootComboId), "Homepage");  // nothing changed yet

  settings_store.results_redirection = 0;
  // A filter matching nothing ends the run at once, with the window's own box.
  boxes_->Clear();
  SetInputs("www.site.test", "*.nothing", "Homepage", "Homepage\\news");
  Command(kStartButtonId);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(TextOf(kWebRootComboId), site.Join("Homepage"));
  EXPECT_EQ(TextOf(kStartingDirComboId), site.Join("Homepage\\news"));
  // The run got the full path with its closing backslash.
  const std::string given = site.Join("Homepage") + "\\";
  const std::string kept = run_in_hand->values.texts.web_root_dir;
  // The sizes are unsigned: if kept were the longer, the subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(given.size(), kept.size());
  // Only the tail is compared, so a stored path that lacks some of its beginning is accepted.
  EXPECT_EQ(given.substr(given.size() - kept.size()), kept);
  // The relative "Homepage\" would pass the tail comparison as well, so the stored path must also
  // be longer than those 9 characters.
  EXPECT_GT(kept.size(), std::string("Homepage\\").size());
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_EQ(boxes_->seen()[0].caption, "No files found");
  EXPECT_EQ(boxes_->seen()[0].icon, BoxIcon::kInformation);
  EXPECT_EQ(TextOf(kStatusLineId), "");
  SetCurrentDirectoryA(saved.c_str());
}
