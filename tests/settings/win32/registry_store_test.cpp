// registry_store_test.cpp: loading and saving the settings record in a real registry.
#include "settings/win32/registry_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "settings/win32/history_list.h"
#include "tests/settings/win32/registry_fixture.h"
#include "tests/settings/win32/settings_window.h"
#include "tests/support/temp_dir.h"

namespace {

const char kGeneral[] = "Software\\Ombrix\\The Zolvane\\General";

// Ties a value name in the registry to the field that holds it through a pointer to member, so
// that loops can read the field as store.*option.field.
struct Option {
  const char* name;
  int32_t SettingsStore::*field;
  int32_t default_value;
};
// The order matters: the expected values in SaveTakesTheBoxesBackAndThenTheValues are matched to
// these rows by position, so a new option needs its number at the same place there.
const Option kOptions[] = {
    {"Long work beep", &SettingsStore::long_work_beep, 1},
    {"Make .BAKs", &SettingsStore::make_baks, 1},
    {"Corrupt Files Action", &SettingsStore::corrupt_files_action, 0},
    {"Logging", &SettingsStore::logging, 0},
    {"Include subdirs", &SettingsStore::include_subdirs, 1},
    {"Results redirection", &SettingsStore::results_redirection, 0},
    {"Copy other files", &SettingsStore::copy_other_files, 0},
    {"Link report", &SettingsStore::link_report, 0},
    {"Parallel processing", &SettingsStore::parallel_processing, 1},
};

// A box of 0 means that the main window has no control for this history, as with the redirection
// directory, which is changed through ReplaceRedirectionHistory.
struct History {
  const char* path;
  HistoryList SettingsStore::*list;
  int box;
  std::vector<std::string> defaults;
};
// The accessors below pick rows by index, and FailedStartKeepsTheStoredMainHistories takes the
// first four as the main window's. A new row in between would shift both.
const History kHistories[] = {
    {"Software\\Ombrix\\The Zolvane\\Base URL MRU", &SettingsStore::base_url_history, 112,
     {"www.example.com", "www.example.org"}},
    {"Software\\Ombrix\\The Zolvane\\Filter MRU", &SettingsStore::filter_history, 113,
     {"*.htm*", "*", "*.shtml"}},
    {"Software\\Ombrix\\The Zolvane\\Web Root Dir MRU", &SettingsStore::web_root_history, 114,
     {"C:\\Web\\Homepage", "E:\\Internet\\HTML\\NewSite"}},
    {"Software\\Ombrix\\The Zolvane\\Starting Dir MRU", &SettingsStore::starting_dir_history, 115,
     {"C:\\Web\\Homepage", "E:\\Internet\\HTML\\NewSite\\mirror1"}},
    {"Software\\Ombrix\\The Zolvane\\Redir Dir MRU", &SettingsStore::redir_dir_history, 0,
     {"C:\\Web\\Out", "E:\\Internet\\Uploads\\Newsite"}},
};
const History& BaseUrl() { return kHistories[0]; }
const History& Filter() { return kHistories[1]; }
const History& WebRoot() { return kHistories[2]; }
const History& StartingDir() { return kHistories[3]; }
const History& RedirDir() { return kHistories[4]; }

// Gives the texts in the order that the key's order text names them, so a comparison checks the
// ranking as well as the content. A value that the order does not name is left out.
std::vector<std::string> StoredTexts(HKEY root, const History& history) {
  return ReadStoredHistory(root, history.path).texts;
}

// Every byte of the store, for comparing two loads.
std::string DumpStore(const SettingsStore& store) {
  // Covers the fields listed in kOptions and kHistories. Each entry is preceded by its length, as
  // in "9:b.example", so that an empty entry or one with a line break cannot be mistaken for
  // another list.
  std::ostringstream out;
  for (const Option& option : kOptions) out << option.name << '=' << store.*option.field << '\n';
  for (const History& history : kHistories) {
    out << history.path << ' ' << (store.*history.list).entries.size() << '\n';
    for (const std::string& entry : (store.*history.list).entries)
      out << entry.size() << ':' << entry << '\n';
  }
  return out.str();
}

class RegistryStore : public ::testing::Test {
 protected:
  // The record is global, so it is blanked here and again at the end; otherwise a test could pass
  // on values loaded by the one before it.
  RegistryStore() { settings_store = SettingsStore{}; }
  ~RegistryStore() override { settings_store = SettingsStore{}; }
  ScratchKey scratch;
};

TEST_F(RegistryStore, FirstStartCreatesEveryKeyWithItsDefaults) {
  ASSERT_EQ(0, LoadSettings());

  EXPECT_EQ("ClassName", KeyClass(scratch.root, "Software\\Ombrix\\The Zolvane"));
  EXPECT_EQ("ClassName", KeyClass(scratch.root, kGeneral));
  for (const Option& option : kOptions) {
    SCOPED_TRACE(option.name);
    EXPECT_EQ(option.default_value, settings_store.*option.field);
    // The first load also writes what it assumed: the registry holds each default as four bytes of
    // REG_BINARY, not just the record.
    EXPECT_EQ(Raw(REG_BINARY, Bytes4(option.default_value)),
              ReadRaw(scratch.root, kGeneral, option.name));
  }
  for (const History& history : kHistories) {
    SCOPED_TRACE(history.path);
    EXPECT_EQ("MRUListClass", KeyClass(scratch.root, history.path));
    EXPECT_EQ(history.defaults, StoredTexts(scratch.root, history));
    EXPECT_EQ(history.defaults, (settings_store.*history.list).entries);
  }
}

TEST_F(RegistryStore, StoredValuesAreTakenAsReadAndBadOnesReplaced) {
  struct Case {
    const char* name;
    // The kind of damage decides the outcome. Eight bytes are too many, so "Make .BAKs" gets its
    // default 1 in the registry too, while a REG_DWORD of 2 and a two-byte zero are accepted and
    // stay in the form they were stored in.
    RawValue stored;     // before the load; absent: missing
    int32_t field;       // after the load
    RawValue afterwards; // in the registry after the load
  } cases[] = {
      {"Long work beep", Raw(REG_BINARY, Bytes4(0)), 0, Raw(REG_BINARY, Bytes4(0))},
      {"Make .BAKs", Raw(REG_BINARY, std::string(8, '\0')), 1, Raw(REG_BINARY, Bytes4(1))},
      {"Corrupt Files Action", Raw(REG_DWORD, Bytes4(2)), 2, Raw(REG_DWORD, Bytes4(2))},
      {"Logging", RawValue(), 0, Raw(REG_BINARY, Bytes4(0))},
      {"Include subdirs", Raw(REG_BINARY, std::string("\x00\x00", 2)), 0,
       Raw(REG_BINARY, std::string("\x00\x00", 2))},
      {"Results redirection", Raw(REG_BINARY, Bytes4(-7)), -7, Raw(REG_BINARY, Bytes4(-7))},
      {"Link report", RawValue(), 0, Raw(REG_BINARY, Bytes4(0))},
      // A user who turned parallel runs off keeps them off, whatever type the value was stored as.
      {"Parallel processing", Raw(REG_DWORD, Bytes4(0)), 0, Raw(REG_DWORD, Bytes4(0))},
  };
  for (const Case& c : cases) WriteRaw(scratch.root, kGeneral, c.name, c.stored);

  ASSERT_EQ(0, LoadSettings());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(cases[i].field, settings_store.*kOptions[i].field);
    EXPECT_EQ(cases[i].afterwards, ReadRaw(scratch.root, kGeneral, cases[i].name));
  }
}

