// cli_options_test.cpp: zolvane-cli's command line: defaults, values, and the usage errors.
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/usage_text.h"
#include "job/job_state.h"

namespace {

// Takes the arguments by value, so putting the program name in front leaves the caller's table as
// it was. The name fills argv[0]: two arguments give a count of 3. No null pointer follows the
// last argument, so the parser has to stop at the count.
ParseOutcome Parse(std::vector<const char*> args, CliOptions* options, std::string* error) {
  args.insert(args.begin(), "zolvane-cli");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

// What a command line without options beyond the two inputs gives: the first-start settings.
CliOptions FirstStartSettings() {
  // The expected values are spelt out instead of being read back from the parser, so a changed
  // default shows up as a failure. The link form fields are not set here and keep what a new
  // CliOptions holds.
  CliOptions options;
  options.base_url.clear();
  options.web_root.clear();
  options.start.clear();
  options.has_start = false;
  options.filter = "*.htm*";
  options.include_subdirs = true;
  options.make_baks = true;
  options.redirect.clear();
  options.has_redirect = false;
  // What on_error holds when --on-error is absent; the ask, skip and stop cases each replace it.
  options.on_error = -1;
  options.log.clear();
  options.has_log = false;
  options.quiet = false;
  options.verbose = false;
  options.beep = true;
  // The same value as an explicit --jobs=0, which the usage error describes as one thread per
  // processor core.
  options.jobs = 0;
  return options;
}

void ExpectSameOptions(const CliOptions& got, const CliOptions& want) {
  EXPECT_EQ(got.base_url, want.base_url);
  EXPECT_EQ(got.web_root, want.web_root);
  EXPECT_EQ(got.start, want.start);
  EXPECT_EQ(got.has_start, want.has_start);
  EXPECT_EQ(got.filter, want.filter);
  EXPECT_EQ(got.include_subdirs, want.include_subdirs);
  EXPECT_EQ(got.make_baks, want.make_baks);
  EXPECT_EQ(got.redirect, want.redirect);
  EXPECT_EQ(got.has_redirect, want.has_redirect);
  EXPECT_EQ(got.on_error, want.on_error);
  EXPECT_EQ(got.log, want.log);
  EXPECT_EQ(got.has_log, want.has_log);
  EXPECT_EQ(got.quiet, want.quiet);
  EXPECT_EQ(got.verbose, want.verbose);
  EXPECT_EQ(got.beep, want.beep);
  EXPECT_EQ(got.extended, want.extended);
  EXPECT_EQ(got.aliases, want.aliases);
  EXPECT_EQ(got.index_file, want.index_file);
  EXPECT_EQ(got.has_index_file, want.has_index_file);
  EXPECT_EQ(got.jobs, want.jobs);
  EXPECT_EQ(got.dry_run, want.dry_run);
}

TEST(CliOptions, CommandLinesThatRun) {
  struct Case {
    const char* what;
    std::vector<const char*> args;
    void (*change)(CliOptions&);  // what the arguments change in the first-start settings
  };
  const Case kCases[] = {
      {"the two inputs alone", {"--base-url", "www.example.com", "--web-root", "site"},
       [](CliOptions& o) {
         o.base_url = "www.example.com";
         o.web_root = "site";
       }},
      {"every option, with a space or an equals sign before its value",
       {"--base-url=h/p", "--web-root", "w", "--start=w/s", "--filter", "*.txt", "--no-subdirs", "--no-backups",
        "--redirect", "out", "--on-error=stop", "--log", "run.log", "--quiet"},
       [](CliOptions& o) {
         o.base_url = "h/p";
         o.web_root = "w";
         o.start = "w/s";
         o.has_start = true;
         o.filter = "*.txt";
         o.include_subdirs = false;
         o.make_baks = false;
         o.redirect = "out";
         o.has_redirect = true;
         o.on_error = kErrorsStop;
         o.log = "run.log";
         o.has_log = true;
         o.quiet = true;
       }},
      // A value is whatever follows the option.
      {"a value that begins with a dash, and an empty one", {"--base-url", "h", "--web-root", "-w", "--filter="},
       [](CliOptions& o) {
         o.base_url = "h";
         o.web_root = "-w";
         o.filter = "";
       }},
      {"--verbose", {"--base-url", "h", "--web-root", "w", "--verbose"},
       [](CliOptions& o) {
         o.base_url = "h";
         o.web_root = "w";
         o.verbose = true;
       }},
      {"-v", {"--base-url", "h", "--web-root", "w", "-v"},
       [](CliOptions& o) {
         o.base_url = "h";
         o.web_root = "w";
         o.verbose = true;
       }},
      {"the link forms, --alias given again and again",
       {"--extended", "--alias", "example.com", "--alias=old.example.org/site", "--index-file", "index.html"},
       [](CliOptions& o) {
         o.extended = true;
         o.aliases = {"example.com", "old.example.org/site"};
         o.index_file = "index.html";
         o.has_index_file = true;
       }},
      {"-q", {"-q"}, [](CliOptions& o) { o.quiet = true; }},
      {"--no-beep", {"--no-beep"}, [](CliOptions& o) { o.beep = false; }},
      {"--no-index-file", {"--extended", "--no-index-file"}, [](CliOptions& o) {
         o.extended = true;
         o.no_index_file = true;
       }},
      // A value that looks like an option, a short one included, is still the value.
      {"values spelt like options", {"--web-root", "-q", "--filter", "--", "--start", "--help", "--log", "-V"},
       [](CliOptions& o) {
         o.web_root = "-q";
         o.filter = "--";
         o.start = "--help";
         o.has_start = true;
         o.log = "-V";
         o.has_log = true;
       }},
      {"an empty value after '=', and '=' inside a value", {"--start=", "--filter=a=b", "--alias="},
       [](CliOptions& o) {
         o.has_start = true;
         o.filter = "a=b";
         o.aliases = {""};
       }},
      {"-- at the end", {"-v", "--"}, [](CliOptions& o) { o.verbose = true; }},
      {"--on-error ask", {"--on-error", "ask"}, [](CliOptions& o) { o.on_error = kErrorsAsk; }},
      {"--on-error skip", {"--on-error", "skip"}, [](CliOptions& o) { o.on_error = kErrorsSkip; }},
      {"--on-error stop", {"--on-error", "stop"}, [](CliOptions& o) { o.on_error = kErrorsStop; }},
      {"--jobs 1", {"--jobs", "1"}, [](CliOptions& o) { o.jobs = 1; }},
      {"--jobs=0", {"--jobs=0"}, [](CliOptions& o) { o.jobs = 0; }},
      {"-j 8", {"-j", "8"}, [](CliOptions& o) { o.jobs = 8; }},
      {"-j16 joined", {"-j16", "-v"}, [](CliOptions& o) {
         o.jobs = 16;
         o.verbose = true;
       }},
      {"-j=4", {"-j=4"}, [](CliOptions& o) { o.jobs = 4; }},
      // Short flags written together, -j last with the rest of the word or the next argument.
      {"-nj2", {"-nj2"}, [](CliOptions& o) {
         o.dry_run = true;
         o.jobs = 2;
       }},
      {"-nj 2", {"-nj", "2"}, [](CliOptions& o) {
         o.dry_run = true;
         o.jobs = 2;
       }},
      {"-qnj3", {"-qnj3"}, [](CliOptions& o) {
         o.quiet = true;
         o.dry_run = true;
         o.jobs = 3;
       }},
      {"the bound itself", {"--jobs", "1024"}, [](CliOptions& o) { o.jobs = 1024; }},
      {"leading zeros", {"--jobs", "0012"}, [](CliOptions& o) { o.jobs = 12; }},
      {"-j as the value of another option", {"--filter", "-j"}, [](CliOptions& o) { o.filter = "-j"; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CliOptions options;
    std::string error;
    ASSERT_EQ(Parse(c.args, &options, &error), kParseRun) << error;
    CliOptions want = FirstStartSettings();
    c.change(want);
    ExpectSameOptions(options, want);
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
      {{"--extended=yes"}, "takes no value"},
      {{"--extended", "--extended"}, "--extended is given more than once"},
      {{"--index-file", "a", "--index-file", "b"}, "--index-file is given more than once"},
      {{"--alias"}, "--alias needs a value"},
      {{"-q", "--quiet"}, "--quiet is given more than once"},
      {{"-vv"}, "--verbose is given more than once"},
      {{"-qv"}, "--quiet and --verbose exclude each other"},
      {{"--no-beep=1"}, "--no-beep takes no value"},
      {{"--no-beep", "--no-beep"}, "--no-beep is given more than once"},
      {{"--on-error", "ask", "--on-error=skip"}, "--on-error is given more than once"},
      // Nothing after "--" is an option, and zolvane-cli takes no other arguments.
      {{"-v", "--", "-q"}, "unexpected argument \"-q\""},
      {{"--", "--help"}, "unexpected argument \"--help\""},
      {{"--filter", "a", "--", "--"}, "unexpected argument \"--\""},
      {{"--colour=red"}, "unknown option --colour"},
      {{"-q=1"}, "the option -q takes no value"},
      {{"-x=1"}, "unknown option -x=1"},
      {{"-qx"}, "unknown option -x"},
      // --jobs takes digits only, and no more threads than kMaxJobs.
      {{"--jobs", "many"}, "--jobs takes a whole number from 0 (one thread per processor core) to 1024, not \"many\""},
      {{"--jobs", "-1"}, "not \"-1\""},
      {{"--jobs", "1025"}, "not \"1025\""},
      {{"--jobs", "99999999999999999999999"}, "not \"99999999999999999999999\""},
      {{"--jobs", "4.5"}, "not \"4.5\""},
      {{"--jobs", "+4"}, "not \"+4\""},
      {{"--jobs", " 4"}, "not \" 4\""},
      {{"--jobs", "0x10"}, "not \"0x10\""},
      {{"--jobs="}, "--jobs"},
      {{"-j="}, "--jobs"},
      {{"-j", "-q"}, "not \"-q\""},
      {{"-jq"}, "not \"q\""},
      {{"--jobs"}, "--jobs needs a value"},
      {{"-j"}, "-j needs a value"},
      {{"-nj"}, "-j needs a value"},
      {{"-nxj2"}, "unknown option -x"},
      {{"-nj", "2", "-j3"}, "--jobs is given more than once"},
      {{"--jobs", "2", "-j", "3"}, "--jobs is given more than once"},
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

TEST(CliOptions, HelpAndVersionWinOverWhatFollows) {
  struct Case {
    std::vector<const char*> args;
    ParseOutcome outcome;
  };
  const std::vector<Case> cases = {
      {{"--base-url", "h", "--help", "--bogus"}, kParseHelp},
      {{"-h", "--quiet=yes"}, kParseHelp},
      {{"--version"}, kParseVersion},
      {{"-V", "stray"}, kParseVersion},
      {{"-q", "-V", "-h"}, kParseVersion},
      {{"-vh"}, kParseHelp},
      {{"-qV"}, kParseVersion},
      // A value refused before them stands; a value of an option is not one of them.
      {{"--quiet=yes", "--help"}, kParseError},
      {{"--base-url", "h", "--web-root", "w", "--filter", "--help"}, kParseRun},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.args, &options, &error), c.outcome) << c.args[0] << " " << error;
  }
  EXPECT_EQ(std::string(VersionText()), "zolvane-cli 0.99 (" + std::to_string(sizeof(void*) * 8) + "-bit)\n");
  std::string usage = UsageText();
  for (const char* option : {"--base-url", "--web-root", "--start", "--filter", "--no-subdirs", "--no-backups",
                             "--redirect", "--on-error", "--log", "-q, --quiet", "-v, --verbose", "--no-beep",
                             "--extended", "--alias", "--index-file", "--no-index-file", "-j, --jobs", "-h, --help", "-V, --version", "  --  "})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // It fits a terminal of 80 columns, the cursor's column included.
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

}  // namespace
