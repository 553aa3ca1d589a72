// e2e_test.cpp: zolvane-cli run as a process on fixture trees: whole output trees and logs
// compared with the expected ones, exit statuses, and input that is not a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/e2e/run_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Fixtures() { return NativeBuildPath(ZOLVANE_E2E_FIXTURES); }
std::string CliPath() { return NativeBuildPath(ZOLVANE_CLI_PATH); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every regular file below dir, by relative path with '/', and its bytes.
std::map<std::string, std::string> ReadTree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) tree[fs::relative(entry.path(), dir).generic_string()] = ReadFile(entry.path());
  return tree;
}

// Names that differ between the two trees, and those whose bytes differ, for a readable failure.
std::string TreeDifference(const std::map<std::string, std::string>& expected,
                           const std::map<std::string, std::string>& actual) {
  std::string difference;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) difference += "missing: " + name + "\n";
    else if (found->second != bytes) difference += "differs: " + name + "\n--- got:\n" + found->second + "\n";
  }
  for (const auto& entry : actual)
    if (!expected.count(entry.first)) difference += "unexpected: " + entry.first + "\n";
  return difference;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A scratch directory with a copy of the fixture site and room for the run's output.
struct CliRun {
  TempDir temp;
  CliRun() {
    fs::copy(Fixtures() + "/site", temp.Join("site"), fs::copy_options::recursive);
    fs::create_directories(temp.Join("scratch"));
  }
  ProcessRun Cli(std::vector<std::string> args) {
    return RunProcess(CliPath(), args, "", temp.path, temp.Join("scratch"));
  }
  std::vector<std::string> SiteArgs() { return {"--base-url", "www.example.com", "--web-root", "site"}; }
};

const char kSummaryAll[] = "Files found: 4, files processed: 4, bytes processed: 615, URLs converted: 10\n";

// The summary's lines: the figures, the pages by outcome with the backups, and where the results are.
std::vector<std::string> SummaryLines(const std::string& out) {
  std::istringstream lines(WithoutCarriageReturns(out));
  std::vector<std::string> summary;
  for (std::string line; std::getline(lines, line);) summary.push_back(line + "\n");
  return summary;
}

// A directory below the run's directory as the program names it in full, ending in its separator
// as a web root does.
std::string FullDir(const TempDir& temp, const char* relative) {
  return (fs::path(temp.path) / relative / "").make_preferred().string();
}

TEST(EndToEnd, ConversionTrees) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int runs;
    const char* compared;  // the directory of the run compared with the expected tree
    const char* expected;
    const char* pages;     // the summary's pages line of the last run
  };
  const std::vector<Case> cases = {
      {"in place with backups", {}, 1, "site", "expected/inplace-baks",
       "Pages converted: 3, unchanged: 1, failed: 0; backups written: 3\n"},
      {"in place without backups", {"--no-backups"}, 1, "site", "expected/inplace-nobaks",
       "Pages converted: 3, unchanged: 1, failed: 0; backups written: 0\n"},
      {"redirected without backups", {"--redirect", "out", "--no-backups"}, 1, "out", "expected/redirect",
       "Pages converted: 3, unchanged: 1, failed: 0; backups written: 0\n"},
      // The second run keeps each copy of the first as its backup, the unchanged page's too.
      {"redirected twice with backups", {"--redirect", "out"}, 2, "out", "expected/redirect-twice",
       "Pages converted: 3, unchanged: 1, failed: 0; backups written: 4\n"},
  };
  for (const auto& c : cases) {
    CliRun run;
    fs::create_directories(run.temp.Join("out"));
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> summary;
    for (int i = 0; i < c.runs; ++i) {
      ProcessRun result = run.Cli(args);
      ASSERT_EQ(result.exit_code, 0) << c.what << "\n" << result.err;
      summary = SummaryLines(result.out);
      ASSERT_EQ(summary.size(), 3u) << c.what << "\n" << result.out;
      EXPECT_EQ(summary[0], kSummaryAll) << c.what;
    }
    EXPECT_EQ(summary[1], c.pages) << c.what;
    if (std::string(c.compared) == "out") {
      const std::string out = FullDir(run.temp, "out");
      EXPECT_EQ(summary[2], "Results: in " + out.substr(0, out.size() - 1) + "\n") << c.what;
    } else {
      EXPECT_EQ(summary[2], "Results: in place in " + FullDir(run.temp, "site") + "\n") << c.what;
    }
    EXPECT_EQ(TreeDifference(ReadTree(Fixtures() + "/" + c.expected), ReadTree(run.temp.Join(c.compared))), "")
        << c.what;
    if (std::string(c.compared) == "out") {
      EXPECT_EQ(TreeDifference(ReadTree(Fixtures() + "/site"), ReadTree(run.temp.Join("site"))), "")
          << c.what << ": the site itself stays as it was";
    }
  }
}

