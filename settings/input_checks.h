// input_checks.h: the checks a job's inputs pass before a run starts, shared by the window's Start
// and zolvane-cli, with the texts of their boxes and the normalised full paths they yield.
#ifndef ZOLVANE_SETTINGS_INPUT_CHECKS_H
#define ZOLVANE_SETTINGS_INPUT_CHECKS_H

#include <string>

// Which check refused the inputs; the numbers 1 to 10 are the window's order of checks.
enum InputCheckId {
  kInputsAccepted = 0,
  kCheckEmptyBaseUrl = 1,
  kCheckEmptyFilter = 2,
  kCheckEmptyWebRoot = 3,
  kCheckEmptyStartingDir = 4,
  kCheckBaseUrlSlash = 5,
  kCheckWebRootMissing = 6,
  kCheckStartingDirMissing = 7,
  kCheckOutsideWebRoot = 8,
  kCheckWebRootTooLong = 9,
  kCheckStartingDirTooLong = 10,
  // Inputs that would not fit the job's fields, refused right after the Base URL's slash check.
  kCheckBaseUrlTooLong = 11,
  kCheckFilterTooLong = 12,
  // A Base URL typed with its scheme matches no link and converts against a wrong path.
  kCheckBaseUrlScheme = 13,
  // Texts that are no address as links write it: each would convert part of the site against a
  // wrong path. A blank or control character; another scheme ("ftp://"); "//" in front; a query
  // or fragment; an empty path segment ("//" inside).
  kCheckBaseUrlBlank = 14,
  kCheckBaseUrlOtherScheme = 15,
  kCheckBaseUrlLeadingSlashes = 16,
  kCheckBaseUrlQuery = 17,
  kCheckBaseUrlEmptySegment = 18,
  // The redirection directory.
  kCheckEmptyRedirectionDir = 21,
  kCheckRedirectionDirTooLong = 22,
  kCheckRedirectionDirMissing = 23,
  kCheckRedirectionDirIsWebRoot = 24,
  kCheckRedirectionDirInsideWebRoot = 25,
  kCheckRedirectionDirHoldsWebRoot = 26,
};

// The longest Base URL (the URL conversion's comparison area) and Filter (its job field).
constexpr size_t kMaxBaseUrlLength = 126;
constexpr size_t kMaxFilterLength = 253;
// A directory with its closing separator must fit the job's 256-byte field.
constexpr size_t kMaxJobDirLength = 255;
// The redirection directory is read and used through 260-byte work areas.
constexpr size_t kMaxRedirectionDirLength = 259;

// A refusal: the box to show. box_type uses the kBox* values of job/host.h.
struct InputRefusal {
  InputCheckId id = kInputsAccepted;
  const char* caption = "";
  const char* text = "";
  unsigned box_type = 0;
};

struct JobInputs {
  std::string base_url;
  std::string filter;
  std::string web_root_dir;
  std::string starting_dir;
};

// What the checks make of the two directories.
struct CheckedDirectories {
  std::string web_root_full;   // full path, a trailing separator only where one was typed
  std::string starting_full;
  std::string web_root_dir;    // full path ending in the separator: what StartJob takes
  std::string starting_dir;
};

// The checks of the Base URL's text, in their order, which an alias of the site (written like the
// Base URL) passes too: kInputsAccepted, kCheckEmptyBaseUrl, kCheckBaseUrlSlash,
// kCheckBaseUrlScheme, one of the form checks (kCheckBaseUrlBlank to kCheckBaseUrlEmptySegment)
// or kCheckBaseUrlTooLong.
InputCheckId CheckAddressText(const std::string& address);

// The checks of texts, full paths, existence and combination. The window puts the inputs on top of
// their histories after these pass and before CheckDirectoryLengths. The process's current
// directory is the same afterwards as before.
InputRefusal CheckInputsBeforeHistories(const JobInputs& inputs, CheckedDirectories* dirs);
// The checks of the directories' lengths; on success adds the closing separators (web_root_dir, starting_dir).
InputRefusal CheckDirectoryLengths(CheckedDirectories* dirs);
// The whole sequence, in order.
InputRefusal CheckJobInputs(const JobInputs& inputs, CheckedDirectories* dirs);

// The redirection directory as the Results Redirection dialog's OK checks it (empty, existing),
// plus its length and its place against the web root (CheckRedirectionPlacement). full receives
// its full path: the walk changes the current directory, so a relative name would be resolved
// against each page's directory. The check enters the directory and returns to where it was, so
// it is not for use while a job runs.
InputRefusal CheckRedirectionDirectory(const std::string& text, const std::string& web_root_dir,
                                       std::string* full);

// A redirection tree may not share a single directory with the web root: the web root itself
// would have its pages emptied while they are read, a directory inside it has the site's pages
// overwritten and is walked again and again, and a parent of it writes the copy of one page over
// another. Both are existing full paths; links, "..", and on Windows letter case and short names
// are seen through.
InputRefusal CheckRedirectionPlacement(const std::string& redirection_full, const std::string& web_root_dir);

// A text is a full path of the platform (not relative to a current directory or drive).
bool IsFullPath(const std::string& text);
// The full path of text, a relative one taken against base (a full path) instead of the process's
// current directory, which a running walk moves; empty when none can be formed.
std::string FullPathAgainst(const std::string& text, const std::string& base);

#endif
