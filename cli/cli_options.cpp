// cli_options.cpp: the parser of zolvane-cli's options; a value is the next argument or follows '='.
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "job/job_state.h"

namespace {

const char kTryHelp[] = " (try zolvane-cli --help)";
const char kEndOfOptions[] = "--";

struct ValueOption {
  const char* name;
  std::string CliOptions::*field;
  bool CliOptions::*given;  // nullptr: the option is always "given" (a default exists)
};

// Options taking a value; --on-error, --jobs and --alias are read apart (a checked word; a checked
// number; a list).
const ValueOption kValueOptions[] = {
    {"--base-url", &CliOptions::base_url, nullptr},
    {"--web-root", &CliOptions::web_root, nullptr},
    {"--start", &CliOptions::start, &CliOptions::has_start},
    {"--filter", &CliOptions::filter, nullptr},
    {"--redirect", &CliOptions::redirect, &CliOptions::has_redirect},
    {"--log", &CliOptions::log, &CliOptions::has_log},
    {"--index-file", &CliOptions::index_file, &CliOptions::has_index_file},
    {"--report", &CliOptions::report, &CliOptions::has_report},
};
const char kOnErrorOption[] = "--on-error";
const char kJobsOption[] = "--jobs";
const char kJobsShort[] = "-j";
// The one option that may be given more than once: each names another address of the site.
const char kAliasOption[] = "--alias";

struct FlagOption {
  const char* names;  // as the parser takes them: the short spelling first, where there is one
  bool CliOptions::*field;
  bool value;
};

const FlagOption kFlagOptions[] = {
    {"--no-subdirs", &CliOptions::include_subdirs, false},
    {"--no-backups", &CliOptions::make_baks, false},
    {"-q,--quiet", &CliOptions::quiet, true},
    {"-v,--verbose", &CliOptions::verbose, true},
    {"--extended", &CliOptions::extended, true},
    {"--no-index-file", &CliOptions::no_index_file, true},
    {"--no-beep", &CliOptions::beep, false},
    {"--restore", &CliOptions::restore, true},
    {"-n,--dry-run", &CliOptions::dry_run, true},
    {"--diff", &CliOptions::diff, true},
    {"--copy-other-files", &CliOptions::copy_other_files, true},
    {"--fail-on-dead-links", &CliOptions::fail_on_dead_links, true},
};

// The long name of a flag's spellings.
std::string LongName(const char* names) {
  std::string all = names;
  return all.substr(all.rfind(',') + 1);
}

bool IsValueOption(const std::string& name) {
  if (name == kOnErrorOption || name == kJobsOption || name == kAliasOption) return true;
  return std::any_of(std::begin(kValueOptions), std::end(kValueOptions),
                     [&](const ValueOption& option) { return name == option.name; });
}

bool IsFlag(const std::string& name) {
  return std::any_of(std::begin(kFlagOptions), std::end(kFlagOptions),
                     [&](const FlagOption& option) { return name == LongName(option.names); });
}

// A short spelling: "-q" of "-q,--quiet".
bool IsShortFlag(const std::string& name) {
  return std::any_of(std::begin(kFlagOptions), std::end(kFlagOptions), [&](const FlagOption& option) {
    return option.names[0] == '-' && option.names[1] != '-' && name == std::string(option.names, 2);
  });
}

// Where "-j" begins in a word of short flags written together before it ("-nj2", "-qnj"), as the
// POSIX rule reads it: the letters before -j are flags, the rest of the word (or the next argument)
// is its value. npos when the word is no such cluster.
size_t JoinedJobsAt(const std::string& argument) {
  if (argument.size() < 3 || argument[0] != '-' || argument[1] == '-') return std::string::npos;
  for (size_t at = 1; at < argument.size(); ++at) {
    if (argument[at] == kJobsShort[1]) return at == 1 ? std::string::npos : at;
    const std::string letter = std::string("-") + argument[at];
    if (!IsShortFlag(letter) && letter != "-h" && letter != "-V") return std::string::npos;
  }
  return std::string::npos;
}

ParseOutcome Fail(std::string* error, const std::string& message) {
  *error = "zolvane-cli: " + message + kTryHelp;
  return kParseError;
}

// The value of --jobs: decimal digits only (no sign, no space), at most kMaxJobs. Read digit by
// digit with the bound checked at each one, so that no length of digits can overflow.
bool ReadJobs(const std::string& text, int* jobs) {
  if (text.empty()) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > kMaxJobs) return false;
  }
  *jobs = value;
  return true;
}