TEST_F(RegistryStore, GeneralThatCannotBeOpenedGivesDefaultsAndWritesNothing) {
  // Both values are the opposite of their defaults, 0 for logging and 1 for the beep, so a load
  // that still took them from the locked key would show.
  WriteRaw(scratch.root, kGeneral, "Logging", Raw(REG_BINARY, Bytes4(1)));
  WriteRaw(scratch.root, kGeneral, "Long work beep", Raw(REG_BINARY, Bytes4(0)));
  const auto before = AllValues(scratch.root, kGeneral);
  scratch.Lock(kGeneral);

  ASSERT_EQ(0, LoadSettings());
  for (const Option& option : kOptions)
    EXPECT_EQ(option.default_value, settings_store.*option.field) << option.name;
  EXPECT_EQ(before, AllValues(scratch.root, kGeneral));
}

TEST_F(RegistryStore, HistoryKeyWithoutOrderTextStaysEmptyWithoutDefaults) {
  // The key exists but has no MRUList, so the value "a" is named by nothing. An existing key
  // counts as an empty history; the defaults are for a key that is missing, as the Filter check
  // below shows.
  WriteRaw(scratch.root, BaseUrl().path, "a", Raw(REG_SZ, Sz("never named")));
  ASSERT_EQ(0, LoadSettings());
  EXPECT_TRUE(settings_store.base_url_history.entries.empty());
  EXPECT_FALSE(ReadRaw(scratch.root, BaseUrl().path, "MRUList").present);
  EXPECT_EQ(Filter().defaults, settings_store.filter_history.entries);
}

