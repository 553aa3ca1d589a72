// input_checks.cpp: the fixed-order checks of a job's inputs and of the redirection directory.
#include "settings/input_checks.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/text_helpers.h"
#include "job/host.h"
#include "platform/platform.h"

namespace {

// Work areas of the Start command: an input is read into 1,024 bytes, and so is a full path.
constexpr size_t kWorkAreaSize = 1024;

constexpr unsigned kErrorBox = kBoxOk | kBoxIconError;
// MB_HELP: the invalid-combination box has a Help button beside OK.
constexpr unsigned kBoxHelp = 0x4000;

InputRefusal Refuse(InputCheckId id, const char* caption, const char* text, unsigned type = kErrorBox) {
  InputRefusal refusal;
  refusal.id = id;
  refusal.caption = caption;
  refusal.text = text;
  refusal.box_type = type;
  return refusal;
}

// No characters, or a blank first: the window's rule for an empty input.
bool IsEmpty(const std::string& text) { return text.empty() || text[0] == ' '; }

bool EndsWithSeparator(const std::string& path) { return !path.empty() && IsPlatformSeparator(path.back()); }

std::string WithSeparator(const std::string& path) {
  return EndsWithSeparator(path) ? path : path + kPlatSeparator;
}

enum FullPathOutcome { kFullPathFormed, kFullPathFailed, kFullPathTooLong };

// The full path within the Start command's work area; never a stale or cut one.
FullPathOutcome FullPathOf(const std::string& name, std::string* full) {
  if (name.size() >= kWorkAreaSize) return kFullPathTooLong;
  char buffer[kWorkAreaSize];
  errno = 0;
  size_t length = PlatFullPath(name.c_str(), buffer, sizeof buffer);
  // A name past the system's path limit is too long, whether or not it exists.
  if (length == 0) return errno == ENAMETOOLONG ? kFullPathTooLong : kFullPathFailed;
  if (length >= sizeof buffer) return kFullPathTooLong;
  full->assign(buffer, length);
  return kFullPathFormed;
}

// Whether the process can make the directory current; the current directory is put back.
bool CanEnter(const std::string& path) {
  char saved[kWorkAreaSize];
  bool have_saved = PlatCurrentDirectory(saved, sizeof saved) == 0;
  bool entered = PlatChangeDirectory(path.c_str()) == 0;
  if (have_saved) PlatChangeDirectory(saved);
  return entered;
}

bool SameDirectory(const std::string& a, const std::string& b) {
  std::string x = WithSeparator(a), y = WithSeparator(b);
#ifdef _WIN32
  // Windows names ignore letter case and accept either separator.
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    char p = x[i] == '/' ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(x[i])));
    char q = y[i] == '/' ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(y[i])));
    if (p != q) return false;
  }
  return true;
#else
  return x == y;
#endif
}

// "http://" or "https://" in front, in any letter case.
bool StartsWithScheme(const std::string& url) {
  return StartsWithNoCaseIn(url.data(), url.size(), "http://") ||
         StartsWithNoCaseIn(url.data(), url.size(), "https://");
}

bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7f; }

// What is wrong with the form of an address that is not empty, does not end in a slash and has no
// "http://" or "https://" in front; kInputsAccepted when it is a host with an optional path.
InputCheckId AddressFormFault(const std::string& address) {
  for (char c : address)
    if (IsBlankOrControl(static_cast<unsigned char>(c))) return kCheckBaseUrlBlank;
  if (address.find("://") != std::string::npos) return kCheckBaseUrlOtherScheme;
  if (address.compare(0, 2, "//") == 0) return kCheckBaseUrlLeadingSlashes;
  if (address.find_first_of("?#") != std::string::npos) return kCheckBaseUrlQuery;
  if (address.find("//") != std::string::npos) return kCheckBaseUrlEmptySegment;
  return kInputsAccepted;
}

