// cli_setup_test.cpp: from options to the job's settings, and the refusals that exit with 64.
#include "cli/cli_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/activity_log.h"
#include "job/job_state.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace {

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
    if (c.result == 0) EXPECT_EQ(job.error_mode, c.mode);
    else EXPECT_NE(message.find("--on-error ask"), std::string::npos) << message;
  }
}

TEST(CliSetup, RefusalIsTheBoxCaptionAndText) {
  TempDir temp;
  CliOptions options = SiteOptions(temp);  // the web root does not exist
  PreparedJob job;
  std::string message;
  EXPECT_EQ(PrepareJob(options, false, &job, &message), kExitUsage);
  EXPECT_EQ(message,
            "Invalid Web Root Directory\nThe Web Root Directory does not exist. Please specify an existing directory.");
  temp.Write("site/index.htm", "x");
  options.redirect = temp.Join("out");
  options.has_redirect = true;
  EXPECT_EQ(PrepareJob(options, false, &job, &message), kExitUsage);
  EXPECT_EQ(message.substr(0, message.find('\n')), "Invalid redirection directory");
}

// An alias is refused as the Base URL is; the link forms of accepted options reach the job.
TEST(CliSetup, LinkForms) {
  TempDir temp;
  temp.Write("site/index.htm", "x");
  struct Case {
    bool extended;
    std::vector<std::string> aliases;
    const char* index_file;  // nullptr: not given
    const char* refusal;     // nullptr: accepted
  };
  const std::vector<Case> cases = {
      {true, {"example.com", "old.example.org/site"}, "index.html", nullptr},
      {false, {}, "index.html", nullptr},
      {true, {}, nullptr, nullptr},
      {false, {"example.com"}, nullptr, "--alias needs --extended"},
      {true, {"example.com", ""}, nullptr, "--alias needs an address"},
      {true, {" example.com"}, nullptr, "--alias needs an address"},
      {true, {"example.com/"}, nullptr, "\"example.com/\" of --alias must not end with a slash"},
      {true, {"example.com\\"}, nullptr, "must not end with a slash"},
      {true, {"HTTPS://example.com"}, nullptr, "without \"http://\" or \"https://\""},
      {true, {std::string(127, 'h')}, nullptr, "at most 126 characters"},
      {true, {}, "", "--index-file takes the bare name of a file"},
      {true, {}, "sub/index.html", "--index-file takes the bare name of a file"},
      {true, {}, "my index.html", "--index-file takes the bare name of a file"},
  };
  EXPECT_EQ(CheckAddressText(std::string(126, 'h')), kInputsAccepted);
  for (const Case& c : cases) {
    CliOptions options = SiteOptions(temp);
    options.extended = c.extended;
    options.aliases = c.aliases;
    options.has_index_file = c.index_file != nullptr;
    if (c.index_file) options.index_file = c.index_file;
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
    EXPECT_EQ(job.link_forms.extended, c.extended);
    EXPECT_EQ(job.link_forms.aliases, c.aliases);
    EXPECT_EQ(job.link_forms.index_file, c.index_file ? c.index_file : "");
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
  PreparedJob job;
  std::string message;
  ASSERT_EQ(PrepareJob(options, true, &job, &message), 0) << message;
  EXPECT_EQ(job.dirs.starting_dir, job.dirs.web_root_dir);  // --start defaults to the web root
  ApplyJobSettings(options, job);
  EXPECT_EQ(settings_store.results_redirection, 1);
  ASSERT_EQ(settings_store.redir_dir_history.entries.size(), 1u);
  EXPECT_EQ(settings_store.redir_dir_history.entries[0], temp.Join("out"));
  EXPECT_EQ(settings_store.logging, 1);
  EXPECT_EQ(log_path, temp.Join("run.log"));
  EXPECT_EQ(settings_store.make_baks, 0);
  EXPECT_EQ(settings_store.include_subdirs, 0);
  EXPECT_EQ(settings_store.corrupt_files_action, kErrorsAsk);

  CliOptions plain = SiteOptions(temp);
  ASSERT_EQ(PrepareJob(plain, false, &job, &message), 0) << message;
  ApplyJobSettings(plain, job);
  EXPECT_EQ(settings_store.results_redirection, 0);
  EXPECT_TRUE(settings_store.redir_dir_history.entries.empty());
  EXPECT_EQ(settings_store.logging, 0);
  EXPECT_EQ(settings_store.make_baks, 1);
  EXPECT_EQ(settings_store.include_subdirs, 1);
  EXPECT_EQ(settings_store.long_work_beep, 1);
}

}  // namespace