// A copy of today's pages: with the extended link forms their https://, protocol-relative,
// unquoted, srcset and refresh links of the site and of its other address convert, so do the
// url() and @import links of its style sheet (taken outside the filter) and of its <style> and
// style attribute, and links to folders (a relative one too) end in their index file; without
// them the run is the double-quoted pass's alone.
TEST(EndToEnd, ExtendedLinkForms) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* expected;
    const char* summary;
  };
  const std::vector<Case> cases = {
      {"extended", {"--extended", "--alias", "example.com", "--index-file", "index.html"}, "expected/modern-extended",
       "Files found: 4, files processed: 4, bytes processed: 1554, URLs converted: 22\n"},
      {"without the extension", {}, "expected/modern-plain",
       "Files found: 3, files processed: 3, bytes processed: 1133, URLs converted: 4\n"},
  };
  for (const auto& c : cases) {
    TempDir temp;
    fs::copy(Fixtures() + "/modern-site", temp.Join("site"), fs::copy_options::recursive);
    std::vector<std::string> args = {"--base-url", "www.example.com", "--web-root", "site", "--no-backups"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessRun result = RunProcess(CliPath(), args, "", temp.path, temp.path);
    ASSERT_EQ(result.exit_code, 0) << c.what << "\n" << result.err;
    EXPECT_EQ(SummaryLines(result.out).at(0), c.summary) << c.what;
    EXPECT_EQ(TreeDifference(ReadTree(Fixtures() + "/" + c.expected), ReadTree(temp.Join("site"))), "") << c.what;
  }
}

// The log with its times and the scratch directory masked, and the file lines of each run in
// name order (the listing order is the file system's own).
std::string MaskedLog(std::string log, const std::string& root) {
  log = WithoutCarriageReturns(log);
  for (size_t at; (at = log.find(root)) != std::string::npos;) log.replace(at, root.size(), "<ROOT>");
  std::replace(log.begin(), log.end(), '\\', '/');
  log = std::regex_replace(log, std::regex("\\[[A-Z][a-z]+ [0-9]{2}, [0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}[AP]M\\]"),
                           "[<DATE>]");
  log = std::regex_replace(log, std::regex("\\[[0-9]{2}:[0-9]{2}:[0-9]{2}\\]"), "[<TIME>]");
  std::istringstream lines(log);
  std::string line, masked;
  std::vector<std::string> file_lines;
  while (std::getline(lines, line)) {
    if (line.rfind("[<TIME>] ", 0) == 0) {
      file_lines.push_back(line);
      continue;
    }
    std::sort(file_lines.begin(), file_lines.end());
    for (const auto& file_line : file_lines) masked += file_line + "\n";
    file_lines.clear();
    masked += line + "\n";
  }
  return masked;
}

TEST(EndToEnd, LogOfTwoRuns) {
  CliRun run;
  std::vector<std::string> args = run.SiteArgs();
  args.insert(args.end(), {"--log", "run.log"});
  ASSERT_EQ(run.Cli(args).exit_code, 0);
  // The second run finds nothing left to convert and appends to the same log.
  ASSERT_EQ(run.Cli(args).exit_code, 0);
  EXPECT_EQ(MaskedLog(run.temp.Read("run.log"), run.temp.path), ReadFile(Fixtures() + "/expected/two-runs.log"));
}

TEST(EndToEnd, ExitStatusOfTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool blocked_tree;  // the redirection tree holds a file where the directory docs belongs
    int exit_code;
    const char* on_stderr;
  };
  const std::vector<Case> cases = {
      {"no file matches", {"--filter", "*.none"}, false, 3, "no file matches the filter \"*.none\"\n"},
      {"file errors skipped, logged", {"--redirect", "out", "--log", "run.log"}, true, 4, "failed: "},
      {"file errors skipped, not logged", {"--redirect", "out", "--on-error", "skip"}, true, 4, "failed: "},
      {"stopped at the first error", {"--redirect", "out", "--on-error", "stop"}, true, 5,
       "zolvane-cli: stopped at the first failure (--on-error stop)"},
      // The phases are named when someone watches (-v; a terminal), not in a script's mail.
      {"stopped at the first error, verbose", {"--redirect", "out", "--on-error", "stop", "-v"}, true, 5,
       "Processing files..."},
  };
  for (const auto& c : cases) {
    CliRun run;
    fs::create_directories(run.temp.Join("out"));
    if (c.blocked_tree) run.temp.Write("out/docs", "not a directory");
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessRun result = run.Cli(args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what << "\n" << result.err;
    EXPECT_NE(WithoutCarriageReturns(result.err).find(c.on_stderr), std::string::npos) << c.what << "\n" << result.err;
    EXPECT_NE(WithoutCarriageReturns(result.out).rfind("Files found: ", 0), std::string::npos) << c.what;
  }
}

