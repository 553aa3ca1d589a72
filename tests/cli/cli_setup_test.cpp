// cli_setup_test.cpp: from options to the job's settings, and the refusals that exit with 64.
#include "cli/cli_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_settings.h"
#include "job/activity_log.h"
#include "job/job_state.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks that PrepareJob turns command-line options into a PreparedJob and returns 0, or returns
// kExitUsage with a message for the user. Each test builds a small site in a temporary directory,
// starts from options that would be accepted, and changes the part under test. The last test goes
// one step further: ApplyJobSettings takes the options and the prepared job and writes the global
// settings_store and log_path, so PrepareJob has to succeed first. Those globals outlive a single
// call, which that test uses to check that a later run replaces what an earlier one set.
CliOptions SiteOptions(const TempDir& temp) {
  CliOptions options;
  options.base_url = "www.example.com";
  options.web_root = temp.Join("site");
  return options;
}

TEST(CliSetup, ErrorModeFollowsWhetherAnyoneCanAnswer) {
  TempDir temp;
  temp.Write("site/index.htm", "x");
  struct Case {
    int given;
    bool answerable;
    int result;
    int mode;
  };
  const Case cases[] = {
      {-1, true, 0, kErrorsAsk},         {-1, false, 0, kErrorsSkip},
      {kErrorsAsk, true, 0, kErrorsAsk}, {kErrorsAsk, false, kExitUsage, -1},
      {kErrorsStop, false, 0, kErrorsStop},
  };
  for (const auto& c : cases) {
    CliOptions options = SiteOptions(temp);
    options.on_error = c.given;
    PreparedJob job;
    std::string message;
    EXPECT_EQ(PrepareJob(options, c.answerable, &job, &message), c.result);
    if (c.result == 0) EXPECT_EQ(job.settings.corrupt_files_action, c.mode);
    else EXPECT_NE(message.find("--on-error ask"), std::string::npos) << message;
  }
}

// Each refusal is one line in the options' terms, the path it is about in front where there is
// one; none speaks of typing or of Help as the window's boxes do.
TEST(CliSetup, RefusalsNameThePathAndTheOption) {
  TempDir temp;
  temp.Write("site/docs/index.htm", "x");
  temp.Write("high/www.example.com/index.htm", "x");
  temp.Write("out/keep", "");
  ScopedCurrentDir in(temp.path);
  struct Case {
    const char* what;
    void (*change)(CliOptions&);
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a web root that does not exist", [](CliOptions& o) { o.web_root = "nowhere"; },
       "zolvane-cli: nowhere: no such directory (--web-root)"},
      {"a starting directory that does not exist",
       [](CliOptions& o) {
         o.start = "site/none";
         o.has_start = true;
       },
       "zolvane-cli: site/none: no such directory (--start)"},
      {"a starting directory outside the web root",
       [](CliOptions& o) {
         o.web_root = "site/docs";
         o.start = "out";
         o.has_start = true;
       },
       "zolvane-cli: out: --start must be the directory of --web-root (site/docs) or one below it"},
      {"no Base URL", [](CliOptions& o) { o.base_url.clear(); },
       "zolvane-cli: --base-url needs an address: the site's host name, optionally followed by a path"},
      {"a Base URL with a slash at the end", [](CliOptions& o) { o.base_url = "www.example.com/"; },
       "zolvane-cli: the address \"www.example.com/\" of --base-url must not end with a slash; please remove it"},
      {"a Base URL with another scheme", [](CliOptions& o) { o.base_url = "ftp://www.example.com"; },
       "zolvane-cli: the address \"ftp://www.example.com\" of --base-url is written without a scheme such as "
       "\"ftp://\" in front, for example example.com/docs"},
      {"a Base URL with a query", [](CliOptions& o) { o.base_url = "www.example.com/docs?x=1"; },
       "zolvane-cli: the address \"www.example.com/docs?x=1\" of --base-url is a host name and a folder path"},
      {"an empty filter", [](CliOptions& o) { o.filter.clear(); },
       "zolvane-cli: --filter needs a pattern of file names, such as \"*.htm*\""},
      {"a redirection directory that does not exist",
       [](CliOptions& o) {
         o.redirect = "none/gone";
         o.has_redirect = true;
       },
       "zolvane-cli: none/gone: no such directory (--redirect)"},
      {"the web root as the redirection directory",
       [](CliOptions& o) {
         o.redirect = "site";
         o.has_redirect = true;
       },
       "zolvane-cli: site: --redirect names the web root itself, whose pages would be overwritten while they "
       "are read; give a directory outside --web-root"},
      {"a web root one folder above the site's own",
       [](CliOptions& o) { o.web_root = "high"; },
       "zolvane-cli: " + temp.Join("high") + ": holds no page matching the filter, but a folder named as the "
       "Base URL's host (the way a mirroring tool saves a site); give --web-root " +
           temp.Join("high/www.example.com") + Sep("/")},
      {"redirection without a directory",
       [](CliOptions& o) {
         o.redirect.clear();
         o.has_redirect = true;
       },
       "zolvane-cli: --redirect needs a directory"},
      // The command line's own checks come after the site folder and before the redirection.
      {"--alias without --extended and a redirection that does not exist",
       [](CliOptions& o) {
         o.aliases = {"old.example.com"};
         o.redirect = "none/gone";
         o.has_redirect = true;
       },
       "zolvane-cli: --alias needs --extended"},
      {"a log that cannot be written",
       [](CliOptions& o) {
         o.log = "missing/run.log";
         o.has_log = true;
       },
       "zolvane-cli: " + temp.Join("missing/run.log") + ": the log (--log) cannot be written: "},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.base_url = "www.example.com";
    options.web_root = "site";
    c.change(options);
    PreparedJob job;
    std::string message;
    EXPECT_EQ(PrepareJob(options, false, &job, &message), kExitUsage) << c.what;
    EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.what;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    for (const char* window_word : {"typed", "Help", "click", "Please"})
      EXPECT_EQ(message.find(window_word), std::string::npos) << message;
  }
}