// The arguments as the parser is to read them. A value option and the next argument become one
// "--name=value", whatever that argument looks like (a web root may be called "-w", a filter
// "-*"), and a flag with '=' is refused: the parser would read "--quiet=no" as --quiet. --help and
// --version end the reading where they stand, as they did before any error after them.
ParseOutcome PrepareArguments(int argc, const char* const* argv, std::vector<std::string>* out,
                              std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == kEndOfOptions) {
      out->insert(out->end(), argv + i, argv + argc);
      return kParseRun;
    }
    if (argument == "--help" || argument == "-h") return kParseHelp;
    if (argument == "--version" || argument == "-V") return kParseVersion;
    const size_t joined_jobs = JoinedJobsAt(argument);
    if (joined_jobs != std::string::npos) {
      out->push_back(argument.substr(0, joined_jobs));
      argument = "-" + argument.substr(joined_jobs);
    }
    // The one short option with a value: "-j N", "-jN" or "-j=N", all read as --jobs.
    if (argument.compare(0, 2, kJobsShort) == 0) {
      std::string value;
      if (argument.size() > 2) {
        value = argument.substr(argument[2] == '=' ? 3 : 2);
      } else {
        if (i + 1 >= argc) return Fail(error, std::string("the option ") + kJobsShort + " needs a value");
        value = argv[++i];
      }
      if (value.empty()) {
        out->insert(out->end(), {kJobsOption, value});
        continue;
      }
      out->push_back(std::string(kJobsOption) + "=" + value);
      continue;
    }
    size_t equals = argument.find('=');
    bool is_long = argument.compare(0, 2, "--") == 0;
    std::string name = is_long ? argument.substr(0, equals) : argument;
    if (is_long && equals != std::string::npos && IsFlag(name))
      return Fail(error, "the option " + name + " takes no value");
    // The parser would take "-q=1" apart into flags of its own letters.
    if (!is_long && argument.size() > 1 && argument[0] == '-' && equals != std::string::npos) {
      std::string short_name = argument.substr(0, equals);
      if (IsShortFlag(short_name)) return Fail(error, "the option " + short_name + " takes no value");
      return Fail(error, "unknown option " + argument);
    }
    if (is_long && IsValueOption(name)) {
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else {
        if (i + 1 >= argc) return Fail(error, "the option " + name + " needs a value");
        value = argv[++i];
      }
      // The parser reads "--name=" as a missing value, and an empty argument after the name as the
      // empty value it is.
      if (value.empty()) {
        out->insert(out->end(), {name, value});
        continue;
      }
      argument = name + "=" + value;
    }
    out->push_back(argument);
  }
  return kParseRun;
}

// The first argument the parser left over, refused in words.
ParseOutcome FailLeftOver(const std::vector<std::string>& left_over, std::string* error) {
  bool after_end = false;
  for (const std::string& argument : left_over) {
    if (argument == kEndOfOptions && !after_end) {
      after_end = true;
      continue;
    }
    // Nothing is taken but options, so whatever follows "--" is as unexpected as a stray word.
    if (!after_end && argument.size() > 1 && argument[0] == '-')
      return Fail(error, "unknown option " + argument.substr(0, argument.find('=')));
    return Fail(error, "unexpected argument \"" + argument + "\"");
  }
  return kParseRun;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv, CliOptions* options, std::string* error) {
  if (argc <= 1) return Fail(error, "the options --base-url and --web-root are needed");
  std::vector<std::string> arguments;
  ParseOutcome prepared = PrepareArguments(argc, argv, &arguments, error);
  if (prepared != kParseRun) return prepared;

  CliOptions parsed;
  std::string on_error;
  std::string jobs;
  CLI::App app{"zolvane-cli"};
  app.set_help_flag();  // answered below, where the usage text is this program's own
  // Standing alone they were answered before the parser ran; here they come written together
  // with other short options ("-vh").
  CLI::Option* help = app.add_flag("-h,--help");
  CLI::Option* version = app.add_flag("-V,--version");
  app.allow_extras();   // left-over arguments are refused below, in this program's words
  // A repeated option is refused rather than one of its values silently dropped: the parser
  // counts every time an option is given, and the count decides below.
  std::vector<std::pair<std::string, CLI::Option*>> single;
  for (const auto& option : kValueOptions)
    single.emplace_back(option.name, app.add_option(option.name, parsed.*option.field)
                                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  single.emplace_back(kOnErrorOption, app.add_option(kOnErrorOption, on_error)
                                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  single.emplace_back(kJobsOption, app.add_option(kJobsOption, jobs)
                                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  app.add_option(kAliasOption, parsed.aliases)->allow_extra_args(false);
  std::vector<std::pair<const FlagOption*, CLI::Option*>> flags;
  for (const auto& option : kFlagOptions)
    flags.emplace_back(&option, app.add_flag(option.names));
  for (const auto& flag : flags) single.emplace_back(LongName(flag.first->names), flag.second);

  std::reverse(arguments.begin(), arguments.end());  // the parser takes them last first
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& failure) {
    return Fail(error, failure.what());
  }
  if (help->count() > 0) return kParseHelp;
  if (version->count() > 0) return kParseVersion;
  ParseOutcome left_over = FailLeftOver(app.remaining(), error);
  if (left_over != kParseRun) return left_over;

  for (const auto& option : single)
    if (option.second->count() > 1) return Fail(error, "the option " + option.first + " is given more than once");
  for (const auto& flag : flags)
    if (flag.second->count() > 0) parsed.*flag.first->field = flag.first->value;
  for (const auto& option : kValueOptions)
    if (option.given) parsed.*option.given = app.count(option.name) > 0;

  // Both at once cannot be honoured: one of the two would be dropped without a word.
  if (parsed.quiet && parsed.verbose) return Fail(error, "the options --quiet and --verbose exclude each other");
  // The files are copied into the redirection tree; in place there is nowhere to copy them.
  if (parsed.copy_other_files && !parsed.has_redirect)
    return Fail(error, "the option --copy-other-files needs --redirect");

  if (app.count(kOnErrorOption) > 0) {
    if (on_error == "ask") parsed.on_error = kErrorsAsk;
    else if (on_error == "skip") parsed.on_error = kErrorsSkip;
    else if (on_error == "stop") parsed.on_error = kErrorsStop;
    else return Fail(error, "--on-error takes ask, skip or stop, not \"" + on_error + "\"");
  }
  if (app.count(kJobsOption) > 0 && !ReadJobs(jobs, &parsed.jobs))
    return Fail(error, "--jobs takes a whole number from 0 (one thread per processor core) to " +
                           std::to_string(kMaxJobs) + ", not \"" + jobs + "\"");
  *options = parsed;
  return kParseRun;
}