// Every message on standard error is one line of the form "zolvane-cli: [PATH: ]reason", each once;
// only the run's phases stand beside them. None of the window's box or status texts is left.
TEST(EndToEnd, MessagesInTheCommandLinesForm) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool blocked_tree;
    int exit_code;
    std::string expected_line;  // below the run's directory: "<DIR>" stands for its full path
  };
  const std::vector<Case> cases = {
      {"no file matches", {"--filter", "*.none"}, false, 3,
       "zolvane-cli: <DIR>site" + std::string(1, fs::path::preferred_separator) +
           ": no file matches the filter \"*.none\""},
      {"a web root that is a file", {"--web-root", "page.txt"}, false, 64,
       "zolvane-cli: page.txt: not a directory (--web-root)"},
      {"pages that failed, skipped", {"--redirect", "out", "--on-error", "skip"}, true, 4, ""},
      {"pages that failed, stopped", {"--redirect", "out", "--on-error", "stop"}, true, 5,
       "zolvane-cli: stopped at the first failure (--on-error stop); the pages not reached are as they were"},
  };
  const std::vector<std::string> phases = {"Starting up...", "Scanning directories...", "Processing files..."};
  for (const auto& c : cases) {
    CliRun run;
    fs::create_directories(run.temp.Join("out"));
    run.temp.Write("page.txt", "not a directory");
    if (c.blocked_tree) run.temp.Write("out/docs", "not a directory");
    // A case that names its own web root gives it in place of the site's.
    std::vector<std::string> args = run.SiteArgs();
    if (c.options.front() == "--web-root") args.resize(2);
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessRun result = run.Cli(args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what << "\n" << result.err;
    std::istringstream lines(WithoutCarriageReturns(result.err));
    std::vector<std::string> messages;
    for (std::string line; std::getline(lines, line);) {
      bool phase = std::any_of(phases.begin(), phases.end(),
                               [&](const std::string& p) { return line.rfind(p, 0) == 0; });
      if (phase) continue;
      EXPECT_EQ(line.rfind("zolvane-cli: ", 0), 0u) << c.what << ": " << line;
      EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 0) << c.what << ": twice: " << line;
      messages.push_back(line);
    }
    std::string expected = c.expected_line;
    const size_t dir = expected.find("<DIR>");
    if (dir != std::string::npos) expected.replace(dir, 5, FullDir(run.temp, ""));
    if (!expected.empty()) {
      EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end()) << c.what << "\n" << result.err;
    }
    for (const char* window_text : {"Error: ", "An error happened", "Skipping the file", "Processing is finished",
                                    "Stopped processing", "No files found", "Access denied"})
      EXPECT_EQ(result.err.find(window_text), std::string::npos) << c.what << "\n" << result.err;
  }
}

// A redirection directory whose parent exists is made for the run and said so; a preview makes
// nothing and still counts every page, those of the web root's own folder too.
TEST(EndToEnd, RedirectionDirectoryMadeForTheRun) {
  CliRun run;
  std::vector<std::string> args = run.SiteArgs();
  args.insert(args.end(), {"--redirect", "new-tree"});
  std::vector<std::string> preview = args;
  preview.push_back("-n");
  ProcessRun previewed = run.Cli(preview);
  EXPECT_EQ(previewed.exit_code, 0) << previewed.err;
  EXPECT_FALSE(run.temp.Exists("new-tree"));
  const std::vector<std::string> summary = SummaryLines(previewed.out);
  ASSERT_GE(summary.size(), 2u) << previewed.out;
  EXPECT_EQ(summary[1], "Pages converted: 3, unchanged: 1, failed: 0; backups to write: 0\n") << previewed.out;

  ProcessRun result = run.Cli(args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string made = (fs::path(run.temp.path) / "new-tree").make_preferred().string();
  EXPECT_NE(WithoutCarriageReturns(result.err).find("zolvane-cli: " + made + ": directory created for the results (--redirect)\n"),
            std::string::npos) << result.err;
  EXPECT_EQ(SummaryLines(result.out)[1], "Pages converted: 3, unchanged: 1, failed: 0; backups written: 0\n");
  EXPECT_TRUE(run.temp.Exists("new-tree/index.html"));
}

// Every failed page is named by its full path with the system's reason in words, with or without a
// log, quiet or not; pages that went well get no line.
TEST(EndToEnd, FailuresAreNamedInWords) {
  const std::vector<std::vector<std::string>> variants = {
      {}, {"--quiet"}, {"--log", "run.log"}, {"--on-error", "stop"}};
  for (const auto& variant : variants) {
    CliRun run;
    fs::create_directories(run.temp.Join("out"));
    run.temp.Write("out/docs", "not a directory");
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), {"--redirect", "out"});
    args.insert(args.end(), variant.begin(), variant.end());
    ProcessRun result = run.Cli(args);
    std::string err = WithoutCarriageReturns(result.err);
    std::string what = variant.empty() ? "plain" : variant[0];
    const std::string guide = (fs::path(run.temp.path) / "site" / "docs" / "guide.html").make_preferred().string();
    const std::string deep = (fs::path(run.temp.path) / "site" / "docs" / "sub" / "deep.htm").make_preferred().string();
    const std::string failed = ": failed: ";
    size_t at = err.find("zolvane-cli: " + guide + failed);
    if (at == std::string::npos) at = err.find("zolvane-cli: " + deep + failed);
    ASSERT_NE(at, std::string::npos) << what << "\n" << err;
    std::string reason = err.substr(err.find(failed, at) + failed.size());
    reason = reason.substr(0, reason.find('\n'));
    EXPECT_TRUE(std::regex_search(reason, std::regex("^[A-Z][a-z]+ [a-z]"))) << what << ": " << reason;
    EXPECT_EQ(err.find("index.html"), std::string::npos) << what << "\n" << err;
  }
}

