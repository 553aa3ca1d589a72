// placement_fixture.cpp: the disk, window and obstacle helpers of the placement tests.
#include "tests/engine/placement_fixture.h"

#include <string.h>

#include <filesystem>

#include "job/directory_scan.h"
#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/placement_answers.h"
#include "tests/support/scripted_host.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

const char kPage[] = "<p>x</p>\r\n<img src=\"/img/x.gif\">\r\n";
const char kPlainPage[] = "<p>no links here</p>\r\n";

// Adds one "../" for each level below the web root: depth 2 turns the link into ../../img/x.gif,
// as a page in web/docs/sub needs.
std::string Converted(int depth) {
  std::string up;
  for (int i = 0; i < depth; ++i) up += "../";
  return "<p>x</p>\r\n<img src=\"" + up + "img/x.gif\">\r\n";
}

#ifdef _WIN32
bool RunningAsRoot() { return false; }
#else
// The real id counts too: Hold moves only the effective id to kRunUid, and Release must still
// recognise root afterwards to take the matching branch.
bool RunningAsRoot() { return geteuid() == 0 || getuid() == 0; }

namespace {
// Ids with no account behind them: the locked file's owner, and the user the conversion runs as.
constexpr uid_t kOwnerUid = 48211;
constexpr uid_t kRunUid = 48212;
}  // namespace
#endif

void FileLock::Hold(const std::string& in_directory, const std::string& name) {
  directory = in_directory;
  std::string file = in_directory + kPlatSeparator + name;
#ifdef _WIN32
  whole_directory = false;
  // The runtime opens without delete sharing: the file can be read and rewritten, not moved.
  open_file = fopen(file.c_str(), "rb");
  ASSERT_NE(nullptr, open_file) << file;
#else
  if (RunningAsRoot()) {
    whole_directory = false;
    // In a sticky directory only a file's owner may remove or rename it.
    for (const auto& entry : fs::directory_iterator(in_directory))
      ASSERT_EQ(0, chown(entry.path().c_str(), kRunUid, kRunUid));
    // Comes after the loop, which has just given this file to kRunUid along with its neighbours;
    // those stay movable, this one does not.
    ASSERT_EQ(0, chown(file.c_str(), kOwnerUid, kOwnerUid));
    ASSERT_EQ(0, chmod(file.c_str(), 0666));
    ASSERT_EQ(0, chmod(in_directory.c_str(), 01777));
    // Comes last because the changes of owner above need root's rights.
    ASSERT_EQ(0, seteuid(kRunUid));
  } else {
    whole_directory = true;
    ASSERT_EQ(0, chmod(file.c_str(), 0666));
    // Without write permission on the directory no name in it can be made, moved or removed, while
    // the file's text can still be rewritten.
    ASSERT_EQ(0, chmod(in_directory.c_str(), 0555));
  }
#endif
  held = true;
}

void FileLock::Release() {
  // Makes a second call harmless: tests release the lock themselves and TearDown releases it
  // again.
  if (!held) return;
  held = false;
#ifdef _WIN32
  fclose(open_file);
  open_file = nullptr;
#else
  if (RunningAsRoot()) {
    // Root's id has to be back before the chmod below, since kRunUid does not own the directory.
    ASSERT_EQ(0, seteuid(0));
  }
  ASSERT_EQ(0, chmod(directory.c_str(), 0755));
#endif
}

namespace {
std::function<void()> at_check;

void RunAtCheck() {
  // The change is moved out and both globals are cleared before it runs, so a later check finds no
  // hook and the change itself may arm a new one.
  std::function<void()> change = std::move(at_check);
  at_check = nullptr;
  placement_check_hook = nullptr;
  if (change) change();
}
}  // namespace

void Placement::AtCheck(std::function<void()> change) {
  at_check = std::move(change);
  placement_check_hook = RunAtCheck;
}