TEST_F(RegistryStore, HistoryDefaultsThatCannotBeStoredFailTheLoad) {
  // The lock is set before the first load, which then has defaults to store for this history and
  // cannot do so.
  scratch.Lock(WebRoot().path);
  EXPECT_EQ(1, LoadSettings());
  // The load stops at the failing history.
  EXPECT_EQ(Filter().defaults, settings_store.filter_history.entries);
  // The starting directories come after the web roots, so they are neither filled in the record
  // nor given a key.
  EXPECT_TRUE(settings_store.starting_dir_history.entries.empty());
  EXPECT_FALSE(KeyExists(scratch.root, StartingDir().path));
}

TEST_F(RegistryStore, WindowShowsTheStore) {
  SKIP_WITHOUT_DISPLAY();
  struct Case {
    // The 7 stands for a hand-edited number: anything but 0 must show as checked.
    int32_t beep, baks, subdirs;
  } cases[] = {{1, 0, 1}, {0, 1, 0}, {7, 0, 0}};
  ASSERT_EQ(0, LoadSettings());
  for (const Case& c : cases) {
    // Packs the three numbers into one label: the first case reads 101, the second 10 and the
    // third 700.
    SCOPED_TRACE(c.beep * 100 + c.baks * 10 + c.subdirs);
    settings_store.long_work_beep = c.beep;
    settings_store.make_baks = c.baks;
    settings_store.include_subdirs = c.subdirs;
    SettingsWindow main_window;
    ASSERT_EQ(0, InitWindowFromSettings(main_window.window));
    EXPECT_EQ(c.beep != 0, main_window.MenuChecked(605));
    EXPECT_EQ(c.baks != 0, main_window.MenuChecked(606));
    EXPECT_EQ(c.subdirs != 0, main_window.BoxChecked(116));
    for (const History& history : kHistories) {
      // The redirection history has no box in this window, so there is nothing to compare.
      if (!history.box) continue;
      SCOPED_TRACE(history.path);
      EXPECT_EQ(history.defaults, ComboEntries(main_window.Box(history.box)));
      // The newest entry is also put into the edit field, which matters at exit, when the save
      // takes the field's text back.
      EXPECT_EQ(history.defaults[0], WindowText(main_window.Box(history.box)));
    }
  }
}

TEST_F(RegistryStore, WindowSetUpFailsWithoutItsControlsOrMenu) {
  SKIP_WITHOUT_DISPLAY();
  struct Case {
    // The control to leave out, where 0 leaves out none, so that the last case fails for its
    // missing menu alone. 112 and 115 are the first and the last of the four boxes.
    int missing_control;
    bool with_menu;
  } cases[] = {{112, true}, {115, true}, {0, false}};
  ASSERT_EQ(0, LoadSettings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing_control);
    SettingsWindow main_window(c.missing_control, c.with_menu);
    EXPECT_EQ(1, InitWindowFromSettings(main_window.window));
  }
}