TEST(EndToEnd, FileErrorsAreLoggedAndTheRestConverted) {
  CliRun run;
  fs::create_directories(run.temp.Join("out"));
  run.temp.Write("out/docs", "not a directory");
  std::vector<std::string> args = run.SiteArgs();
  args.insert(args.end(), {"--redirect", "out", "--log", "run.log", "--quiet"});
  ProcessRun result = run.Cli(args);
  EXPECT_EQ(result.exit_code, 4);
  std::string log = MaskedLog(run.temp.Read("run.log"), run.temp.path);
  EXPECT_NE(log.find("[<TIME>] Error: <ROOT>/site/docs/guide.html: "), std::string::npos) << log;
  EXPECT_NE(log.find("[<TIME>] Error: <ROOT>/site/docs/sub/deep.htm: "), std::string::npos) << log;
  EXPECT_NE(log.find("Successful finish (one or more file skipped)"), std::string::npos) << log;
  EXPECT_EQ(run.temp.Read("out/index.html"), ReadFile(Fixtures() + "/expected/redirect/index.html"));
  EXPECT_EQ(SummaryLines(result.out).at(1), "Pages converted: 1, unchanged: 1, failed: 2; backups written: 0\n");
  // Quiet: the two errors and nothing else.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
}

// A restore after a run gives back the tree before it, with the extended forms too; a page edited
// since its conversion is left as it is, with its backup, and named.
TEST(EndToEnd, RestoreUndoesARun) {
  struct Case {
    const char* what;
    const char* fixture;
    std::vector<std::string> options;
    const char* pages;         // the restore's pages line
    const char* pages_edited;  // the same, one page edited before the restore
  };
  const std::vector<Case> cases = {
      {"double-quoted links", "site", {}, "Pages restored: 3, left as they are: 0, failed: 0\n",
       "Pages restored: 2, left as they are: 1, failed: 0\n"},
      {"extended forms and a style sheet", "modern-site", {"--extended", "--alias", "example.com"},
       "Pages restored: 4, left as they are: 0, failed: 0\n", "Pages restored: 3, left as they are: 1, failed: 0\n"},
  };
  for (const auto& c : cases) {
    for (const bool edit : {false, true}) {
      TempDir temp;
      const std::string fixture = Fixtures() + "/" + c.fixture;
      fs::copy(fixture, temp.Join("site"), fs::copy_options::recursive);
      std::vector<std::string> args = {"--base-url", "www.example.com", "--web-root", "site"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      ProcessRun converted = RunProcess(CliPath(), args, "", temp.path, temp.path);
      ASSERT_EQ(converted.exit_code, 0) << c.what << "\n" << converted.err;
      ASSERT_NE(TreeDifference(ReadTree(fixture), ReadTree(temp.Join("site"))), "") << c.what;

      std::map<std::string, std::string> expected = ReadTree(fixture);
      std::string edited_page;
      if (edit) {
        // The first converted page is edited after the run: it and its backup stay as they are.
        for (const auto& [name, bytes] : ReadTree(temp.Join("site"))) {
          if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) {
            edited_page = name.substr(0, name.size() - 4);
            break;
          }
        }
        ASSERT_FALSE(edited_page.empty()) << c.what;
        const fs::path page = temp.Join("site") + "/" + edited_page;
        std::string text = ReadFile(page) + "<p>edited</p>\n";
        std::ofstream(page, std::ios::binary | std::ios::trunc) << text;
        expected[edited_page] = text;
        expected[edited_page + ".bak"] = ReadFile(fixture + "/" + edited_page);
      }

      std::vector<std::string> restore = args;
      restore.insert(restore.end(), {"--restore", "-v"});
      // Its preview changes nothing and counts what it then does.
      const auto converted_tree = ReadTree(temp.Join("site"));
      std::vector<std::string> preview = restore;
      preview.push_back("-n");
      ProcessRun previewed = RunProcess(CliPath(), preview, "", temp.path, temp.path);
      ASSERT_EQ(previewed.exit_code, 0) << c.what << "\n" << previewed.err;
      EXPECT_EQ(TreeDifference(converted_tree, ReadTree(temp.Join("site"))), "") << c.what << ": the preview";
      const std::vector<std::string> preview_summary = SummaryLines(previewed.out);
      ASSERT_EQ(preview_summary.size(), 3u) << previewed.out;
      EXPECT_EQ(preview_summary[1], edit ? c.pages_edited : c.pages) << c.what << ": the preview";

      ProcessRun restored = RunProcess(CliPath(), restore, "", temp.path, temp.path);
      ASSERT_EQ(restored.exit_code, 0) << c.what << "\n" << restored.err;
      EXPECT_EQ(TreeDifference(expected, ReadTree(temp.Join("site"))), "") << c.what << (edit ? ", one edited" : "");
      const std::vector<std::string> summary = SummaryLines(restored.out);
      ASSERT_EQ(summary.size(), 3u) << restored.out;
      if (edit) {
        EXPECT_NE(restored.err.find(edited_page.substr(edited_page.rfind('/') + 1) + ": skipped: left as it is"),
                  std::string::npos)
            << restored.err;
      }
      EXPECT_EQ(summary[1], edit ? c.pages_edited : c.pages) << c.what;
      // -v names each page restored, as it names the pages a run converts.
      const std::string err = WithoutCarriageReturns(restored.err);
      size_t named = 0;
      for (size_t at = err.find(": restored from its backup\n"); at != std::string::npos;
           at = err.find(": restored from its backup\n", at + 1))
        ++named;
      const std::string pages_line = edit ? c.pages_edited : c.pages;
      EXPECT_EQ(std::to_string(named), pages_line.substr(16, pages_line.find(',') - 16)) << restored.err;
      EXPECT_EQ(summary[2], "Results: in place in " + FullDir(temp, "site") + "\n") << c.what;
    }
  }
}

