// kill_run_test.cpp: a run ended at once, as a kill ends it, at each platform call in turn, on a
// file system without hard links: every page is whole after it (its own text, or converted with
// its own text in its backup), and the next run removes what only repeats a text and finishes.
// Each run to be ended is a child process: forked on POSIX; on Windows this program again, told
// by its environment to do that one run (see ChildRun).
#include <gtest/gtest.h>

#include <errno.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/placement/placement_hooks.h"
#include "job/job_control.h"
#include "job/job_run.h"
#include "job/job_state.h"
#include "job/working_names.h"
#include "platform/faults.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr long kBound = 10000;  // only keeps a broken run from hanging

const char kOriginal[] = "<a href=\"http://www.example.com/x.htm\">";
std::string ConvertedAt(int depth) { return depth == 0 ? "<a href=\"x.htm\">" : "<a href=\"../x.htm\">"; }

struct TreePage {
  const char* name;
  int depth;
};
const TreePage kPages[] = {{"index.htm", 0}, {"about.htm", 0}, {"docs/guide.htm", 1}, {"docs/more.htm", 1}};

int NoHardLink(const char*, const char*) { return EPERM; }

struct RunKind {
  const char* what;
  bool restore;
  int jobs;
};
const RunKind kKinds[] = {
    {"conversion", false, 1},
    {"conversion on three threads", false, 3},
    {"restore", true, 1},
};

std::string Text(const std::map<std::string, std::string>& tree, const std::string& name) {
  auto it = tree.find(name);
  return it == tree.end() ? "(none)" : it->second;
}

std::string FolderOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}
std::string BareName(const std::string& name) { return name.substr(FolderOf(name).size()); }

// The settings of every run here: in place with backups, a file system without hard links.
void UseKillRunSettings() {
  placement_hard_link = NoHardLink;
  ResetSettings();
  settings_store.make_baks = 1;
  settings_store.corrupt_files_action = 1;  // skip the file
  job_waits = JobWaits{};
}

// A run over the tree at root (no separator at its end) as the window's Start makes it, handled to
// its end; its worker's result.
int RunOver(const std::string& root, const RunKind& kind) {
  OpenJobWindow();
  RunRequest request = TreeRunRequest(root + kPlatSeparator);
  request.restore = kind.restore;
  request.jobs = kind.jobs;
  return RunToItsEnd(request, kBound);
}

// The child's side: the run of kind over root, ended at call; exit status 0 when the run finished
// before it.
[[noreturn]] void RunAsChild(const std::string& root, const RunKind& kind, long call) {
  UseKillRunSettings();
  PlatFaultArmEnd(call);
  RunOver(root, kind);
  PlatFaultDisarm();
  fflush(nullptr);
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 0);
#endif
  std::_Exit(0);
}

#ifdef _WIN32
// What the parent tells the child this program is to be: "KIND CALL ROOT".
const char kChildVariable[] = "ZOLVANE_KILL_RUN_CHILD";

// Before any test, a child does its one run and ends: every test program's global state is set
// up by then, as it is for a test.
class ChildRun : public testing::Environment {
 public:
  void SetUp() override {
    const char* told = getenv(kChildVariable);
    if (!told || !*told) return;
    char* rest = nullptr;
    const long kind = strtol(told, &rest, 10);
    const long call = strtol(rest, &rest, 10);
    if (kind < 0 || kind >= static_cast<long>(sizeof kKinds / sizeof kKinds[0]) || !rest || *rest != ' ') std::_Exit(2);
    RunAsChild(rest + 1, kKinds[kind], call);
  }
};
testing::Environment* const child_run = testing::AddGlobalTestEnvironment(new ChildRun);
#endif

class KillRun : public testing::Test {
 protected:
  void SetUp() override { UseKillRunSettings(); }
  void TearDown() override {
    placement_hard_link = PlatLinkFile;
    ReleaseRun(kBound);
  }

  // Pages with their own text, or for a restore converted beside their own text in the .bak.
  void WriteTree(const TempDir& dir, bool restore) {
    for (const TreePage& page : kPages) {
      dir.Write(page.name, restore ? ConvertedAt(page.depth) : kOriginal);
      if (restore) dir.Write(std::string(page.name) + ".bak", kOriginal);
    }
  }

  int Run(const TempDir& dir, const RunKind& kind) { return RunOver(dir.path, kind); }