// A redirection directory that does not exist is made, as mkdir would, when its parent exists,
// once every other check has passed; never for a preview, and never where it would be refused.
TEST(CliSetup, RedirectionDirectoryMadeWhenItsParentExists) {
  struct Case {
    const char* what;
    const char* redirect;
    bool dry_run;
    const char* log;     // nullptr: no log
    int result;
    const char* refusal;  // part of the refusal, or nullptr
    bool made;
  };
  const Case cases[] = {
      {"a new directory beside the site", "converted", false, nullptr, 0, nullptr, true},
      {"written with a separator at its end", "converted/", false, nullptr, 0, nullptr, true},
      {"a preview makes nothing", "converted", true, nullptr, 0, nullptr, false},
      {"a parent that does not exist either", "none/converted", false, nullptr, kExitUsage,
       "none/converted: no such directory (--redirect)", false},
      {"inside the web root", "site/converted", false, nullptr, kExitUsage, "--redirect lies inside --web-root",
       false},
      {"inside the web root, previewed", "site/converted", true, nullptr, kExitUsage,
       "--redirect lies inside --web-root", false},
      {"refused by a later check", "converted", false, "none/run.log", kExitUsage, "the log (--log) cannot be written",
       false},
  };
  for (const Case& c : cases) {
    TempDir temp;
    temp.Write("site/index.htm", "x");
    ScopedCurrentDir in(temp.path);
    CliOptions options = SiteOptions(temp);
    options.web_root = "site";
    options.redirect = c.redirect;
    options.has_redirect = true;
    options.dry_run = c.dry_run;
    if (c.log) {
      options.log = c.log;
      options.has_log = true;
    }
    PreparedJob job;
    std::string message;
    EXPECT_EQ(PrepareJob(options, false, &job, &message), c.result) << c.what << ": " << message;
    if (c.refusal) {
      EXPECT_NE(message.find(c.refusal), std::string::npos) << c.what << ": " << message;
    }
    const std::string made = std::string(c.redirect).substr(0, std::string(c.redirect).find_last_not_of('/') + 1);
    EXPECT_EQ(temp.Exists(made), c.made) << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(job.redirect_created, c.made) << c.what;
    EXPECT_EQ(job.request.redirection_to_be_made, c.dry_run) << c.what;
    EXPECT_EQ(job.redirect_full.rfind(temp.Join(made), 0), 0u) << c.what << ": " << job.redirect_full;
  }
}