// The spelling of an existing directory with its links resolved where the platform has them; on
// Windows the full path, whose links and short names the identity test below sees through.
std::string PhysicalPath(const std::string& full) {
#ifdef _WIN32
  return full;
#else
  char resolved[PATH_MAX];
  if (realpath(full.c_str(), resolved)) return resolved;
  return full;
#endif
}

// The directory above path, ending in a separator; empty above the root.
std::string ParentOf(std::string path) {
  while (path.size() > 1 && IsPlatformSeparator(path.back())) path.pop_back();
  size_t at = path.size();
  while (at > 0 && !IsPlatformSeparator(path[at - 1])) --at;
  if (at == 0) return "";
  std::string parent = path.substr(0, at);
  return parent == path ? "" : parent;
}

// Two spellings of one directory: the same text, or the same directory by the file system.
bool IsSameDirectory(const std::string& a, const std::string& b) {
  return SameDirectory(a, b) || PlatSameFile(a.c_str(), b.c_str());
}

// Whether directory is inner or one of the directories above it.
bool IsAtOrAbove(const std::string& directory, const std::string& inner) {
  for (std::string step = inner; !step.empty(); step = ParentOf(step))
    if (IsSameDirectory(step, directory)) return true;
  return false;
}

}  // namespace

bool IsFullPath(const std::string& text) {
#ifdef _WIN32
  // A drive with its root, or a network name; "\\x" and "C:x" depend on the current drive's state.
  if (text.size() >= 2 && IsPlatformSeparator(text[0]) && IsPlatformSeparator(text[1])) return true;
  return text.size() >= 3 && isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         IsPlatformSeparator(text[2]);
#else
  return !text.empty() && text[0] == '/';
#endif
}

std::string FullPathAgainst(const std::string& text, const std::string& base) {
  std::string joined;
  if (IsFullPath(text) || base.empty()) {
    joined = text;
  } else {
#ifdef _WIN32
    bool rooted = !text.empty() && IsPlatformSeparator(text[0]);
    bool drive_relative = text.size() >= 2 && text[1] == ':';
    if (rooted) {
      joined = base.substr(0, 2) + text;  // the root of base's drive
    } else if (drive_relative && tolower(static_cast<unsigned char>(text[0])) ==
                                     tolower(static_cast<unsigned char>(base[0]))) {
      joined = WithSeparator(base) + text.substr(2);
    } else {
      joined = drive_relative ? text : WithSeparator(base) + text;
    }
#else
    joined = WithSeparator(base) + text;
#endif
  }
  std::string full;
  return FullPathOf(joined, &full) == kFullPathFormed ? full : std::string();
}

InputCheckId CheckAddressText(const std::string& address) {
  if (IsEmpty(address)) return kCheckEmptyBaseUrl;
  const char last = address.back();
  if (last == '/' || last == '\\') return kCheckBaseUrlSlash;
  if (StartsWithScheme(address)) return kCheckBaseUrlScheme;
  const InputCheckId form = AddressFormFault(address);
  if (form != kInputsAccepted) return form;
  if (address.size() > kMaxBaseUrlLength) return kCheckBaseUrlTooLong;
  return kInputsAccepted;
}