// Every regular file below dir with its modification time, to show that a preview touched nothing.
std::map<std::string, fs::file_time_type> TreeTimes(const fs::path& dir) {
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    times[fs::relative(entry.path(), dir).generic_string()] = entry.last_write_time();
  return times;
}

// A preview (-n, or --diff) writes nothing, not even the log, and gives the figures and exit status
// of the real run that follows it; its diff, applied to the pages, gives what the real run writes.
TEST(EndToEnd, APreviewWritesNothingAndCountsTheRealRun) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* compared;  // where the real run's results are
  };
  const std::vector<Case> cases = {
      {"in place with backups", {}, "site"},
      {"redirected", {"--redirect", "out"}, "out"},
      {"extended", {"--extended", "--no-backups"}, "site"},
  };
  for (const auto& c : cases) {
    for (const char* preview : {"-n", "--diff"}) {
      CliRun run;
      fs::create_directories(run.temp.Join("out"));
      fs::create_directories(run.temp.Join("logs"));
      std::vector<std::string> args = run.SiteArgs();
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {"--log", "logs/run.log"});
      // The log's folder an hour back: a log made and removed again would give it the time of now.
      // Where a folder's time cannot be set, its emptiness alone tells.
      const auto logs_time = fs::last_write_time(run.temp.Join("logs")) - std::chrono::hours(1);
      std::error_code timed;
      fs::last_write_time(run.temp.Join("logs"), logs_time, timed);
      const auto site_before = ReadTree(run.temp.Join("site"));
      const auto times_before = TreeTimes(run.temp.Join("site"));

      std::vector<std::string> preview_args = args;
      preview_args.push_back(preview);
      ProcessRun previewed = run.Cli(preview_args);
      EXPECT_EQ(TreeTimes(run.temp.Join("site")), times_before) << c.what << " " << preview;
      EXPECT_TRUE(fs::is_empty(run.temp.Join("out"))) << c.what << " " << preview;
      EXPECT_TRUE(fs::is_empty(run.temp.Join("logs"))) << c.what << " " << preview;
      if (!timed) {
        EXPECT_EQ(fs::last_write_time(run.temp.Join("logs")), logs_time) << "the log's folder is not touched";
      }
      EXPECT_EQ(TreeDifference(site_before, ReadTree(run.temp.Join("site"))), "") << c.what << " " << preview;

      ProcessRun real = run.Cli(args);
      EXPECT_EQ(previewed.exit_code, real.exit_code) << c.what << " " << preview;
      // The figures line, and the pages line but for its words on backups.
      std::string out = WithoutCarriageReturns(previewed.out);
      const size_t figures_at = out.find("Files found: ");
      ASSERT_NE(figures_at, std::string::npos) << out;
      const std::vector<std::string> preview_summary = SummaryLines(out.substr(figures_at));
      const std::vector<std::string> real_summary = SummaryLines(real.out);
      ASSERT_EQ(preview_summary.size(), 3u) << out;
      ASSERT_EQ(real_summary.size(), 3u) << real.out;
      EXPECT_EQ(preview_summary[0], real_summary[0]) << c.what << " " << preview;
      std::string pages = preview_summary[1];
      pages.replace(pages.find("backups to write"), 16, "backups written");
      EXPECT_EQ(pages, real_summary[1]) << c.what << " " << preview;
      EXPECT_EQ(preview_summary[2].compare(0, 45, "Results: none written (a preview); the run wo"), 0)
          << preview_summary[2];

      if (std::string(preview) == "--diff") {
        // Each page's diff names it by its path below the web root; applied, it gives the result.
        const std::string diff = out.substr(0, figures_at);
        EXPECT_NE(diff.find("--- a/"), std::string::npos) << diff;
        std::map<std::string, std::string> results = ReadTree(run.temp.Join(c.compared));
        for (auto it = results.begin(); it != results.end();) {
          const bool kept = it->first.size() > 4 && it->first.compare(it->first.size() - 4, 4, ".bak") != 0;
          it = kept ? std::next(it) : results.erase(it);
        }
        size_t files_in_diff = 0;
        for (size_t at = diff.find("+++ b/"); at != std::string::npos; at = diff.find("+++ b/", at + 1)) {
          const std::string name = diff.substr(at + 6, diff.find('\n', at) - at - 6);
          EXPECT_NE(results.find(name), results.end()) << name;
          ++files_in_diff;
        }
        EXPECT_EQ(files_in_diff, 3u) << c.what << "\n" << diff;
      }
    }
  }
}

