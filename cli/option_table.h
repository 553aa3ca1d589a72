// option_table.h: zolvane-cli's options, one row each: the names, the kind, the value's name, the
// help text and the field of the options it sets. The parser, --help and the manual page's list
// of options are read from it.
#ifndef ZOLVANE_CLI_OPTION_TABLE_H
#define ZOLVANE_CLI_OPTION_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/option_values.h"

enum OptionKind {
  kOptionFlag,     // no value: sets its field to the row's flag value
  kOptionText,     // a text value into its field (and its "given" mark, where it has one)
  kOptionList,     // a text value that may be given more than once, each one appended
  kOptionChecked,  // a value the row's reader takes apart, refusing what it cannot take
  kOptionHelp,     // answered by the parser itself: --help, --version, and the end of the options
  kOptionVersion,
  kOptionEnd,
};

// Reads a checked option's value into the options: empty, or the refusal (without the program's
// name in front).
using OptionReader = std::string (*)(const std::string& value, CliOptions* options);

struct OptionRow {
  const char* names;       // the short spelling first, where there is one: "-q,--quiet"
  OptionKind kind;
  const char* value_name;  // the value as --help and the manual page call it; "" for none
  const char* help;        // one sentence, in the words --help shows
  bool CliOptions::*flag;  // kOptionFlag
  bool flag_value;
  std::string CliOptions::*text;  // kOptionText
  bool CliOptions::*given;        // kOptionText: set when given; nullptr where a default stands
  std::vector<std::string> CliOptions::*list;  // kOptionList
  OptionReader read;       // kOptionChecked
};

// The rows in the order --help and the manual page list them.
const std::vector<OptionRow>& OptionTable();

// A row's long name ("--quiet") and its short one ("-q", or empty).
std::string LongName(const OptionRow& row);
std::string ShortName(const OptionRow& row);
// Whether the option is followed by a value.
bool TakesValue(const OptionRow& row);
// The option as --help and the manual page head it: "-q, --quiet", "--log FILE".
std::string OptionHeading(const OptionRow& row);

#endif
