// cli_options_test.cpp: zolvane-cli's command line: defaults, values, and the usage errors.
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/job_state.h"

namespace {

ParseOutcome Parse(std::vector<const char*> args, CliOptions* options, std::string* error) {
  args.insert(args.begin(), "zolvane-cli");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CliOptions, DefaultsAreTheFirstStartSettings) {
  CliOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--base-url", "www.example.com", "--web-root", "site"}, &options, &error), kParseRun);
  EXPECT_EQ(options.base_url, "www.example.com");
  EXPECT_EQ(options.web_root, "site");
  EXPECT_FALSE(options.has_start);
  EXPECT_EQ(options.filter, "*.htm*");
  EXPECT_TRUE(options.include_subdirs);
  EXPECT_TRUE(options.make_baks);
  EXPECT_FALSE(options.has_redirect);
  EXPECT_FALSE(options.has_log);
  EXPECT_FALSE(options.quiet);
  EXPECT_FALSE(options.verbose);
  EXPECT_EQ(options.on_error, -1);
}

TEST(CliOptions, VerboseInItsLongAndShortSpelling) {
  for (const char* spelling : {"--verbose", "-v"}) {
    CliOptions options;
    std::string error;
    ASSERT_EQ(Parse({"--base-url", "h", "--web-root", "w", spelling}, &options, &error), kParseRun) << spelling;
    EXPECT_TRUE(options.verbose) << spelling;
    EXPECT_FALSE(options.quiet) << spelling;
  }
}

TEST(CliOptions, EveryOptionWithSpaceOrEqualsValue) {
  CliOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--base-url=h/p", "--web-root", "w", "--start=w/s", "--filter", "*.txt", "--no-subdirs",
                   "--no-backups", "--redirect", "out", "--on-error=stop", "--log", "run.log", "--quiet"},
                  &options, &error),
            kParseRun)
      << error;
  EXPECT_EQ(options.base_url, "h/p");
  EXPECT_EQ(options.start, "w/s");
  EXPECT_TRUE(options.has_start);
  EXPECT_EQ(options.filter, "*.txt");
  EXPECT_FALSE(options.include_subdirs);
  EXPECT_FALSE(options.make_baks);
  EXPECT_EQ(options.redirect, "out");
  EXPECT_TRUE(options.has_redirect);
  EXPECT_EQ(options.on_error, kErrorsStop);
  EXPECT_EQ(options.log, "run.log");
  EXPECT_TRUE(options.quiet);
  // A value may begin with a dash or be empty: it is whatever follows the option.
  ASSERT_EQ(Parse({"--base-url", "h", "--web-root", "-w", "--filter="}, &options, &error), kParseRun);
  EXPECT_EQ(options.web_root, "-w");
  EXPECT_EQ(options.filter, "");
}

TEST(CliOptions, ErrorModes) {
  struct Case {
    const char* value;
    int mode;
  };
  for (const Case& c : {Case{"ask", kErrorsAsk}, Case{"skip", kErrorsSkip}, Case{"stop", kErrorsStop}}) {
    CliOptions options;
    std::string error;
    ASSERT_EQ(Parse({"--on-error", c.value}, &options, &error), kParseRun);
    EXPECT_EQ(options.on_error, c.mode);
  }
}

TEST(CliOptions, UsageErrorsAreOneLine) {
  struct Case {
    std::vector<const char*> args;
    const char* mentions;
  };
  std::vector<Case> cases = {
      {{}, "--base-url"},
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"stray"}, "stray"},
      {{"--base-url"}, "--base-url needs a value"},
      {{"--web-root", "w", "--log"}, "--log needs a value"},
      {{"--on-error", "maybe"}, "maybe"},
      {{"--quiet=yes"}, "takes no value"},
      {{"--filter", "a", "--filter=b"}, "more than once"},
      {{"-v", "--verbose"}, "--verbose is given more than once"},
      {{"--verbose=yes"}, "takes no value"},
      {{"--quiet", "-v"}, "--quiet and --verbose exclude each other"},
  };
  for (const auto& c : cases) {
    CliOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.args, &options, &error), kParseError) << c.mentions;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.rfind("zolvane-cli: ", 0), 0u) << error;
  }
}

TEST(CliOptions, HelpAndVersionWinWhereverTheyStand) {
  CliOptions options;
  std::string error;
  EXPECT_EQ(Parse({"--base-url", "h", "--help", "--bogus"}, &options, &error), kParseHelp);
  EXPECT_EQ(Parse({"--version"}, &options, &error), kParseVersion);
  EXPECT_STREQ(VersionText(), "zolvane-cli 0.99\n");
  std::string usage = UsageText();
  for (const char* option : {"--base-url", "--web-root", "--start", "--filter", "--no-subdirs", "--no-backups",
                             "--redirect", "--on-error", "--log", "--quiet", "-v, --verbose", "--help",
                             "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