TEST_F(RegistryStore, FailedStartKeepsTheStoredMainHistories) {
  SKIP_WITHOUT_DISPLAY();
  // Hand-edited keys, so that even a rewrite of the same lists would show.
  for (int i = 0; i < 4; ++i) {
    // The order "ba" puts B before A. It is stored as REG_BINARY without a NUL, whereas the save
    // writes REG_SZ with one, so writing back the very same list would still change the bytes.
    WriteRaw(scratch.root, kHistories[i].path, "MRUList", Raw(REG_BINARY, "ba"));
    WriteRaw(scratch.root, kHistories[i].path, "a", Raw(REG_SZ, Sz("A")));
    WriteRaw(scratch.root, kHistories[i].path, "b", Raw(REG_BINARY, "B"));
  }
  ASSERT_EQ(0, LoadSettings());
  std::vector<std::vector<std::pair<std::string, RawValue>>> before;
  for (const History& history : kHistories) before.push_back(AllValues(scratch.root, history.path));

  // 112 and 113 are filled before the missing 114 stops the set-up; something is typed too.
  SettingsWindow main_window(114);
  ASSERT_EQ(1, InitWindowFromSettings(main_window.window));
  // If the save read the boxes after this failed set-up, the text would land on top of the Base
  // URL history, and 114 and 115 would have nothing proper to give.
  SetWindowTextA(main_window.Box(112), "typed during a failed start");
  settings_store.logging = 1;
  ReplaceRedirectionHistory(HistoryList{{"D:\\Moved"}});
  // Leaving the four histories alone does not count as a failure: the save returns 0 and still
  // writes the redirection history and "General".
  EXPECT_EQ(0, SaveSettings());

  for (int i = 0; i < 4; ++i) EXPECT_EQ(before[i], AllValues(scratch.root, kHistories[i].path));
  EXPECT_EQ(std::vector<std::string>{"D:\\Moved"}, StoredTexts(scratch.root, RedirDir()));
  EXPECT_EQ(Raw(REG_BINARY, Bytes4(1)), ReadRaw(scratch.root, kGeneral, "Logging"));
}