InputRefusal CheckInputsBeforeHistories(const JobInputs& inputs, CheckedDirectories* dirs) {
  // The texts first: nothing typed, a slash at the end, a scheme in front, too long.
  const InputCheckId base_url = CheckAddressText(inputs.base_url);
  if (base_url == kCheckEmptyBaseUrl)
    return Refuse(kCheckEmptyBaseUrl, "Empty Base URL",
                  "You must have at least one character typed for the Base URL.");
  if (IsEmpty(inputs.filter))
    return Refuse(kCheckEmptyFilter, "Empty Filter",
                  "You must have at least one character typed for the Filter.");
  if (IsEmpty(inputs.web_root_dir))
    return Refuse(kCheckEmptyWebRoot, "Empty Web Root Directory",
                  "You must have at least one character typed for the Web Root Directory.");
  if (IsEmpty(inputs.starting_dir))
    return Refuse(kCheckEmptyStartingDir, "Empty Starting Directory",
                  "You must have at least one character typed for the Starting Directory.");
  if (base_url == kCheckBaseUrlSlash)
    return Refuse(kCheckBaseUrlSlash, "Base URL ends with a slash",
                  "The Base URL must not end with a slash. Please remove the slash from the Base URL.");
  if (base_url == kCheckBaseUrlScheme)
    return Refuse(kCheckBaseUrlScheme, "Base URL with http:// or https://",
                  "The Base URL is the site's address without \"http://\" or \"https://\" in front, "
                  "for example www.example.com/docs. Please remove it from the Base URL.");
  if (base_url == kCheckBaseUrlBlank)
    return Refuse(kCheckBaseUrlBlank, "Base URL with a blank",
                  "The Base URL holds a blank or a control character. It is the site's address as its "
                  "links write it, for example www.example.com/docs. Please remove the blank.");
  if (base_url == kCheckBaseUrlOtherScheme)
    return Refuse(kCheckBaseUrlOtherScheme, "Base URL with a scheme",
                  "The Base URL is the site's address without a scheme such as \"ftp://\" in front, "
                  "for example www.example.com/docs. Please remove it from the Base URL.");
  if (base_url == kCheckBaseUrlLeadingSlashes)
    return Refuse(kCheckBaseUrlLeadingSlashes, "Base URL begins with //",
                  "The Base URL begins with the site's host name, without \"//\" in front, for example "
                  "www.example.com/docs. Please remove the slashes from the Base URL.");
  if (base_url == kCheckBaseUrlQuery)
    return Refuse(kCheckBaseUrlQuery, "Base URL with ? or #",
                  "The Base URL is a host name and a folder path, without a query (?) or a fragment (#), "
                  "for example www.example.com/docs. Please remove the part from the ? or # on.");
  if (base_url == kCheckBaseUrlEmptySegment)
    return Refuse(kCheckBaseUrlEmptySegment, "Base URL with an empty folder name",
                  "The Base URL holds \"//\", an empty folder name. Write one slash between the parts, "
                  "for example www.example.com/docs. Please remove the extra slash.");
  // Neither may be cut to fit the job, which would convert against another Base URL or filter.
  if (base_url == kCheckBaseUrlTooLong)
    return Refuse(kCheckBaseUrlTooLong, "Base URL too long",
                  "The Base URL is too long. It may have at most 126 characters.");
  if (inputs.filter.size() > kMaxFilterLength)
    return Refuse(kCheckFilterTooLong, "Filter too long",
                  "The Filter is too long. It may have at most 253 characters.");

  // Full paths, the Web Root Directory first. A path that cannot be formed within the work
  // area is refused as too long; one that cannot be formed at all, as not existing.
  CheckedDirectories formed;
  FullPathOutcome web_root = FullPathOf(inputs.web_root_dir, &formed.web_root_full);
  if (web_root == kFullPathTooLong)
    return Refuse(kCheckWebRootTooLong, "Web Root Directory too long",
                  "The Web Root Directory is too long. Please choose a shorter path.");
  if (web_root == kFullPathFailed)
    return Refuse(kCheckWebRootMissing, "Invalid Web Root Directory",
                  "The Web Root Directory does not exist. Please specify an existing directory.");
  FullPathOutcome starting = FullPathOf(inputs.starting_dir, &formed.starting_full);
  if (starting == kFullPathTooLong)
    return Refuse(kCheckStartingDirTooLong, "Starting Directory too long",
                  "The Starting Directory is too long. Please choose a shorter path.");
  if (starting == kFullPathFailed)
    return Refuse(kCheckStartingDirMissing, "Invalid Starting Directory",
                  "The Starting Directory does not exist. Please specify an existing directory.");

  // Both must exist.
  if (!CanEnter(formed.web_root_full))
    return Refuse(kCheckWebRootMissing, "Invalid Web Root Directory",
                  "The Web Root Directory does not exist. Please specify an existing directory.");
  if (!CanEnter(formed.starting_full))
    return Refuse(kCheckStartingDirMissing, "Invalid Starting Directory",
                  "The Starting Directory does not exist. Please specify an existing directory.");

  // The Starting Directory at or below the web root, letter case significant.
  std::string root = WithSeparator(formed.web_root_full);
  std::string start = WithSeparator(formed.starting_full);
  if (start.compare(0, root.size(), root) != 0)
    return Refuse(kCheckOutsideWebRoot, "Invalid combination of Web Root Directory and Starting Directory",
                  "The Starting Directory must the same as the Web Root Directory or a subdirectory of "
                  "it. Please modify the paths accordingly or see Help for further information.",
                  kBoxOk | kBoxHelp | kBoxIconError);

  *dirs = formed;
  return InputRefusal();
}

