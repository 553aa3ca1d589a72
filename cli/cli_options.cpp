// cli_options.cpp: the parser of zolvane-cli's options; a value is the next argument or follows '='.
#include "cli/cli_options.h"

#include <cstring>

#include "job/job_state.h"
#include "zolvane_version.h"

namespace {

const char kUsage[] =
    "Usage: zolvane-cli --base-url HOST[/PATH] --web-root DIR [options]\n"
    "\n"
    "Rewrites the absolute and root-relative links of a web site copy on disk into links\n"
    "relative to each page.\n"
    "\n"
    "  --base-url HOST[/PATH]  the site's address without the scheme, e.g. www.example.com\n"
    "  --web-root DIR          the directory that stands for the root of the Base URL\n"
    "  --start DIR             where the walk begins: the web root (default) or below it\n"
    "  --filter PATTERN        which file names are converted (default \"*.htm*\")\n"
    "  --no-subdirs            leave the subdirectories of the starting directory alone\n"
    "  --no-backups            keep no \".bak\" copy of a changed file\n"
    "  --redirect DIR          write the results into a tree below DIR instead of replacing the pages\n"
    "  --on-error ask|skip|stop  what to do with a file that cannot be processed (default ask;\n"
    "                          skip when standard input is not a terminal)\n"
    "  --log FILE              append a record of the run to FILE\n"
    "  --quiet                 show nothing but errors and questions\n"
    "  -v, --verbose           name each page converted or left unchanged\n"
    "  --extended              also convert https:// and //HOST links, links to the site's other\n"
    "                          addresses, single-quoted and unquoted values, srcset, refresh and the\n"
    "                          other link attributes of today's pages, and url() and @import in\n"
    "                          style attributes, <style> and .css files (taken whatever the filter)\n"
    "  --alias HOST[/PATH]     another address of the site, written like the Base URL (with\n"
    "                          --extended; may be given more than once)\n"
    "  --index-file NAME       end converted links to a folder in NAME (e.g. index.html) where that\n"
    "                          file exists, so that the copy works when opened from disk\n"
    "  --help                  show this text\n"
    "  --version               show the program's version\n"
    "\n"
    "Ctrl+C pauses the run and asks whether to stop it; a second Ctrl+C answers yes and a third\n"
    "stops without asking. SIGTERM and SIGHUP stop the run like a confirmed stop.\n"
    "Exit status: 0 finished, 1 failed, 2 stopped, 3 no file matched, 4 finished with file errors,\n"
    "5 stopped automatically after an error, 64 a refused command line or input.\n"
    "\n"
    "Example: zolvane-cli --base-url www.example.com --web-root ~/mirror --redirect ~/converted\n";

const char kVersion[] = "zolvane-cli " ZOLVANE_VERSION " (" ZOLVANE_WIDTH_TEXT ")\n";

const char kTryHelp[] = " (try zolvane-cli --help)";

struct ValueOption {
  const char* name;
  std::string CliOptions::*field;
  bool CliOptions::*given;  // nullptr: the option is always "given" (a default exists)
};

// Options taking a value; --on-error is read through a text and checked after.
const ValueOption kValueOptions[] = {
    {"--base-url", &CliOptions::base_url, nullptr},
    {"--web-root", &CliOptions::web_root, nullptr},
    {"--start", &CliOptions::start, &CliOptions::has_start},
    {"--filter", &CliOptions::filter, nullptr},
    {"--redirect", &CliOptions::redirect, &CliOptions::has_redirect},
    {"--log", &CliOptions::log, &CliOptions::has_log},
    {"--index-file", &CliOptions::index_file, &CliOptions::has_index_file},
};

struct FlagOption {
  const char* name;
  bool CliOptions::*field;
  bool value;
};

const FlagOption kFlagOptions[] = {
    {"--no-subdirs", &CliOptions::include_subdirs, false},
    {"--no-backups", &CliOptions::make_baks, false},
    {"--quiet", &CliOptions::quiet, true},
    {"--verbose", &CliOptions::verbose, true},
    {"--extended", &CliOptions::extended, true},
};

// The one option that may be given more than once: each names another address of the site.
const char kAliasOption[] = "--alias";

// Short spellings, each of the long option it stands for (and counted as that option).
struct ShortOption {
  const char* name;
  const char* long_name;
};

const ShortOption kShortOptions[] = {
    {"-v", "--verbose"},
};

ParseOutcome Fail(std::string* error, const std::string& message) {
  *error = "zolvane-cli: " + message + kTryHelp;
  return kParseError;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv, CliOptions* options, std::string* error) {
  CliOptions parsed;
  std::string on_error;
  bool on_error_given = false;
  // A repeated option is refused rather than one of its values silently dropped.
  std::string seen = " ";
  if (argc <= 1) return Fail(error, "the options --base-url and --web-root are needed");

  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help") return kParseHelp;
    if (argument == "--version") return kParseVersion;

    std::string name = argument, inline_value;
    bool has_inline = false;
    size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      inline_value = argument.substr(equals + 1);
      has_inline = true;
    }
    for (const auto& option : kShortOptions)
      if (name == option.name) name = option.long_name;
    if (seen.find(" " + name + " ") != std::string::npos)
      return Fail(error, "the option " + name + " is given more than once");

    bool known = false;
    for (const auto& option : kFlagOptions) {
      if (name != option.name) continue;
      if (has_inline) return Fail(error, "the option " + name + " takes no value");
      parsed.*option.field = option.value;
      known = true;
    }
    std::string* target = nullptr;
    for (const auto& option : kValueOptions) {
      if (name != option.name) continue;
      target = &(parsed.*option.field);
      if (option.given) parsed.*option.given = true;
    }
    if (name == "--on-error") {
      target = &on_error;
      on_error_given = true;
    }
    if (name == kAliasOption) {
      parsed.aliases.emplace_back();
      target = &parsed.aliases.back();
    }
    if (target) {
      if (has_inline) {
        *target = inline_value;
      } else {
        if (i + 1 >= argc) return Fail(error, "the option " + name + " needs a value");
        *target = argv[++i];
      }
      known = true;
    }
    if (!known) {
      if (argument.compare(0, 1, "-") == 0) return Fail(error, "unknown option " + name);
      return Fail(error, "unexpected argument \"" + argument + "\"");
    }
    if (name != kAliasOption) seen += name + " ";
  }

  // Both at once cannot be honoured: one of the two would be dropped without a word.
  if (parsed.quiet && parsed.verbose) return Fail(error, "the options --quiet and --verbose exclude each other");

  if (on_error_given) {
    if (on_error == "ask") parsed.on_error = kErrorsAsk;
    else if (on_error == "skip") parsed.on_error = kErrorsSkip;
    else if (on_error == "stop") parsed.on_error = kErrorsStop;
    else return Fail(error, "--on-error takes ask, skip or stop, not \"" + on_error + "\"");
  }
  *options = parsed;
  return kParseRun;
}

const char* UsageText() { return kUsage; }
const char* VersionText() { return kVersion; }
