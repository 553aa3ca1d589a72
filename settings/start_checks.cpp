// start_checks.cpp: the checks both front ends make before a job starts.
#include "settings/start_checks.h"

#include <cstring>

#include "engine/text_helpers.h"
#include "job/file_filter.h"
#include "platform/platform.h"

// Runs the checks a job must pass before it starts, in one fixed order, and stops at the first
// refusal. RunStartChecks passes one StartChecked record from step to step, so later steps work on
// the full paths that earlier ones formed, and it calls the front end's hooks at set points
// between them. One step looks into the web root for a folder named after the Base URL's host.
// Apart from that sequence, two strings keep the places of the last run for code that asks while
// it goes on.
const char kNoRedirectionDirCaption[] = "No redirection directory";
const char kNoRedirectionDirText[] =
    "Results redirection is on, but no redirection directory is set. Please choose one in "
    "Options, Results Redirection.";

namespace {
std::string run_web_root_dir;
std::string run_current_dir;
}  // namespace

const char kSiteFolderCaption[] = "Web Root Directory one folder too high";

std::string SiteFolderText(const std::string& web_root_dir, const std::string& site_folder) {
  return "The Web Root Directory " + web_root_dir +
         " holds no page matching the filter, but a folder named as the Base URL's host, the way a mirroring "
         "tool saves a site. Every link would be converted against the wrong folder. Please give " + site_folder +
         " as the Web Root Directory.";
}

namespace {

// The host of the Base URL as typed (a scheme, if any, left out) in lower case, and the names a
// folder of it may have.
std::vector<std::string> SiteFolderNames(const std::string& base_url) {
  std::string address = base_url;
  const size_t scheme = address.find("://");
  if (scheme != std::string::npos) address.erase(0, scheme + 3);
  std::string host = address.substr(0, address.find('/'));
  for (char& c : host) c = LowerAscii(c);
  std::vector<std::string> names;
  // An address that starts with a slash leaves no host, and the empty list makes the caller skip
  // the search.
  if (host.empty()) return names;
  names.push_back(host);
  // The form with "+" is needed because a Windows file name cannot hold a colon.
  const size_t colon = host.find(':');
  if (colon != std::string::npos) names.push_back(host.substr(0, colon) + "+" + host.substr(colon + 1));
  return names;
}

// Only the entry's name is folded here; the candidates must already be in lower case, as
// SiteFolderNames returns them.
bool IsOneOf(const char* name, const std::vector<std::string>& names) {
  std::string folded = name;
  for (char& c : folded) c = LowerAscii(c);
  for (const std::string& candidate : names)
    if (folded == candidate) return true;
  return false;
}

}  // namespace

// Enters the web root to list it, then goes back, so it must not run beside code that relies on
// the process's current directory. Failing to read or change the directory gives the empty result,
// which refuses nothing.
std::string SiteFolderBelowWebRoot(const std::string& base_url, const std::string& filter,
                                   const std::string& web_root_dir) {
  const std::vector<std::string> names = SiteFolderNames(base_url);
  if (names.empty() || web_root_dir.empty()) return std::string();
  char saved[1024];
  if (PlatCurrentDirectory(saved, sizeof saved) != 0) return std::string();
  if (PlatChangeDirectory(web_root_dir.c_str()) != 0) return std::string();
  std::string folder;
  bool page_here = false;
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  // One matching page settles the answer, so the loop ends there; a matching folder does not end
  // it, because a page may still follow.
  for (bool more = listing != nullptr; more && !page_here; more = PlatListNext(listing, &entry)) {
    if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
    // The first matching folder is kept with its case as listed, since the path built from it must
    // also work where case matters.
    if (entry.type == kPlatEntryDirectory && folder.empty() && IsOneOf(entry.name, names)) folder = entry.name;
    if (entry.target == kPlatEntryFile && MatchesFilter(entry.name, filter.c_str())) page_here = true;
  }
  // A listing cut short proves nothing: nothing is refused on it.
  const bool whole = listing != nullptr && PlatListClose(listing) == 0;
  // Going back comes before the returns below, so that each outcome leaves the current directory
  // restored.
  PlatChangeDirectory(saved);
  if (page_here || folder.empty() || !whole) return std::string();
  std::string site_folder = web_root_dir;
  if (!IsPlatformSeparator(site_folder.back())) site_folder += kPlatSeparator;
  return site_folder + folder + kPlatSeparator;
}

