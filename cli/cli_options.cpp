// cli_options.cpp: the parser of zolvane-cli's options, read from the option table; a value is the
// next argument or follows '='.
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/option_table.h"

namespace {

const char kTryHelp[] = " (try zolvane-cli --help)";
const char kEndOfOptions[] = "--";

// The row of a spelling, long or short; nullptr for none.
const OptionRow* RowNamed(const std::string& name) {
  for (const OptionRow& row : OptionTable())
    if (name == LongName(row) || (!ShortName(row).empty() && name == ShortName(row))) return &row;
  return nullptr;
}

bool IsValueOption(const std::string& name) {
  const OptionRow* row = RowNamed(name);
  return row && TakesValue(*row) && name == LongName(*row);
}

bool IsFlag(const std::string& name) {
  const OptionRow* row = RowNamed(name);
  return row && row->kind == kOptionFlag && name == LongName(*row);
}

// A short spelling: "-q" of "-q,--quiet".
bool IsShortFlag(const std::string& name) {
  const OptionRow* row = RowNamed(name);
  return row && row->kind == kOptionFlag && name == ShortName(*row);
}

// A short spelling of an option that takes a value: "-j" of "-j,--jobs".
const OptionRow* ShortValueRow(const std::string& name) {
  const OptionRow* row = RowNamed(name);
  return row && TakesValue(*row) && name == ShortName(*row) ? row : nullptr;
}

// The short spelling a word begins with, where it is one of an option with a value ("-j4").
const OptionRow* ShortValueRowAtStart(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') return nullptr;
  return ShortValueRow(argument.substr(0, 2));
}

// A short spelling that may stand in a word of short options written together: a flag, -h, -V.
bool ClustersBefore(const std::string& name) {
  const OptionRow* row = RowNamed(name);
  return row && name == ShortName(*row) &&
         (row->kind == kOptionFlag || row->kind == kOptionHelp || row->kind == kOptionVersion);
}

// Where a short option with a value (-j) begins in a word of short flags written together
// before it ("-nj2", "-qnj"), as the POSIX rule reads it: the letters before it are flags, the
// rest of the word (or the next argument) is its value. npos when the word is no such cluster.
size_t JoinedValueAt(const std::string& argument) {
  if (argument.size() < 3 || argument[0] != '-' || argument[1] == '-') return std::string::npos;
  for (size_t at = 1; at < argument.size(); ++at) {
    const std::string letter = std::string("-") + argument[at];
    if (ShortValueRow(letter)) return at == 1 ? std::string::npos : at;
    if (!ClustersBefore(letter)) return std::string::npos;
  }
  return std::string::npos;
}

ParseOutcome Fail(std::string* error, const std::string& message) {
  *error = "zolvane-cli: " + message + kTryHelp;
  return kParseError;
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
    const OptionRow* alone = RowNamed(argument);
    if (alone && alone->kind == kOptionHelp) return kParseHelp;
    if (alone && alone->kind == kOptionVersion) return kParseVersion;
    const size_t joined_value = JoinedValueAt(argument);
    if (joined_value != std::string::npos) {
      out->push_back(argument.substr(0, joined_value));
      argument = "-" + argument.substr(joined_value);
    }
    // A short option with a value: "-j N", "-jN" or "-j=N", all read as its long name.
    if (const OptionRow* row = ShortValueRowAtStart(argument)) {
      const std::string short_name = ShortName(*row);
      std::string value;
      if (argument.size() > 2) {
        value = argument.substr(argument[2] == '=' ? 3 : 2);
      } else {
        if (i + 1 >= argc) return Fail(error, "the option " + short_name + " needs a value");
        value = argv[++i];
      }
      if (value.empty()) {
        out->insert(out->end(), {LongName(*row), value});
        continue;
      }
      out->push_back(LongName(*row) + "=" + value);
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

// The options as the parser knows them, one for each row (nullptr for the end of the options),
// registered with the fields they are read into. The checked values wait in texts of their own
// for their rows' readers.
struct Registered {
  std::vector<CLI::Option*> options;
  std::vector<std::string> checked_values = std::vector<std::string>(OptionTable().size());
  CLI::Option* help = nullptr;
  CLI::Option* version = nullptr;
};

void RegisterOptions(CLI::App& app, CliOptions& parsed, Registered& registered) {
  for (size_t at = 0; at < OptionTable().size(); ++at) {
    const OptionRow& row = OptionTable()[at];
    CLI::Option* option = nullptr;
    switch (row.kind) {
      // An option with a value is given to the parser by its long name alone: the short
      // spellings were made long ones before it runs.
      case kOptionText:
        option = app.add_option(LongName(row), parsed.*row.text)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        break;
      case kOptionChecked:
        option = app.add_option(LongName(row), registered.checked_values[at])
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        break;
      case kOptionList:
        option = app.add_option(LongName(row), parsed.*row.list)->allow_extra_args(false);
        break;
      // Standing alone --help and --version were answered before the parser ran; here they come
      // written together with other short options ("-vh").
      case kOptionFlag:
      case kOptionHelp:
      case kOptionVersion:
        option = app.add_flag(row.names);
        if (row.kind == kOptionHelp) registered.help = option;
        if (row.kind == kOptionVersion) registered.version = option;
        break;
      case kOptionEnd:
        break;
    }
    registered.options.push_back(option);
  }
}

// A repeated option is refused rather than one of its values silently dropped: the parser counts
// every time an option is given. The options with a text first, then the checked ones, then the
// flags; a list may be given more than once. Empty, or the option given more than once.
std::string RepeatedOption(const Registered& registered) {
  for (OptionKind kind : {kOptionText, kOptionChecked, kOptionFlag})
    for (size_t at = 0; at < OptionTable().size(); ++at)
      if (OptionTable()[at].kind == kind && registered.options[at]->count() > 1) return LongName(OptionTable()[at]);
  return "";
}

// The flags given, and the marks of the texts given where a text has no default.
void SetFlagsAndMarks(const Registered& registered, CliOptions* parsed) {
  for (size_t at = 0; at < OptionTable().size(); ++at) {
    const OptionRow& row = OptionTable()[at];
    if (row.kind == kOptionFlag && registered.options[at]->count() > 0) parsed->*row.flag = row.flag_value;
    if (row.kind == kOptionText && row.given) parsed->*row.given = registered.options[at]->count() > 0;
  }
}

// The checked values given, each read by its row; empty, or the first refusal.
std::string ReadCheckedValues(const Registered& registered, CliOptions* parsed) {
  for (size_t at = 0; at < OptionTable().size(); ++at) {
    const OptionRow& row = OptionTable()[at];
    if (row.kind != kOptionChecked || registered.options[at]->count() == 0) continue;
    const std::string refusal = row.read(registered.checked_values[at], parsed);
    if (!refusal.empty()) return refusal;
  }
  return "";
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv, CliOptions* options, std::string* error) {
  if (argc <= 1) return Fail(error, "the options --base-url and --web-root are needed");
  std::vector<std::string> arguments;
  ParseOutcome prepared = PrepareArguments(argc, argv, &arguments, error);
  if (prepared != kParseRun) return prepared;

  CliOptions parsed;
  CLI::App app{"zolvane-cli"};
  app.set_help_flag();  // answered below, where the usage text is this program's own
  app.allow_extras();   // left-over arguments are refused below, in this program's words
  Registered registered;
  RegisterOptions(app, parsed, registered);

  std::reverse(arguments.begin(), arguments.end());  // the parser takes them last first
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& failure) {
    return Fail(error, failure.what());
  }
  if (registered.help->count() > 0) return kParseHelp;
  if (registered.version->count() > 0) return kParseVersion;
  ParseOutcome left_over = FailLeftOver(app.remaining(), error);
  if (left_over != kParseRun) return left_over;

  const std::string repeated = RepeatedOption(registered);
  if (!repeated.empty()) return Fail(error, "the option " + repeated + " is given more than once");
  SetFlagsAndMarks(registered, &parsed);

  // Both at once cannot be honoured: one of the two would be dropped without a word.
  if (parsed.quiet && parsed.verbose) return Fail(error, "the options --quiet and --verbose exclude each other");
  // The files are copied into the redirection tree; in place there is nowhere to copy them.
  if (parsed.copy_other_files && !parsed.has_redirect)
    return Fail(error, "the option --copy-other-files needs --redirect");

  const std::string refusal = ReadCheckedValues(registered, &parsed);
  if (!refusal.empty()) return Fail(error, refusal);
  *options = parsed;
  return kParseRun;
}