// A run that converts pages again replaces the backups an earlier run left, and its summary says
// how many, as its preview does beforehand; a run that replaces none says nothing of it.
TEST(EndToEnd, TheSummarySaysWhichBackupsReplacedAnEarlierRuns) {
  struct Case {
    const char* what;
    std::vector<std::string> first;  // the runs before, each replacing none
    std::vector<std::string> again;  // the run that converts pages again
  };
  const std::vector<Case> cases = {
      {"in place, with the extended forms after a classic run", {""}, {"--extended"}},
      {"the tree's copies, a third time", {"--redirect=out", "--redirect=out"}, {"--redirect=out"}},
  };
  const std::regex backups("backups (written|to write): ([0-9]+)(, of which ([0-9]+) (replaced|would replace) a "
                           "backup of an earlier run)?\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CliRun run;
    fs::create_directories(run.temp.Join("out"));
    auto cli = [&](const std::vector<std::string>& extra) {
      std::vector<std::string> args = run.SiteArgs();
      for (const std::string& option : extra)
        if (!option.empty()) args.push_back(option);
      ProcessRun result = run.Cli(args);
      EXPECT_EQ(result.exit_code, 0) << result.err;
      // The words on backups: written, then of which how many and how.
      std::smatch found;
      const std::string out = WithoutCarriageReturns(result.out);
      EXPECT_TRUE(std::regex_search(out, found, backups)) << out;
      std::vector<std::string> words;
      for (size_t i = 0; i < found.size(); ++i) words.push_back(found[i].matched ? found[i].str() : "");
      return words;
    };
    for (const std::string& first : c.first) {
      const std::vector<std::string> words = cli({first});
      EXPECT_EQ(words[3], "") << words[0];
    }
    std::vector<std::string> preview = c.again;
    preview.push_back("-n");
    const std::vector<std::string> previewed = cli(preview);
    const auto before = ReadTree(run.temp.path);
    const std::vector<std::string> replaced = cli(c.again);
    ASSERT_NE(replaced[3], "") << replaced[0];
    EXPECT_EQ(replaced[5], "replaced");
    EXPECT_EQ(replaced[4], replaced[2]) << "every backup of this run replaced one";
    EXPECT_NE(replaced[4], "0");
    EXPECT_EQ(previewed[5], "would replace");
    EXPECT_EQ(previewed[4], replaced[4]);
    // A .bak there before holds, where the run replaced it, what its page or copy held before.
    size_t replaced_backups = 0;
    for (const auto& [name, bytes] : ReadTree(run.temp.path)) {
      const bool backup = name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0;
      if (!backup || !before.count(name)) continue;
      const auto page = before.find(name.substr(0, name.size() - 4));
      if (page != before.end() && bytes == page->second) ++replaced_backups;
    }
    EXPECT_EQ(std::to_string(replaced_backups), replaced[4]);
  }
}

// --report lists each link that leads nowhere, after a real run and after a preview alike; the
// summary says how many and where, and the log ends with the same after its summary.
TEST(EndToEnd, TheLinkReportListsTheLinksThatLeadNowhere) {
  const std::string expected =
      "page,line,link,problem\r\n"
      "docs/guide.html,2,../cgi-bin/find,missing\r\n"
      "docs/sub/deep.htm,2,../../img/logo.gif,missing\r\n"
      "index.html,2,style.css,missing\r\n"
      "index.html,3,img/bg.gif,missing\r\n"
      "index.html,5,docs/sub/deep.htm#top,anchor\r\n"
      "plain.htm,1,page.html,missing\r\n";
  for (const char* preview : {"-n", ""}) {
    CliRun run;
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), {"--report", "links.csv", "--log", "run.log"});
    if (*preview) args.push_back(preview);
    ProcessRun result = run.Cli(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(ReadFile(run.temp.Join("links.csv")), expected) << preview;
    const std::string report_full = (fs::path(run.temp.path) / "links.csv").make_preferred().string();
    const std::vector<std::string> summary = SummaryLines(result.out);
    ASSERT_EQ(summary.size(), 4u) << result.out;
    EXPECT_EQ(summary[2], "Links that lead nowhere: 6, listed in " + report_full + "\n");
    if (!*preview) {
      const std::string log = WithoutCarriageReturns(ReadFile(run.temp.Join("run.log")));
      const std::string last = "Link report: 6 links lead nowhere, listed in " + report_full + "\n";
      ASSERT_GE(log.size(), last.size()) << log;
      EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    }
  }
}

TEST(EndToEnd, RefusedCommandLinesExitWith64) {
  struct Case {
    std::vector<std::string> args;
    const char* stderr_text;  // the whole of it
  };
  const std::vector<Case> cases = {
      {{"--base-url", "www.example.com", "--web-root", "nowhere"}, "zolvane-cli: nowhere: no such directory (--web-root)\n"},
      {{"--base-url", "www.example.com/", "--web-root", "site"},
       "zolvane-cli: the address \"www.example.com/\" of --base-url must not end with a slash; please remove it\n"},
      {{"--web-root", "site"},
       "zolvane-cli: --base-url needs an address: the site's host name, optionally followed by a path\n"},
      {{"-q", "--base-url", "www.example.com", "--web-root", "site", "-x"},
       "zolvane-cli: unknown option -x (try zolvane-cli --help)\n"},
      {{"--base-url", "www.example.com", "--web-root", "site", "--", "more"},
       "zolvane-cli: unexpected argument \"more\" (try zolvane-cli --help)\n"},
      {{"--base-url", "www.example.com", "--web-root", "site", "--redirect", "site"}, nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site", "--on-error", "ask"}, nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site", "--colour"}, nullptr},
      {{"--base-url", "www.example.com", "--web-root"}, nullptr},
      {{"--base-url", "http://www.example.com", "--web-root", "site"}, nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site", "--redirect", "site/docs"}, nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site/docs", "--redirect", "."}, nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site", "--alias", "example.com"}, nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site", "--extended", "--alias", "https://example.com"},
       nullptr},
      {{"--base-url", "www.example.com", "--web-root", "site", "--restore", "--redirect", "scratch"},
       "zolvane-cli: --restore gives the pages in place their backups back and cannot be given with --redirect\n"},
  };
  for (const auto& c : cases) {
    CliRun run;
    ProcessRun result = run.Cli(c.args);
    EXPECT_EQ(result.exit_code, 64) << result.err;
    if (c.stderr_text) {
      EXPECT_EQ(WithoutCarriageReturns(result.err), c.stderr_text);
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(TreeDifference(ReadTree(Fixtures() + "/site"), ReadTree(run.temp.Join("site"))), "");
  }
}

