// option_table.cpp: the rows of zolvane-cli's options.
#include "cli/option_table.h"

#include "job/job_state.h"

namespace {

// Builds a row for an option without a value. The row carries the member to set and the value to
// set it to, so the "--no-..." spellings can share the builder: "--no-subdirs" pairs
// include_subdirs with false, "--quiet" pairs quiet with true.
OptionRow Flag(const char* names, bool CliOptions::*field, bool value, const char* help) {
  // The values go in by position, here and in the four builders below: after the help come the
  // flag's field and value, the text field, its given marker, the list field and the reader. A
  // member added to OptionRow or moved within it has to be matched in all five, and the slots a
  // kind has no use for stay null.
  return {names, kOptionFlag, "", help, field, value, nullptr, nullptr, nullptr, nullptr};
}

// given names a second, bool member beside the text, as has_log goes with log. It is null for
// "--base-url", "--web-root" and "--filter", so code that uses a row must test it before going
// through it.
OptionRow Text(const char* names, const char* value_name, std::string CliOptions::*field, bool CliOptions::*given,
               const char* help) {
  return {names, kOptionText, value_name, help, nullptr, false, field, given, nullptr, nullptr};
}

// Like a text row, but the field is a vector, which leaves room for an option given several times,
// as "--alias" may be.
OptionRow List(const char* names, const char* value_name, std::vector<std::string> CliOptions::*field,
               const char* help) {
  return {names, kOptionList, value_name, help, nullptr, false, nullptr, nullptr, field, nullptr};
}

// The row names no field: the reader gets the whole CliOptions and stores the value itself. It
// returns an empty string when it took the value, else the refusal to show.
OptionRow Checked(const char* names, const char* value_name, OptionReader read, const char* help) {
  return {names, kOptionChecked, value_name, help, nullptr, false, nullptr, nullptr, nullptr, read};
}

// The row holds neither field nor reader, so its kind is the only thing that says what the option
// does; that is why the caller passes the kind in.
OptionRow Answered(const char* names, OptionKind kind, const char* help) {
  return {names, kind, "", help, nullptr, false, nullptr, nullptr, nullptr, nullptr};
}

// The words are compared exactly, letter case included: "skip" is taken, "Skip" is refused. A
// refused value leaves on_error as it was.
std::string ReadOnError(const std::string& value, CliOptions* options) {
  if (value == "ask") options->on_error = kErrorsAsk;
  else if (value == "skip") options->on_error = kErrorsSkip;
  else if (value == "stop") options->on_error = kErrorsStop;
  else return "--on-error takes ask, skip or stop, not \"" + value + "\"";
  return "";
}

// Decimal digits only (no sign, no space), at most kMaxJobs. Read digit by digit with the bound
// checked at each one, so that no length of digits can overflow.
std::string ReadJobs(const std::string& value, CliOptions* options) {
  int jobs = 0;
  // An empty value never enters the loop, so it has to start out as not fitting, or it would pass
  // as 0.
  bool fits = !value.empty();
  for (size_t at = 0; fits && at < value.size(); ++at) {
    const char c = value[at];
    // The order matters: the digit test comes first, so no other character reaches the sum, and
    // the bound is tested on the new sum before another digit is read. With a bound of 1024,
    // "99999" goes 9, 99, 999, 9999 and stops there, its last digit unread. "007" gives 7, as
    // leading zeros do no harm.
    fits = c >= '0' && c <= '9' && (jobs = jobs * 10 + (c - '0')) <= kMaxJobs;
  }
  if (!fits)
    return "--jobs takes a whole number from 0 (one thread per processor core) to " + std::to_string(kMaxJobs) +
           ", not \"" + value + "\"";
  // Stored only once the whole value has passed: "4x" has brought the local jobs to 4 by the time
  // it is refused, and options must not see that.
  options->jobs = jobs;
  return "";
}

// A row's names are written short form first, then a comma without a space, then the long form;
// ShortName and LongName split them on that. The "--jobs" help spells its limit out as 1024 while
// ReadJobs tests kMaxJobs, so a change to one needs the other.
std::vector<OptionRow> Rows() {
  return {
      Text("--base-url", "HOST[/PATH]", &CliOptions::base_url, nullptr,
           "the site's address without the scheme, such as www.example.com or www.example.com/docs"),
      Text("--web-root", "DIR", &CliOptions::web_root, nullptr, "the directory that stands for the Base URL's root"),
      Text("--start", "DIR", &CliOptions::start, &CliOptions::has_start,
           "where the walk begins: the web root (default) or a directory below it"),
      Text("--filter", "PATTERN", &CliOptions::filter, nullptr,
           "which file names are converted (default \"*.htm*\")"),
      Flag("--no-subdirs", &CliOptions::include_subdirs, false, "leave the starting directory's subdirectories"),
      Flag("--no-backups", &CliOptions::make_baks, false, "keep no \".bak\" copy of a changed file"),
      Text("--redirect", "DIR", &CliOptions::redirect, &CliOptions::has_redirect,
           "write the results into a tree below DIR instead of replacing the pages; DIR is created when its "
           "parent exists (not with -n or --diff)"),
      Flag("--copy-other-files", &CliOptions::copy_other_files, true,
           "with --redirect: copy the files not converted (pictures, style sheets, scripts) into the tree too, "
           "so that it works on its own"),
      Checked("--on-error", "ask|skip|stop", ReadOnError,
              "what to do with a file that cannot be processed (default ask; skip when standard input is not a "
              "terminal)"),
      Text("--log", "FILE", &CliOptions::log, &CliOptions::has_log, "append a record of the run to FILE"),
      Text("--report", "FILE", &CliOptions::report, &CliOptions::has_report,
           "after the run, write to FILE (CSV: page,line,link,problem) each link of the run's pages that leads "
           "to no file of the copy: missing, case (only another letter case exists), anchor, or absolute (left "
           "so); FILE - is standard output (the summary then goes to standard error)"),
      Flag("--fail-on-dead-links", &CliOptions::fail_on_dead_links, true,
           "exit with status 6 when a link of the run names no file of the copy"),
      Flag("-q,--quiet", &CliOptions::quiet, true, "show nothing but errors and questions"),
      Flag("-v,--verbose", &CliOptions::verbose, true,
           "name each page with what happened to it: converted, unchanged, failed or skipped (without it only "
           "failed and skipped are named)"),
      Flag("--no-beep", &CliOptions::beep, false, "no bell after a run of more than 30 seconds"),
      Flag("--extended", &CliOptions::extended, true,
           "also convert https:// and //HOST links, links to the site's other addresses, single-quoted and "
           "unquoted values, srcset, refresh and the other link attributes of today's pages, and url() and "
           "@import in style attributes, <style> and .css files (taken whatever the filter); and fit each site "
           "link, and each relative one with a query or naming no file, to the file the copy holds for it "
           "where a mirroring tool saved it under another name (a query in the name, '@' for '?', .html added, "
           "a folder's index file, a page's canonical link)"),
      List("--alias", "HOST[/PATH]", &CliOptions::aliases,
           "another address of the site, written like the Base URL (with --extended; may be given more than "
           "once)"),
      Text("--index-file", "NAME", &CliOptions::index_file, &CliOptions::has_index_file,
           "end converted links to a folder in NAME where that file exists, so that the copy works when opened "
           "from disk (with --extended, index.html unless told otherwise)"),
      Flag("--no-index-file", &CliOptions::no_index_file, true,
           "with --extended, keep converted links to a folder as they are"),
      Flag("--restore", &CliOptions::restore, true,
           "give each page its .bak back where the page is still what that backup converts to with these "
           "options; pages edited since are left as they are and named (in place only, not with --redirect)"),
      Flag("-n,--dry-run", &CliOptions::dry_run, true,
           "a preview: the whole run, with its summary and exit status, but nothing is written: no page, "
           "backup, folder, working file or log"),
      Flag("--diff", &CliOptions::diff, true,
           "a preview that also prints on standard output the unified diff (a/ and b/ paths) of every page that "
           "would change"),
      Checked("-j,--jobs", "N", ReadJobs,
              "convert pages on N threads: 0, the default, one for each processor core; 1 one thread; at most "
              "1024. The results, the log and the questions are the same whichever it is"),
      Answered("-h,--help", kOptionHelp, "show this text"),
      Answered("-V,--version", kOptionVersion, "show the program's version"),
      Answered("--", kOptionEnd, "end of the options"),
  };
}

}  // namespace