void Placement::SetUp() {
  ResetScriptedHost();
  paused_event = PlatCreateEvent();
  continue_event = PlatCreateEvent();
  // These globals are shared with the job code and would otherwise carry one test's answers and
  // errors into the next.
  stop_state = 0;
  decision = 0;
  operation_error = 0;
  statistics = JobStatistics{};
  page_values = PageValues{};
  options = PlacementOptions{};
#ifndef _WIN32
  // The directory must be searchable by the user id a lock runs the conversion under.
  chmod(dir.path.c_str(), 0755);
#endif
  here_.emplace(dir.path);
  fs::create_directories(dir.Join("web"));
  page_values.web_root_dir = dir.Join("web") + kPlatSeparator;
  PageIn("");

  // The window's side: record the message, change the disk if the script says so, answer.
  scripted_host.on_message = [this](unsigned message, uintptr_t wparam, intptr_t lparam) {
    const char* path = reinterpret_cast<const char*>(wparam);
    if (message == WM_JOB_OPERATION_FAILED) {
      questions.push_back({path, reinterpret_cast<const char*>(lparam), operation_error});
      // A question beyond the end of the script is answered with kAbort, so a step that keeps
      // failing cannot ask forever. With one scripted answer, the second question aborts.
      Answer answer = answered < script.size() ? script[answered] : Answer{kAbort, nullptr};
      ++answered;
      if (answer.before) answer.before();
      stop_state = answer.reply;
    } else if (message == WM_JOB_FILE_ERROR) {
      reports.push_back({path, static_cast<int>(lparam)});
      stop_state = file_reply;
    }
    // Set last, so that whoever waits on the event finds the reply already in stop_state.
    PlatSetEvent(continue_event);
  };
}

void Placement::TearDown() {
  // Goes first: the remaining cleanup needs the test's own user id and a writable directory.
  lock.Release();
  here_.reset();
  at_check = nullptr;
  placement_check_hook = nullptr;
  // Tests can swap these global function pointers, so the platform's own calls are put back.
  placement_hard_link = PlatLinkFile;
  placement_create_output = PlatCreateNewFile;
  ResetScriptedHost();
  PlatCloseEvent(paused_event);
  PlatCloseEvent(continue_event);
  paused_event = continue_event = nullptr;
}

void Placement::PageIn(const std::string& dirs) {
  page_dirs_ = dirs;
  std::string relative = "\\";
  std::string tree(1, kPlatSeparator);
  size_t at = 0;
  while (at < dirs.size()) {
    size_t next = dirs.find('/', at);
    // The last part has no '/' after it and runs to the end; at then passes the size and ends the
    // loop.
    if (next == std::string::npos) next = dirs.size();
    std::string part = dirs.substr(at, next - at);
    for (char& c : part) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    relative += part + "\\";
    at = next + 1;
  }
#ifdef _WIN32
  tree = relative;
#else
  if (!dirs.empty()) tree = "/" + dirs + "/";
#endif
  page_values.relative_dir = relative;
  page_values.tree_dir = tree;
  fs::create_directories(dir.Join(PageDir()));
}

void Placement::Settings(bool redirecting, bool make_baks, const std::string& redirection) {
  options.redirecting = redirecting;
  options.make_baks = make_baks;
  // Cleared first so that an empty redirection leaves no directory from an earlier call.
  options.redirection_directory.clear();
  if (!redirection.empty()) {
    options.redirection_directory = dir.Join(redirection);
    // The folder chooser names an existing directory; only the tree below it is made.
    if (redirecting) fs::create_directories(dir.Join(redirection));
  }
}

std::string Placement::InTree(const std::string& file) const {
  std::string dirs = page_dirs_;
#ifdef _WIN32
  for (char& c : dirs) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
#endif
  return dirs.empty() ? "out/" + file : "out/" + dirs + "/" + file;
}

std::string Placement::FullPathOf(const std::string& relative) const { return dir.Join(relative); }

ConvertResult Placement::Run(const std::string& name) {
  ScopedCurrentDir here(dir.Join(PageDir()));
  return ConvertHere(name);
}

ConvertResult Placement::ConvertHere(const std::string& name) {
  // No real count is -1, so a value left from an earlier run cannot pass for this one's.
  url_count = -1;
  byte_count = -1;
  ConvertResult result =
      ConvertFile(name.c_str(), page_values.Context(), options, JobPlacementQuestions(), url_count, byte_count);
  // The result goes in with the counts: a page whose replacement was ignored can have url_count 1
  // and still add nothing to urls_converted.
  AddPageCounts(statistics, result, url_count, byte_count);
  return result;
}