InputRefusal CheckDirectoryLengths(CheckedDirectories* dirs) {
  // Each directory with the separator it is handed on with must fit the job.
  std::string root = WithSeparator(dirs->web_root_full);
  std::string start = WithSeparator(dirs->starting_full);
  if (root.size() > kMaxJobDirLength)
    return Refuse(kCheckWebRootTooLong, "Web Root Directory too long",
                  "The Web Root Directory is too long. Please choose a shorter path.");
  if (start.size() > kMaxJobDirLength)
    return Refuse(kCheckStartingDirTooLong, "Starting Directory too long",
                  "The Starting Directory is too long. Please choose a shorter path.");
  dirs->web_root_dir = root;
  dirs->starting_dir = start;
  return InputRefusal();
}

InputRefusal CheckJobInputs(const JobInputs& inputs, CheckedDirectories* dirs) {
  InputRefusal refusal = CheckInputsBeforeHistories(inputs, dirs);
  if (refusal.id != kInputsAccepted) return refusal;
  return CheckDirectoryLengths(dirs);
}

InputRefusal CheckRedirectionDirectory(const std::string& text, const std::string& web_root_dir,
                                       std::string* full) {
  if (IsEmpty(text))
    return Refuse(kCheckEmptyRedirectionDir, "Redirection Directory",
                  "You must have at least one character typed for the redirection directory.");
  std::string formed;
  FullPathOutcome outcome = FullPathOf(text, &formed);
  if (text.size() > kMaxRedirectionDirLength || outcome == kFullPathTooLong ||
      (outcome == kFullPathFormed && formed.size() > kMaxRedirectionDirLength))
    return Refuse(kCheckRedirectionDirTooLong, "Redirection directory too long",
                  "The redirection directory is too long. Please choose a shorter path.");
  if (outcome == kFullPathFailed || !CanEnter(formed))
    return Refuse(kCheckRedirectionDirMissing, "Invalid redirection directory",
                  "The redirection directory does not exist. Please specify an existing directory.");
  InputRefusal placement = CheckRedirectionPlacement(formed, web_root_dir);
  if (placement.id != kInputsAccepted) return placement;
  *full = formed;
  return InputRefusal();
}

InputRefusal CheckRedirectionPlacement(const std::string& redirection_full, const std::string& web_root_dir) {
  std::string redirection = PhysicalPath(redirection_full);
  std::string web_root = PhysicalPath(web_root_dir);
  if (IsSameDirectory(redirection, web_root))
    return Refuse(kCheckRedirectionDirIsWebRoot, "Invalid redirection directory",
                  "The redirection directory is the Web Root Directory itself, so every page would "
                  "be overwritten while it is read. Please choose another directory.");
  if (IsAtOrAbove(web_root, redirection))
    return Refuse(kCheckRedirectionDirInsideWebRoot, "Invalid redirection directory",
                  "The redirection directory lies inside the Web Root Directory, so the results would "
                  "overwrite the site's own pages and be converted again. Please choose a directory "
                  "outside the Web Root Directory.");
  if (IsAtOrAbove(redirection, web_root))
    return Refuse(kCheckRedirectionDirHoldsWebRoot, "Invalid redirection directory",
                  "The redirection directory contains the Web Root Directory, so the results would "
                  "overwrite the site's own pages. Please choose a directory outside the Web Root "
                  "Directory.");
  return InputRefusal();
}