TEST_F(RegistryStore, SaveTakesTheBoxesBackAndThenTheValues) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(0, LoadSettings());
  SettingsWindow main_window;
  ASSERT_EQ(0, InitWindowFromSettings(main_window.window));

  // Base URL typed but never run: kept on top.
  SetWindowTextA(main_window.Box(112), "www.typed.example");
  // Filter field emptied: its history as it was.
  SetWindowTextA(main_window.Box(113), "");
  // 35 Web Root entries: the first 30 stored.
  FillCombo(main_window.Box(114), NumberedEntries(33, "D:\\Site "));
  // A listed Starting Directory in other letters: one entry, as typed, on top.
  SetWindowTextA(main_window.Box(115), "c:\\web\\homepage");
  // Each option is set to something other than its default, so a value that the save left out
  // would still show the default written by the load.
  settings_store.long_work_beep = 0;
  settings_store.make_baks = 0;
  settings_store.corrupt_files_action = 2;
  settings_store.logging = 1;
  settings_store.include_subdirs = 0;
  settings_store.results_redirection = 1;
  settings_store.copy_other_files = 1;
  settings_store.link_report = 1;
  settings_store.parallel_processing = 0;
  ReplaceRedirectionHistory(HistoryList{{"D:\\Out", "D:\\Elsewhere"}});

  ASSERT_EQ(0, SaveSettings());

  EXPECT_EQ((std::vector<std::string>{"www.typed.example", "www.example.com", "www.example.org"}),
            StoredTexts(scratch.root, BaseUrl()));
  // An empty field adds no entry and does not clear the list either.
  EXPECT_EQ(Filter().defaults, StoredTexts(scratch.root, Filter()));
  std::vector<std::string> web_roots = WebRoot().defaults;
  // The box held the 2 defaults and 33 added entries. With a limit of 30, the defaults and the
  // first 28 numbered ones remain and the last 5 are dropped.
  for (const std::string& entry : NumberedEntries(28, "D:\\Site ")) web_roots.push_back(entry);
  EXPECT_EQ(web_roots, StoredTexts(scratch.root, WebRoot()));
  // The value names are single characters that run on past z in code order: 26 letters and then {,
  // |, } and ~ make 30, one for each stored entry.
  EXPECT_EQ(Raw(REG_SZ, Sz("abcdefghijklmnopqrstuvwxyz{|}~")),
            ReadRaw(scratch.root, WebRoot().path, "MRUList"));
  // The match ignores case, so the typed text replaces the listed C:\Web\Homepage and does not
  // stand beside it.
  EXPECT_EQ((std::vector<std::string>{"c:\\web\\homepage", "E:\\Internet\\HTML\\NewSite\\mirror1"}),
            StoredTexts(scratch.root, StartingDir()));
  EXPECT_EQ((std::vector<std::string>{"D:\\Out", "D:\\Elsewhere"}),
            StoredTexts(scratch.root, RedirDir()));
  const int32_t expected[] = {0, 0, 2, 1, 0, 1, 1, 1, 0};
  // Stops the build when an option is added to kOptions without an expected value here.
  static_assert(sizeof expected / sizeof expected[0] == sizeof kOptions / sizeof kOptions[0], "every option");
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
    EXPECT_EQ(Raw(REG_BINARY, Bytes4(expected[i])), ReadRaw(scratch.root, kGeneral, kOptions[i].name))
        << kOptions[i].name;
}

TEST_F(RegistryStore, FailingHistoryWriteKeepsGeneralAndWritesTheOtherHistories) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(0, LoadSettings());
  // The snapshots are taken after the load, which has just written the defaults, so any difference
  // later comes from the save.
  const auto general_before = AllValues(scratch.root, kGeneral);
  const auto filter_before = AllValues(scratch.root, Filter().path);
  SettingsWindow main_window;
  ASSERT_EQ(0, InitWindowFromSettings(main_window.window));
  SetWindowTextA(main_window.Box(112), "www.new.example");
  SetWindowTextA(main_window.Box(113), "*.txt");
  settings_store.logging = 1;
  settings_store.make_baks = 0;
  ReplaceRedirectionHistory(HistoryList{{"D:\\Out"}});
  // The lock comes after the window is set up, so that the load and the set-up succeed and the
  // save alone fails.
  scratch.Lock(Filter().path);

  EXPECT_EQ(1, SaveSettings());

  // The histories are written first, and "General" is left out once one of them has failed: the
  // new logging and make_baks values must not appear.
  EXPECT_EQ(general_before, AllValues(scratch.root, kGeneral));
  EXPECT_EQ(filter_before, AllValues(scratch.root, Filter().path));
  // Base URL comes before the locked Filter and the redirection history after it. Both are stored,
  // so a failing history does not stop the ones behind it.
  EXPECT_EQ("www.new.example", StoredTexts(scratch.root, BaseUrl()).at(0));
  EXPECT_EQ(std::vector<std::string>{"D:\\Out"}, StoredTexts(scratch.root, RedirDir()));
}

// These variables tell the child process which key to load and where to write its dump; the parent
// sets them just before it starts the child.
const char kChildKeyVariable[] = "ZOLVANE_TEST_CHILD_KEY";
const char kChildDumpVariable[] = "ZOLVANE_TEST_CHILD_DUMP";