// An alias is refused as the Base URL is; the link forms of accepted options reach the job, the
// extended forms ending folder links in index.html unless another name or none is asked for.
TEST(CliSetup, LinkForms) {
  TempDir temp;
  temp.Write("site/index.htm", "x");
  struct Case {
    bool extended;
    std::vector<std::string> aliases;
    const char* index_file;  // nullptr: not given
    bool no_index_file;
    const char* want_index;  // nullptr: refused
    const char* refusal;     // nullptr: accepted
  };
  const std::vector<Case> cases = {
      {true, {"example.com", "old.example.org/site"}, "index.html", false, "index.html", nullptr},
      {false, {}, "index.html", false, "index.html", nullptr},
      {true, {}, nullptr, false, "index.html", nullptr},
      {true, {}, "default.htm", false, "default.htm", nullptr},
      {true, {}, nullptr, true, "", nullptr},
      {false, {}, nullptr, false, "", nullptr},
      {false, {}, nullptr, true, "", nullptr},
      {true, {}, "index.html", true, nullptr, "--index-file and --no-index-file cannot be given together"},
      {false, {"example.com"}, nullptr, false, nullptr, "--alias needs --extended"},
      {true, {"example.com", ""}, nullptr, false, nullptr, "--alias needs an address"},
      {true, {" example.com"}, nullptr, false, nullptr, "--alias needs an address"},
      {true, {"example.com/"}, nullptr, false, nullptr, "\"example.com/\" of --alias must not end with a slash"},
      {true, {"example.com\\"}, nullptr, false, nullptr, "must not end with a slash"},
      {true, {"HTTPS://example.com"}, nullptr, false, nullptr, "without \"http://\" or \"https://\""},
      {true, {std::string(127, 'h')}, nullptr, false, nullptr, "at most 126 characters"},
      {true, {"old.example.com//docs"}, nullptr, false, nullptr, "an empty folder name"},
      {true, {}, "", false, nullptr, "--index-file takes the bare name of a file"},
      {true, {}, "sub/index.html", false, nullptr, "--index-file takes the bare name of a file"},
      {true, {}, "my index.html", false, nullptr, "--index-file takes the bare name of a file"},
  };
  EXPECT_EQ(CheckAddressText(std::string(126, 'h')), kInputsAccepted);
  for (const Case& c : cases) {
    CliOptions options = SiteOptions(temp);
    options.extended = c.extended;
    options.aliases = c.aliases;
    options.has_index_file = c.index_file != nullptr;
    if (c.index_file) options.index_file = c.index_file;
    options.no_index_file = c.no_index_file;
    PreparedJob job;
    std::string message;
    const int result = PrepareJob(options, false, &job, &message);
    if (c.refusal) {
      EXPECT_EQ(result, kExitUsage) << c.refusal;
      EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      continue;
    }
    ASSERT_EQ(result, 0) << message;
    EXPECT_EQ(job.request.link_forms.extended, c.extended);
    EXPECT_EQ(job.request.link_forms.aliases, c.aliases);
    EXPECT_EQ(job.request.link_forms.index_file, c.want_index) << c.extended << c.no_index_file;
  }
}

TEST(CliSetup, SettingsOfTheRun) {
  TempDir temp;
  temp.Write("site/docs/index.htm", "x");
  temp.Write("out/keep", "");
  ScopedCurrentDir in(temp.path);
  CliOptions options;
  options.base_url = "www.example.com";
  options.web_root = "site";
  options.redirect = "out";
  options.has_redirect = true;
  options.log = "run.log";
  options.has_log = true;
  options.make_baks = false;
  options.include_subdirs = false;
  options.jobs = 3;
  PreparedJob job;
  std::string message;
  ASSERT_EQ(PrepareJob(options, true, &job, &message), 0) << message;
  EXPECT_EQ(job.dirs.starting_dir, job.dirs.web_root_dir);  // --start defaults to the web root
  EXPECT_EQ(job.request.jobs, 3);
  FixCommandLineSettings(job.settings);
  LiveSettings read = job.request.read_settings();
  EXPECT_EQ(read.results_redirection, 1);
  EXPECT_EQ(read.redirection_directory, temp.Join("out"));
  EXPECT_EQ(read.logging, 1);
  EXPECT_EQ(job.request.log_path, temp.Join("run.log"));
  EXPECT_EQ(read.make_baks, 0);
  EXPECT_FALSE(job.request.include_subdirs);
  EXPECT_EQ(read.corrupt_files_action, kErrorsAsk);

  CliOptions plain = SiteOptions(temp);
  ASSERT_EQ(PrepareJob(plain, false, &job, &message), 0) << message;
  EXPECT_EQ(job.request.jobs, 0);  // one thread for each core unless --jobs says otherwise
  FixCommandLineSettings(job.settings);
  read = job.request.read_settings();
  EXPECT_EQ(read.results_redirection, 0);
  EXPECT_TRUE(read.redirection_directory.empty());
  EXPECT_EQ(read.logging, 0);
  EXPECT_TRUE(job.request.log_path.empty());
  EXPECT_EQ(read.make_baks, 1);
  EXPECT_TRUE(job.request.include_subdirs);
  EXPECT_EQ(read.long_work_beep, 1);

  plain.beep = false;  // --no-beep
  ASSERT_EQ(PrepareJob(plain, false, &job, &message), 0) << message;
  FixCommandLineSettings(job.settings);
  EXPECT_EQ(job.request.read_settings().long_work_beep, 0);
  // The command line's run leaves the window's settings and log as they were.
  EXPECT_EQ(settings_store.results_redirection, 0);
  EXPECT_TRUE(settings_store.redir_dir_history.entries.empty());
  EXPECT_TRUE(log_path.empty());
}

}  // namespace