  // The run in a child process ended at platform call number call; true when the call was
  // reached (the child ended there), false when the run finished before it.
  bool RunEndedAt(const TempDir& dir, size_t kind, long call) {
    fflush(nullptr);  // nothing of the parent's buffers is written twice
    int code = -1;
#ifdef _WIN32
    const std::string told = std::to_string(kind) + " " + std::to_string(call) + " " + dir.path;
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    EXPECT_TRUE(length > 0 && length < sizeof program);
    // A filter with tests: the environments are set up only where some test is to run.
    std::string command = std::string("\"") + program + "\" --gtest_filter=KillRun.*";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableA(kChildVariable, told.c_str());
    const BOOL started =
        CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return false;
    // Bounded, so that a child that hangs fails the test instead of stopping it.
    const bool ended_in_time = WaitForSingleObject(process.hProcess, kBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended_in_time) << "the child did not end";
    if (!ended_in_time) TerminateProcess(process.hProcess, 1);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    code = static_cast<int>(exit_code);
#else
    const pid_t child = fork();
    if (child == 0) RunAsChild(dir.path, kKinds[kind], call);
    int status = 0;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    code = WEXITSTATUS(status);
#endif
    EXPECT_TRUE(code == 0 || code == kPlatFaultEndStatus) << code;
    return code == kPlatFaultEndStatus;
  }

  KeepCurrentDir kept;  // a run ends in its starting directory, which goes with the test
};

// Every page has a whole text: its own, with at most a copy of it as its backup, or
// converted with its own text in its backup (a restore's page: converted beside its backup, or
// restored without one). Working files are the only other files.
void ExpectWhole(const std::map<std::string, std::string>& tree, bool restore) {
  for (const TreePage& page : kPages) {
    SCOPED_TRACE(page.name);
    const std::string text = Text(tree, page.name);
    const std::string bak = Text(tree, std::string(page.name) + ".bak");
    if (text == ConvertedAt(page.depth)) {
      EXPECT_EQ(kOriginal, bak) << "converted without its own text in its backup";
    } else {
      EXPECT_EQ(kOriginal, text) << "the page lost its text";
      if (restore) {
        EXPECT_EQ("(none)", bak);
      } else {
        // A copy for the backup that another thread's end cut short is only a beginning of the
        // page's own text, beside that whole text: the next conversion replaces it.
        EXPECT_TRUE(bak == "(none)" || std::string(kOriginal).compare(0, bak.size(), bak) == 0) << bak;
      }
    }
  }
  for (const auto& [name, text] : tree) {
    const bool page_or_backup = std::any_of(std::begin(kPages), std::end(kPages), [&](const TreePage& page) {
      return name == page.name || name == std::string(page.name) + ".bak";
    });
    EXPECT_TRUE(page_or_backup || IsWorkingName(BareName(name).c_str())) << name << " is no file of the tree";
  }
}

// After the next run: no working file repeats a page or backup of its folder; where none stays,
// the folder's pages are done (converted, or restored without backups).
void ExpectFinishedByTheNextRun(const std::map<std::string, std::string>& tree, bool restore) {
  std::map<std::string, bool> folder_blocked;
  for (const auto& [name, text] : tree) {
    if (!IsWorkingName(BareName(name).c_str())) continue;
    folder_blocked[FolderOf(name)] = true;
    for (const auto& [other, other_text] : tree) {
      if (other != name && FolderOf(other) == FolderOf(name) && !IsWorkingName(BareName(other).c_str())) {
        EXPECT_NE(text, other_text) << name << " repeats " << other << " and stayed";
      }
    }
  }
  for (const TreePage& page : kPages) {
    if (folder_blocked[FolderOf(page.name)]) continue;
    SCOPED_TRACE(page.name);
    EXPECT_EQ(restore ? std::string(kOriginal) : ConvertedAt(page.depth), Text(tree, page.name));
    EXPECT_EQ(restore ? "(none)" : kOriginal, Text(tree, std::string(page.name) + ".bak"));
  }
}

TEST_F(KillRun, EveryPageIsWholeAfterAKillAtEachCall) {
  for (size_t kind_number = 0; kind_number < sizeof kKinds / sizeof kKinds[0]; ++kind_number) {
    const RunKind& kind = kKinds[kind_number];
#ifdef _WIN32
    // Under Wine a child converting on three threads now and then hangs before it reaches its end
    // call (seen in about one run in three; not yet understood), so the pool's run is left to POSIX.
    if (kind.jobs > 1) continue;
#endif
    long call = 1;
    for (;; ++call) {
      SCOPED_TRACE(std::string(kind.what) + ", ended at call " + std::to_string(call));
      TempDir dir;
      WriteTree(dir, kind.restore);
      const bool ended = RunEndedAt(dir, kind_number, call);
      const auto killed = dir.Tree();
      ExpectWhole(killed, kind.restore);
      if (!ended) break;
      // The next run, not ended, leaves every page whole too, and finishes what it can.
      Run(dir, kind);
      const auto next = dir.Tree();
      ExpectWhole(next, kind.restore);
      ExpectFinishedByTheNextRun(next, kind.restore);
      if (HasFailure()) return;
    }
    EXPECT_GT(call, 20) << kind.what << ": a run makes platform calls";
  }
}

}  // namespace