// A log that cannot be written is refused before the run, naming the path and the reason; no log
// is left behind and no page touched.
TEST(EndToEnd, AnUnwritableLogIsRefusedBeforeTheRun) {
  const struct {
    const char* log;
    const char* named;  // the path as the message names it, below the run's directory
  } cases[] = {
      {"missing/run.log", "missing/run.log"},
      {".", ""},
      {"site/index.html/run.log", "site/index.html/run.log"},
  };
  for (const auto& c : cases) {
    CliRun run;
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), {"--log", c.log});
    ProcessRun result = run.Cli(args);
    EXPECT_EQ(result.exit_code, 64) << c.log << "\n" << result.err;
    std::string named = (fs::path(run.temp.path) / c.named).make_preferred().string();
    if (!*c.named) named = run.temp.path;
    std::string err = WithoutCarriageReturns(result.err);
    EXPECT_EQ(err.rfind("zolvane-cli: " + named, 0), 0u) << err;
    EXPECT_NE(err.find(": the log (--log) cannot be written: "), std::string::npos) << err;
    EXPECT_EQ(err.find('#'), std::string::npos) << err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(TreeDifference(ReadTree(Fixtures() + "/site"), ReadTree(run.temp.Join("site"))), "") << c.log;
  }
  // A log that can be written but does not exist yet is not made by the check alone.
  CliRun refused;
  ProcessRun result = refused.Cli({"--base-url", "http://www.example.com", "--web-root", "site", "--log", "new.log"});
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_FALSE(refused.temp.Exists("new.log"));
}

#ifndef _WIN32
// A report that the run could not write at its end is named with the system's reason for it, which
// the worker hands the terminal before its box; the conversion itself still went through.
TEST(EndToEnd, ReportThatCannotBeWrittenAtTheEndNamesWhy) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
  CliRun run;
  std::vector<std::string> args = run.SiteArgs();
  args.insert(args.end(), {"--report", "/dev/full"});
  ProcessRun result = run.Cli(args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("zolvane-cli: /dev/full: the link report (--report) cannot be written: " +
                            std::string(strerror(ENOSPC)) + "; the conversion itself is not affected"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("Link report: not written"), std::string::npos) << result.out;
}
#endif

#ifndef _WIN32
// Entries the walk leaves out are named on standard error with the reason, unless --quiet; a
// directory that can be entered but not listed is a failure, named even then. Pages that went
// through are named only with -v. A FIFO would hang the run and a link back up would walk the
// site again and again, so the summary also shows that each was passed by.
TEST(EndToEnd, LeftOutEntriesAreNamedAndPagesOnlyWithVerbose) {
  const bool as_root = geteuid() == 0;  // root lists any folder: the unlistable one is then left out
  struct Case {
    std::vector<std::string> options;
    bool names_skipped;
    bool names_pages;
  };
  const std::vector<Case> cases = {{{}, true, false}, {{"--quiet"}, false, false}, {{"-v"}, true, true}};
  for (const auto& c : cases) {
    CliRun run;
    const std::string site = run.temp.Join("site");
    ASSERT_EQ(mkfifo((site + "/fifo.html").c_str(), 0600), 0);
    fs::create_directory_symlink("..", site + "/docs/up");
    if (!as_root) {
      run.temp.Write("site/locked/hidden.html", "<a href=\"/index.html\">home</a>");
      fs::permissions(site + "/locked", fs::perms::owner_exec, fs::perm_options::replace);
    }
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessRun result = run.Cli(args);
    if (!as_root) fs::permissions(site + "/locked", fs::perms::owner_all, fs::perm_options::replace);
    const std::string err = WithoutCarriageReturns(result.err);
    const std::string what = c.options.empty() ? "plain" : c.options[0];

    EXPECT_EQ(result.exit_code, as_root ? 0 : 4) << what << "\n" << err;
    EXPECT_EQ(SummaryLines(result.out).at(0), kSummaryAll) << what;
    const std::vector<std::string> skipped = {
        "zolvane-cli: " + site + "/fifo.html: skipped: not a regular file\n",
        "zolvane-cli: " + site + "/docs/up: skipped: a symbolic link to a directory, which is not followed\n"};
    for (const std::string& line : skipped)
      EXPECT_EQ(err.find(line) != std::string::npos, c.names_skipped) << what << ": " << line << err;
    if (!as_root) {
      EXPECT_NE(err.find("zolvane-cli: " + site + "/locked: failed: Permission denied\n"), std::string::npos)
          << what << "\n" << err;
    }
    const std::regex page_line("zolvane-cli: .*: (converted [0-9]+ URLs?|unchanged \\(no URL to convert\\))\n");
    const auto named = std::distance(std::sregex_iterator(err.begin(), err.end(), page_line), std::sregex_iterator());
    EXPECT_EQ(named, c.names_pages ? 4 : 0) << what << "\n" << err;
    if (c.names_pages) {
      EXPECT_NE(err.find("zolvane-cli: " + site + "/index.html: converted 4 URLs\n"), std::string::npos) << err;
    }
    // In a pipe the walk's running counts would be a line for each page: there are none.
    EXPECT_EQ(err.find("(file "), std::string::npos) << what << "\n" << err;
  }
}
#endif

