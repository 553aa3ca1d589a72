// usage_text.cpp: the --help text and the --version line.
#include "cli/usage_text.h"

#include <algorithm>
#include <string>

#include "cli/option_table.h"
#include "zolvane_version.h"

namespace {

// The help text is joined from three parts: this opening, one wrapped block for each row of the
// option table in the table's order, and the closing text. Only the rows pass through the wrapping
// code, so the line breaks of the two fixed parts are kept by hand.
const char kUsageTop[] =
    "Usage: zolvane-cli --base-url HOST[/PATH] --web-root DIR [options]\n"
    "\n"
    "Rewrites the absolute and root-relative links of a web site copy on disk\n"
    "into links relative to each page.\n"
    "\n";

const char kUsageBottom[] =
    "\n"
    "A value is the next argument, whatever it begins with, or follows '='\n"
    "(--filter=*.html). Short options may be written together, a value last:\n"
    "-nj2 or -nj 2 is -n -j 2.\n"
    "Messages on standard error read \"zolvane-cli: PATH: what happened\"; the\n"
    "summary on standard output counts the pages converted, unchanged and failed,\n"
    "the backups written (and how many of them replaced a backup of an earlier run),\n"
    "and says where the results went.\n"
    "When a run has taken more than 30 seconds and standard error is a terminal,\n"
    "the terminal's bell rings at its end (not with --quiet or --no-beep).\n"
    "Ctrl+C pauses the run and asks whether to stop it; a second Ctrl+C answers\n"
    "yes and a third stops without asking. SIGTERM and SIGHUP stop the run like a\n"
    "confirmed stop.\n"
    "Exit status: 0 finished, 1 failed (or standard output could not be written),\n"
    "2 stopped, 3 no file matched, 4 finished with file errors, 5 stopped\n"
    "automatically after an error, 6 finished with dead links\n"
    "(--fail-on-dead-links), 64 a refused command line or input.\n"
    "\n"
    "Example: zolvane-cli --base-url www.example.com --web-root ~/mirror \\\n"
    "           --redirect ~/converted\n";

// The pieces join at compile time, so both macros must expand to string literals.
const char kVersion[] = "zolvane-cli " ZOLVANE_VERSION " (" ZOLVANE_WIDTH_TEXT ")\n";

// The column the help texts begin in, and the longest line of --help (an 80-column terminal's
// last column is the cursor's).
constexpr size_t kHelpColumn = 26;
constexpr size_t kLineWidth = 79;

// An option's lines: its heading, and its help text wrapped from kHelpColumn, on the heading's own
// line where the heading leaves room for it.
std::string OptionLines(const OptionRow& row) {
  const std::string indent(kHelpColumn, ' ');
  std::string heading = "  " + OptionHeading(row);
  std::string text;
  // A heading of up to 24 characters shares its line with the help, which leaves at least two
  // spaces between them; one of 25 goes into text on its own and the help starts on an indented
  // line.
  std::string line = heading.size() + 2 > kHelpColumn ? (text = heading + "\n", indent)
                                                      : heading + std::string(kHelpColumn - heading.size(), ' ');
  size_t words_on_line = 0;
  const std::string help = row.help;
  for (size_t at = 0; at < help.size();) {
    // For the last word find gives npos, which min cuts to the help's length; at then passes the
    // end and the loop stops.
    const size_t end = std::min(help.find(' ', at), help.size());
    const std::string word = help.substr(at, end - at);
    at = end + 1;
    // The 1 is the joining space: at 70 columns a word of 8 still fits, one of 9 wraps. A line's
    // first word is never wrapped, so a word over 53 characters overruns the width unbroken.
    if (words_on_line > 0 && line.size() + 1 + word.size() > kLineWidth) {
      text += line + "\n";
      line = indent;
      words_on_line = 0;
    }
    line += (words_on_line > 0 ? " " : "") + word;
    ++words_on_line;
  }
  // The loop stores a line only when the next word overflows it, so the last one is added here.
  return text + line + "\n";
}

std::string BuildUsage() {
  std::string usage = kUsageTop;
  for (const OptionRow& row : OptionTable()) usage += OptionLines(row);
  return usage + kUsageBottom;
}

}  // namespace

const char* UsageText() {
  // Built on the first call and kept until the process ends, so the returned pointer stays valid.
  static const std::string usage = BuildUsage();
  return usage.c_str();
}
const char* VersionText() { return kVersion; }