// The getters return references to these strings, so a later call changes what a caller still
// holding one sees.
void RememberRunPlaces(const std::string& web_root_dir, const std::string& current_dir) {
  run_web_root_dir = web_root_dir;
  run_current_dir = current_dir;
}

const std::string& RunWebRootDirectory() { return run_web_root_dir; }
const std::string& RunCurrentDirectory() { return run_current_dir; }

bool StartCheckFront::OwnChecksPass(const CheckedDirectories&) { return true; }

InputRefusal StartCheckFront::RedirectionRefused(const InputRefusal& refusal, const std::string&,
                                                 const std::string&, std::string*) {
  return refusal;
}

void StartCheckFront::InputsPassed(const JobInputs&, const CheckedDirectories&) {}

namespace {

// Steps that have no box of their own to pass on leave input at its default, whose id is
// kInputsAccepted; callers must therefore judge by step.
StartRefusal RefusedAt(StartCheckStep step, const InputRefusal& input = InputRefusal()) {
  StartRefusal refusal;
  refusal.step = step;
  refusal.input = input;
  return refusal;
}

// Redirection on needs a directory that shares none of its directories with the web root.
StartRefusal CheckRedirectionStep(const StartCheckInputs& given, StartCheckFront& front,
                                  const CheckedDirectories& dirs, std::string* full) {
  // Cleared first, so that a run without redirection reports an empty path.
  full->clear();
  if (!given.redirection) return StartRefusal();
  if (given.redirection_dir.empty()) return RefusedAt(kStartNoRedirectionDir);
  InputRefusal refusal = CheckRedirectionDirectory(given.redirection_dir, dirs.web_root_full, full);
  // The front end may turn the refusal into an acceptance; the path it left in full is then the
  // one the run gets.
  if (refusal.id != kInputsAccepted)
    refusal = front.RedirectionRefused(refusal, given.redirection_dir, dirs.web_root_full, full);
  if (refusal.id != kInputsAccepted) return RefusedAt(kStartRedirectionRefused, refusal);
  return StartRefusal();
}

}  // namespace

StartRefusal RunStartChecks(const StartCheckInputs& given, StartCheckFront& front, StartChecked* checked) {
  *checked = StartChecked();
  StartChecked& made = *checked;
  // A directory too long for its field is said to be too long, not missing.
  InputRefusal input = CheckInputsBeforeHistories(given.inputs, &made.dirs);
  if (input.id != kInputsAccepted) return RefusedAt(kStartInputsRefused, input);

  // A web root one folder above the site's own folder would have every link converted wrongly.
  const std::string site_folder =
      SiteFolderBelowWebRoot(given.inputs.base_url, given.inputs.filter, made.dirs.web_root_full);
  if (!site_folder.empty()) {
    StartRefusal refusal = RefusedAt(kStartSiteFolder);
    refusal.site_folder = site_folder;
    return refusal;
  }

  if (!front.OwnChecksPass(made.dirs)) return RefusedAt(kStartFrontEndRefused);

  // Takes web_root_full, because web_root_dir is filled only by CheckDirectoryLengths at the end.
  StartRefusal redirection = CheckRedirectionStep(given, front, made.dirs, &made.redirection_full);
  if (redirection.step != kStartAccepted) return redirection;

  front.InputsPassed(given.inputs, made.dirs);
  input = CheckDirectoryLengths(&made.dirs);
  if (input.id != kInputsAccepted) return RefusedAt(kStartLengthsRefused, input);
  return StartRefusal();
}
