// refusal_words.cpp: the window's refusal boxes in zolvane-cli's words: the option instead of the
// field, the path the user gave in front, nothing about typing or Help.
#include "cli/refusal_words.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/error_words.h"

namespace {
// Turns the refusals of the input and Start checks into one-line messages that begin with the
// program's name. StartRefusalInOptionWords words two start steps itself and passes the rest to
// RefusalInOptionWords, which hands the Base URL cases on to AddressRefusal. Each line is put
// together by Plain, or by About when a path goes in front of the reason. Nothing is printed and
// no state is kept; the file system is looked at only to tell why a directory was refused.
const char kProgram[] = "zolvane-cli: ";

std::string About(const std::string& path, const std::string& reason) { return kProgram + path + ": " + reason; }
std::string Plain(const std::string& reason) { return kProgram + reason; }

// Without --start the web root stands in, so that a refusal about the starting directory still has
// a path to name.
std::string StartOf(const CliOptions& options) { return options.has_start ? options.start : options.web_root; }

// Why a directory the checks could not enter is refused, in the system's words: it is missing,
// it is a file, or it is there and may not be entered.
std::string MissingDirectoryReason(const std::string& path, const char* option) {
  // With an error_code a failed lookup does not throw; the code is not read, since the tests below
  // go by the status alone.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Existence is tested first because a missing path is not a directory either, and would
  // otherwise get the wrong reason.
  if (!std::filesystem::exists(status)) return std::string("no such directory (") + option + ")";
  if (!std::filesystem::is_directory(status)) return std::string("not a directory (") + option + ")";
  // EACCES is reached by elimination, not returned by a call here: the path exists and is a
  // directory, yet the check refused it.
  return std::string("the directory cannot be entered (") + option + "): " + ErrorInWords(EACCES);
}
}  // namespace

std::string AddressRefusal(const char* option, const std::string& address, InputCheckId id) {
  // Each case but the default continues this opening, so its text must read on from it:
  // "example.com/" given to --base-url yields: zolvane-cli: the address "example.com/" of
  // --base-url must not end with a slash; please remove it.
  const std::string quoted = "the address \"" + address + "\" of " + option + " ";
  switch (id) {
    case kCheckBaseUrlSlash: return Plain(quoted + "must not end with a slash; please remove it");
    case kCheckBaseUrlScheme:
      return Plain(quoted + "is written without \"http://\" or \"https://\" in front, for example example.com/docs");
    case kCheckBaseUrlBlank:
      return Plain(quoted + "holds a blank or a control character; write the address as links do, for "
                            "example example.com/docs");
    case kCheckBaseUrlOtherScheme:
      return Plain(quoted + "is written without a scheme such as \"ftp://\" in front, for example example.com/docs");
    case kCheckBaseUrlLeadingSlashes:
      return Plain(quoted + "begins with the host name, without \"//\" in front, for example example.com/docs");
    case kCheckBaseUrlQuery:
      return Plain(quoted + "is a host name and a folder path, without a query (?) or a fragment (#), for "
                            "example example.com/docs");
    case kCheckBaseUrlEmptySegment:
      return Plain(quoted + "holds \"//\", an empty folder name; write one slash between the parts, for "
                            "example example.com/docs");
    case kCheckBaseUrlTooLong:
      return Plain(quoted + "is too long: it may have at most " + std::to_string(kMaxBaseUrlLength) + " characters");
    // Takes kCheckEmptyBaseUrl and any id without a case above; it leaves out the quoted address,
    // which would show as an empty pair of quotes.
    default:
      return Plain(std::string(option) + " needs an address: the site's host name, optionally followed by a path");
  }
}

std::string RefusalInOptionWords(const InputRefusal& refusal, const CliOptions& options) {
  switch (refusal.id) {
    // An id for a new Base URL check belongs in this group as well as in AddressRefusal; left out
    // here, it would fall through to the caption and text at the end.
    case kCheckEmptyBaseUrl:
    case kCheckBaseUrlSlash:
    case kCheckBaseUrlScheme:
    case kCheckBaseUrlBlank:
    case kCheckBaseUrlOtherScheme:
    case kCheckBaseUrlLeadingSlashes:
    case kCheckBaseUrlQuery:
    case kCheckBaseUrlEmptySegment:
    case kCheckBaseUrlTooLong: return AddressRefusal("--base-url", options.base_url, refusal.id);
    case kCheckEmptyFilter: return Plain("--filter needs a pattern of file names, such as \"*.htm*\"");
    case kCheckFilterTooLong:
      return Plain("the pattern of --filter is too long: it may have at most " + std::to_string(kMaxFilterLength) +
                   " characters");
    case kCheckEmptyWebRoot: return Plain("--web-root needs a directory");
    case kCheckEmptyStartingDir: return Plain("--start needs a directory");
    case kCheckWebRootMissing: return About(options.web_root, MissingDirectoryReason(options.web_root, "--web-root"));
    case kCheckStartingDirMissing:
      // Path and reason both come from StartOf, so the directory examined is the one the line
      // names.
      return About(StartOf(options), MissingDirectoryReason(StartOf(options), "--start"));
    case kCheckWebRootTooLong: return About(options.web_root, "the path of --web-root is too long for the run");
    case kCheckStartingDirTooLong: return About(StartOf(options), "the path of --start is too long for the run");
    case kCheckOutsideWebRoot:
      return About(StartOf(options), "--start must be the directory of --web-root (" + options.web_root +
                                         ") or one below it");
    case kCheckEmptyRedirectionDir: return Plain("--redirect needs a directory");
    case kCheckRedirectionDirTooLong: return About(options.redirect, "the path of --redirect is too long");
    case kCheckRedirectionDirMissing:
      return About(options.redirect, MissingDirectoryReason(options.redirect, "--redirect"));
    case kCheckRedirectionDirIsWebRoot:
      return About(options.redirect, "--redirect names the web root itself, whose pages would be overwritten "
                                     "while they are read; give a directory outside --web-root");
    case kCheckRedirectionDirInsideWebRoot:
      return About(options.redirect, "--redirect lies inside --web-root, so the results would overwrite the "
                                     "site's own pages and be converted again; give a directory outside it");
    case kCheckRedirectionDirHoldsWebRoot:
      return About(options.redirect, "--redirect contains --web-root, so the results would overwrite the "
                                     "site's own pages; give a directory outside it");
    default: break;
  }
  // A check this file does not know yet still refuses, in the window's words on one line.
  return Plain(std::string(refusal.caption) + ": " + refusal.text);
}

// Only the site folder refusal names web_root_full; the refusals passed on name the directories as
// the options gave them.
std::string StartRefusalInOptionWords(const StartRefusal& refusal, const std::string& web_root_full,
                                      const CliOptions& options) {
  switch (refusal.step) {
    case kStartSiteFolder:
      // The folder found comes last, right after --web-root, so the line ends with the option to
      // give instead.
      return About(web_root_full, "holds no page matching the filter, but a folder named as the Base URL's host (the "
                                  "way a mirroring tool saves a site); give --web-root " + refusal.site_folder);
    case kStartNoRedirectionDir: return Plain("--redirect needs a directory");
    // Any other step is worded from refusal.input, so its id has to be set by then.
    default: return RefusalInOptionWords(refusal.input, options);
  }
}
