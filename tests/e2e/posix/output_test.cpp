// output_test.cpp: zolvane-cli's outputs where they can fail or be misread, as a process: standard
// output on the always-full device and on a pipe nobody reads, folders that cannot be written, a
// report through a link, and a diff of awkward names applied by the system's patch.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

enum OutputKind { kFullDevice, kClosedPipe };

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Ended {
  int exit_code = -1;
  std::string err;
};

// Runs the program in cwd with standard output on the always-full device, or on a pipe whose
// reading end is closed before the program starts; standard error is caught in a file.
Ended RunWithOutput(const std::vector<std::string>& args, const std::string& cwd, OutputKind kind) {
  const std::string err_path = cwd + "/stderr.txt";
  int pipe_ends[2] = {-1, -1};
  if (kind == kClosedPipe && pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    int out = kind == kFullDevice ? open("/dev/full", O_WRONLY) : pipe_ends[1];
    if (kind == kClosedPipe) close(pipe_ends[0]);
    int in = open("/dev/null", O_RDONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || in < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string program = ZOLVANE_CLI_PATH;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    alarm(120);  // never a hung test
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (kind == kClosedPipe) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
  Ended ended;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return ended;
  ended.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended.err = ReadAll(err_path);
  return ended;
}

// A site of pages that each change, enough of them that the run is still under way when its
// first diff fails.
void WriteChangingSite(const TempDir& temp, int pages) {
  for (int i = 0; i < pages; ++i)
    temp.Write("site/p" + std::to_string(i) + ".html", "<a href=\"http://www.example.com/p0.html\">p</a>\n");
}

}  // namespace

// A write to standard output that fails ends the run with 1, named as "standard output" with its
// reason; a closed pipe ends it the same way without a word. The pages are whole either way.
TEST(StandardOutput, AFailedWriteFailsTheRun) {
  const std::vector<std::string> site = {"--base-url", "www.example.com", "--web-root", "site"};
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool with_site;
    bool converts;  // a run that writes: its pages are converted whole before the summary fails
  } cases[] = {
      {"--help", {"--help"}, false, false},
      {"--version", {"--version"}, false, false},
      {"--diff", {"--diff"}, true, false},
      {"--dry-run", {"-n"}, true, false},
      {"a run that writes", {"--no-backups"}, true, true},
      {"--report -", {"--report", "-", "-n"}, true, false},
  };
  const std::string kNamed = "zolvane-cli: standard output: No space left on device\n";
  for (const auto& c : cases) {
    for (OutputKind kind : {kFullDevice, kClosedPipe}) {
      SCOPED_TRACE(std::string(c.what) + (kind == kFullDevice ? " on the full device" : " on a closed pipe"));
      TempDir temp;
      WriteChangingSite(temp, 200);
      std::vector<std::string> args = c.with_site ? site : std::vector<std::string>();
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Ended ended = RunWithOutput(args, temp.path, kind);
      EXPECT_EQ(ended.exit_code, 1) << ended.err;
      if (kind == kFullDevice) EXPECT_NE(ended.err.find(kNamed), std::string::npos) << ended.err;
      else EXPECT_EQ(ended.err.find("standard output"), std::string::npos) << ended.err;
      const std::string first = temp.Read("site/p0.html");
      EXPECT_EQ(first, c.converts ? "<a href=\"p0.html\">p</a>\n" : "<a href=\"http://www.example.com/p0.html\">p</a>\n");
    }
  }
}