// The rows are built on the first call and kept until the program ends, so callers may hold on to
// the reference and to rows in it.
const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> rows = Rows();
  return rows;
}

std::string LongName(const OptionRow& row) {
  const std::string names = row.names;
  // Without a comma rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned:
  // "--log" stays "--log". In "-q,--quiet" the comma is at 2 and the text from 3 on is "--quiet".
  return names.substr(names.rfind(',') + 1);
}

// Empty for a row with a single name, which counts as its long one; OptionHeading relies on that
// to leave out the separator.
std::string ShortName(const OptionRow& row) {
  const std::string names = row.names;
  const size_t comma = names.find(',');
  return comma == std::string::npos ? std::string() : names.substr(0, comma);
}

// A new kind that takes a value has to be added here, or OptionHeading leaves out its value name.
bool TakesValue(const OptionRow& row) {
  return row.kind == kOptionText || row.kind == kOptionList || row.kind == kOptionChecked;
}

// Joins the names with a comma and a space, unlike the table's own spelling: "-j,--jobs" with the
// value name N becomes "-j, --jobs N", "--log" becomes "--log FILE", and "-q,--quiet" becomes "-q,
// --quiet".
std::string OptionHeading(const OptionRow& row) {
  const std::string short_name = ShortName(row);
  std::string heading = short_name.empty() ? LongName(row) : short_name + ", " + LongName(row);
  if (TakesValue(row)) heading += std::string(" ") + row.value_name;
  return heading;
}