TEST(EndToEnd, VersionAndHelp) {
  CliRun run;
  ProcessRun version = run.Cli({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // The program is of the test's own width.
  EXPECT_EQ(WithoutCarriageReturns(version.out),
            "zolvane-cli 0.99 (" + std::to_string(sizeof(void*) * 8) + "-bit)\n");
  ProcessRun help = run.Cli({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--redirect DIR"), std::string::npos);
}

// The phases of a run are named when someone watches: with -v, and on a terminal (not here,
// where standard error is a file); errors and the summary are there either way.
TEST(EndToEnd, PhaseLinesOnlyForSomeoneWatching) {
  const struct {
    std::vector<std::string> options;
    bool phases;
  } cases[] = {{{}, false}, {{"-n"}, false}, {{"-v"}, true}, {{"-v", "--diff"}, true}};
  for (const auto& c : cases) {
    CliRun run;
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessRun result = run.Cli(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string err = WithoutCarriageReturns(result.err);
    for (const char* phase : {"Starting up...\n", "Scanning directories...\n"})
      EXPECT_EQ(err.find(phase) != std::string::npos, c.phases) << phase << "\n" << err;
    EXPECT_NE(result.out.find("Results: "), std::string::npos);
  }
}

// --report - puts the CSV alone on standard output and the summary on standard error; with
// --diff, which writes there too, it is refused before anything is done.
TEST(EndToEnd, ReportOnStandardOutput) {
  CliRun run;
  std::vector<std::string> args = run.SiteArgs();
  args.insert(args.end(), {"--report", "-", "--no-backups"});
  ProcessRun result = run.Cli(args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "page,line,link,problem\r\ndocs/guide.html,2,../cgi-bin/find,missing\r\n"
            "docs/sub/deep.htm,2,../../img/logo.gif,missing\r\nindex.html,2,style.css,missing\r\n"
            "index.html,3,img/bg.gif,missing\r\nindex.html,5,docs/sub/deep.htm#top,anchor\r\n"
            "plain.htm,1,page.html,missing\r\n");
  EXPECT_NE(WithoutCarriageReturns(result.err).find("Links that lead nowhere: 6, listed on standard output\n"),
            std::string::npos)
      << result.err;

  CliRun refused;
  const auto before = ReadTree(refused.temp.Join("site"));
  args = refused.SiteArgs();
  args.insert(args.end(), {"--report", "-", "--diff"});
  result = refused.Cli(args);
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("--report - and --diff"), std::string::npos) << result.err;
  EXPECT_EQ(TreeDifference(before, ReadTree(refused.temp.Join("site"))), "");
}

// A report that could not be put where it is asked for is refused before any page is touched.
TEST(EndToEnd, ReportPlaceCheckedBeforeTheRun) {
  CliRun run;
  const auto before = ReadTree(run.temp.Join("site"));
  run.temp.Write("plain", "a file where a folder is wanted");
  for (const std::string& report : {std::string("plain/links.csv"), std::string("none/links.csv"),
                                    std::string("site")}) {
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), {"--report", report});
    ProcessRun result = run.Cli(args);
    EXPECT_EQ(result.exit_code, 64) << report;
    EXPECT_NE(result.err.find("the link report (--report) cannot be written: "), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << report;
    EXPECT_EQ(TreeDifference(before, ReadTree(run.temp.Join("site"))), "") << report << ": nothing converted";
  }
}

// --fail-on-dead-links: 6 for a finished run with a link to nothing (the site's style sheet,
// images and more are not in the copy), whether or not the report is written; a file error's 4
// wins; a link to an anchor that is not there is no dead link.
TEST(EndToEnd, FailOnDeadLinks) {
  const struct {
    const char* what;
    std::vector<std::string> options;
    bool dead_links_removed;
    bool blocked_tree;
    int exit_code;
  } cases[] = {
      {"without the option", {}, false, false, 0},
      {"dead links, no report written", {"--fail-on-dead-links"}, false, false, 6},
      {"dead links, the report written", {"--fail-on-dead-links", "--report", "links.csv"}, false, false, 6},
      {"dead links in a preview", {"--fail-on-dead-links", "-n"}, false, false, 6},
      {"no dead link", {"--fail-on-dead-links"}, true, false, 0},
      {"dead links and a file error", {"--fail-on-dead-links", "--redirect", "out"}, false, true, 4},
  };
  for (const auto& c : cases) {
    CliRun run;
    if (c.dead_links_removed) {
      for (const char* file : {"style.css", "img/bg.gif", "img/logo.gif", "page.html", "cgi-bin/find"})
        run.temp.Write(std::string("site/") + file, "");
    }
    fs::create_directories(run.temp.Join("out"));
    if (c.blocked_tree) run.temp.Write("out/docs", "not a directory");
    std::vector<std::string> args = run.SiteArgs();
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessRun result = run.Cli(args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what << "\n" << result.err;
    const bool report_asked = std::find(c.options.begin(), c.options.end(), "--report") != c.options.end();
    EXPECT_EQ(run.temp.Exists("links.csv"), report_asked) << c.what;
    EXPECT_EQ(result.out.find("Links that lead nowhere: ") != std::string::npos, report_asked) << c.what;
  }
}

}  // namespace