// Folders the run cannot write to are refused before any page is touched (exit 64), for the
// redirected results as for the report. Root may write anywhere but where the system forbids it.
TEST(OutputPlaces, FoldersThatCannotBeWrittenAreRefusedFirst) {
  TempDir temp;
  WriteChangingSite(temp, 3);
  fs::create_directories(temp.Join("locked"));
  ASSERT_EQ(0, chmod(temp.Join("locked").c_str(), 0555));
  const bool as_root = geteuid() == 0;
  const std::string locked = as_root ? "/sys/kernel" : temp.Join("locked");
  if (as_root) {
    ASSERT_EQ(0, access("/sys/kernel", F_OK)) << "no folder a root cannot write";
  }
  const std::vector<std::vector<std::string>> cases = {
      {"--redirect", locked},
      {"--redirect", locked, "-n"},
      {"--report", locked + "/links.csv"},
      {"--report", locked + "/links.csv", "-n"},
  };
  for (const auto& options : cases) {
    std::vector<std::string> args = {"--base-url", "www.example.com", "--web-root", "site"};
    args.insert(args.end(), options.begin(), options.end());
    ProcessRun result = RunProcess(ZOLVANE_CLI_PATH, args, "", temp.path, temp.path);
    EXPECT_EQ(result.exit_code, 64) << options[0] << "\n" << result.err;
    EXPECT_NE(result.err.find("zolvane-cli: " + locked), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("cannot be written"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(temp.Exists("site/p0.html.bak"));
    EXPECT_EQ(temp.Read("site/p0.html"), "<a href=\"http://www.example.com/p0.html\">p</a>\n");
  }
  chmod(temp.Join("locked").c_str(), 0755);
}

// A report named through a link replaces the link's target, which keeps its rights; the link
// stays a link.
TEST(OutputPlaces, AReportThroughALink) {
  TempDir temp;
  temp.Write("site/p.html", "<a href=\"/gone.html\">");
  temp.Write("reports/links.csv", "old report");
  ASSERT_EQ(0, chmod(temp.Join("reports/links.csv").c_str(), 0640));
  ASSERT_EQ(0, symlink("reports/links.csv", temp.Join("latest.csv").c_str()));
  ProcessRun result = RunProcess(ZOLVANE_CLI_PATH,
                                 {"--base-url", "www.example.com", "--web-root", "site", "--report", "latest.csv"}, "",
                                 temp.path, temp.path);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  struct stat info;
  ASSERT_EQ(0, lstat(temp.Join("latest.csv").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(temp.Read("reports/links.csv"), "page,line,link,problem\r\np.html,1,gone.html,missing\r\n");
  ASSERT_EQ(0, stat(temp.Join("reports/links.csv").c_str(), &info));
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The diff of pages whose names hold blanks, quotes, backslashes and tabs is the same text from
// run to run, and the system's patch -p1 turns a copy of the site into what the real run writes.
TEST(DiffOutput, PatchAppliesItToNamesOfEveryKind) {
  if (std::system("patch --version > /dev/null 2>&1") != 0) FAIL() << "patch is not installed (scripts/setup.sh)";
  TempDir temp;
  const char* const names[] = {"plain.html", "my dir/a b.html", "say \"hi\".html", "back\\slash.html",
                               "tab\there.html", "z/last.html", "a/first.html"};
  // Written and read by their bytes: the test folder's own helpers take a backslash for a separator.
  for (const char* name : names) {
    const fs::path page = fs::path(temp.path) / "site" / name;
    fs::create_directories(page.parent_path());
    std::ofstream(page, std::ios::binary) << "<a href=\"http://www.example.com/plain.html\">x</a>\n<p>kept</p>\n";
  }
  const std::vector<std::string> args = {"--base-url", "www.example.com", "--web-root", "site", "--diff"};
  ProcessRun first = RunProcess(ZOLVANE_CLI_PATH, args, "", temp.path, temp.path);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ProcessRun second = RunProcess(ZOLVANE_CLI_PATH, args, "", temp.path, temp.path);
  EXPECT_EQ(first.out, second.out);
  // Each folder's entries in the byte order of their names.
  EXPECT_LT(first.out.find("--- a/a/first.html"), first.out.find("--- a/my dir/a b.html\t"));
  EXPECT_LT(first.out.find("--- \"a/back\\\\slash.html\""), first.out.find("--- a/plain.html"));
  EXPECT_LT(first.out.find("--- a/plain.html"), first.out.find("--- a/z/last.html"));

  const std::string diff = first.out.substr(0, first.out.find("Files found: "));
  temp.Write("site.diff", diff);
  fs::copy(temp.Join("site"), temp.Join("patched"), fs::copy_options::recursive);
  const std::string command =
      "cd '" + temp.Join("patched") + "' && patch -s -p1 < '" + temp.Join("site.diff") + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << diff;
  ProcessRun real = RunProcess(ZOLVANE_CLI_PATH, {"--base-url", "www.example.com", "--web-root", "site", "--no-backups"},
                               "", temp.path, temp.path);
  ASSERT_EQ(real.exit_code, 0) << real.err;
  for (const char* name : names) {
    const std::string page = std::string("/") + name;
    EXPECT_EQ(ReadAll(temp.path + "/patched" + page), ReadAll(temp.path + "/site" + page)) << name;
    EXPECT_EQ(ReadAll(temp.path + "/site" + page), "<a href=\"" + std::string(strchr(name, '/') ? "../" : "") +
                                                       "plain.html\">x</a>\n<p>kept</p>\n")
        << name;
  }
}