// Run only as the second process of the test below: loads the store it was pointed at and
// writes what it loaded.
TEST(StoreAcrossProcesses, DISABLED_ChildLoadsAndDumps) {
  const char* key = std::getenv(kChildKeyVariable);
  const char* dump = std::getenv(kChildDumpVariable);
  ASSERT_TRUE(key && dump);
  // The braces matter: with round brackets this line would declare a function with a parameter
  // called key, and no scratch key would be opened.
  ScratchKey scratch{std::string(key)};
  settings_store = SettingsStore{};
  ASSERT_EQ(0, LoadSettings());
  // Binary mode keeps each line end a single byte, as in the text the parent compares with. The
  // stream is a temporary, so the file is closed at the end of this statement.
  std::ofstream(dump, std::ios::binary) << DumpStore(settings_store);
}

TEST_F(RegistryStore, StoreSavedByOneProcessIsLoadedUnchangedByTheNext) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(0, LoadSettings());
  settings_store.base_url_history.entries = {"www.site.example/path/", "b.example"};
  settings_store.filter_history.entries = NumberedEntries(12, "*.x");
  // The texts try a byte outside ASCII and characters that also serve as value names. The space
  // after \xe9 ends the escape, which would otherwise take in any hex digit that followed.
  settings_store.web_root_history.entries = {"C:\\Caf\xe9 site", "{|}~"};
  settings_store.starting_dir_history.entries = {};
  settings_store.long_work_beep = 0;
  settings_store.make_baks = 1;
  settings_store.corrupt_files_action = -2;  // a hand-edited value is kept as read
  settings_store.logging = 1;
  // Four different bytes, so that a swapped order or a cut value would show in the child's dump.
  settings_store.include_subdirs = 0x01020304;
  settings_store.results_redirection = 1;
  settings_store.parallel_processing = 0;
  ReplaceRedirectionHistory(HistoryList{{"D:\\Out\\", "E:\\Other"}});
  {
    // The window lives in its own block: the save needs it to read the boxes, and it is gone
    // before the child starts.
    SettingsWindow main_window;
    ASSERT_EQ(0, InitWindowFromSettings(main_window.window));
    ASSERT_EQ(0, SaveSettings());
  }
  // Dumped after the save and not before it, because the save takes the boxes back into the record
  // and may change the lists.
  const std::string saved = DumpStore(settings_store);
  ASSERT_NE(std::string::npos, saved.find("C:\\Caf\xe9 site"));

  TempDir dir;
  const std::string dump = dir.Join("loaded.txt");
  char exe[MAX_PATH] = "";
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
  // Runs this same test program again. The path is quoted in case it has spaces, the filter picks
  // the one child test so that the run does not start itself over, and the flag is needed because
  // that test is disabled by name.
  std::string command = std::string("\"") + exe +
                        "\" --gtest_also_run_disabled_tests"
                        " --gtest_filter=StoreAcrossProcesses.DISABLED_ChildLoadsAndDumps";
  SetEnvironmentVariableA(kChildKeyVariable, scratch.path.c_str());
  SetEnvironmentVariableA(kChildDumpVariable, dump.c_str());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  // The command line is passed as a writable buffer, which the parameter's type asks for. The null
  // environment makes the child inherit this process's variables, including the two set above.
  const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  // Both variables are cleared before the first assertion that could leave the test, so that they
  // do not reach later tests.
  SetEnvironmentVariableA(kChildKeyVariable, nullptr);
  SetEnvironmentVariableA(kChildDumpVariable, nullptr);
  ASSERT_TRUE(started);
  const DWORD waited = WaitForSingleObject(child.hProcess, 120000);
  // A child that is not done after 120000 ms, two minutes, is ended here so that it does not
  // linger and hold its key. The wait result is checked after the handles are closed.
  if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  // Starts at 1 so that a failed query counts as a failed child.
  DWORD exit_code = 1;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  ASSERT_EQ(WAIT_OBJECT_0, waited);
  EXPECT_EQ(0u, exit_code);
  EXPECT_EQ(saved, dir.Read("loaded.txt"));
}

}  // namespace
