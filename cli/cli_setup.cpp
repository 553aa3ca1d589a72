// cli_setup.cpp: zolvane-cli's part in the Start checks, its own checks, and the request it builds.
#include "cli/cli_setup.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/cli_settings.h"
#include "cli/error_words.h"
#include "cli/refusal_words.h"
#include "engine/url/folder_index.h"
#include "engine/placement/full_path.h"
#include "engine/text_helpers.h"
#include "job/job_state.h"
#include "job/whole_file.h"
#include "platform/platform.h"
#include "settings/link_type_checks.h"
#include "settings/start_checks.h"

namespace {
int Refused(std::string* message, const InputRefusal& refusal, const CliOptions& options) {
  *message = RefusalInOptionWords(refusal, options);
  return kExitUsage;
}

// Whether the log can be appended to, tried the way the run opens it; a log that did not exist
// is not left behind by the trial. 0, or the errno value of the failure.
int LogWritable(const std::string& path) {
  bool existed = PlatSameFile(path.c_str(), path.c_str());
  errno = 0;
  FILE* log = PlatOpenFile(path.c_str(), "a");
  if (!log) return errno != 0 ? errno : EACCES;
  fclose(log);
  if (!existed) PlatRemoveFile(path.c_str());
  return 0;
}

// The link forms of the options; an alias is refused as the Base URL would be, and an index file
// name that could not end a link in every quoting is refused. Empty when they are accepted,
// else the one-line refusal.
std::string CheckLinkForms(const CliOptions& options, LinkForms* forms) {
  if (!options.aliases.empty() && !options.extended)
    return "zolvane-cli: --alias needs --extended: the site's other addresses are matched only by the "
           "extended link forms";
  for (const std::string& alias : options.aliases) {
    InputCheckId id = CheckAddressText(alias);
    if (id != kInputsAccepted) return AddressRefusal("--alias", alias, id);
  }
  if (options.has_index_file && !IndexFileNameUsable(options.index_file))
    return "zolvane-cli: --index-file takes the bare name of a file, such as index.html, without blanks, "
           "quotes, slashes or any of ?#<>=`";
  if (options.has_index_file && options.no_index_file)
    return "zolvane-cli: --index-file and --no-index-file cannot be given together";
  forms->extended = options.extended;
  forms->aliases = options.aliases;
  // A copy opened from disk has no server to supply a folder's index: the extended forms end
  // folder links in index.html unless told otherwise.
  if (options.has_index_file) forms->index_file = options.index_file;
  else if (options.extended && !options.no_index_file) forms->index_file = kDefaultIndexFileName;
  return "";
}
// The full path of a redirection directory to be made for the run: one that does not exist,
// in a parent that does, as mkdir would make it. Empty when text is not such a name.
std::string RedirectionToCreate(const std::string& text) {
  char full[1024];
  if (text.empty() || !FormFullPath(text.c_str(), full, sizeof full)) return "";
  std::filesystem::path path(full);
  while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();  // "out/"
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) return "";
  if (!std::filesystem::is_directory(path.parent_path(), error)) return "";
  return path.string();
}

// Where a directory still to be made would lie: a new directory in the web root or below it is
// inside the web root; one beside or above it is no danger (it holds nothing yet).
InputRefusal CheckPlacementToCreate(const std::string& full, const std::string& web_root_dir) {
  const std::string parent = std::filesystem::path(full).parent_path().string();
  InputRefusal refusal = CheckRedirectionPlacement(parent, web_root_dir);
  if (refusal.id == kCheckRedirectionDirHoldsWebRoot) return InputRefusal();
  if (refusal.id == kCheckRedirectionDirIsWebRoot) {
    refusal.id = kCheckRedirectionDirInsideWebRoot;
  }
  return refusal;
}

// Makes the directory planned for the run and checks it as one that was given; a directory it
// refuses is removed again. 0, or kExitUsage with the refusal in message.
int CreateRedirection(const CliOptions& options, PreparedJob* prepared, std::string* message) {
  const std::string planned = prepared->redirect_full;
  const int code = PlatCreateDirectory(planned.c_str());
  if (code != 0) {
    *message = "zolvane-cli: " + planned + ": the directory of --redirect cannot be created: " + SystemCodeWords(code);
    return kExitUsage;
  }
  InputRefusal refusal = CheckRedirectionDirectory(planned, prepared->dirs.web_root_dir, &prepared->redirect_full);
  if (refusal.id != kInputsAccepted) {
    std::error_code ignored;
    std::filesystem::remove(planned, ignored);
    return Refused(message, refusal, options);
  }
  prepared->redirect_created = true;
  return 0;
}

// The folder a path lies in, with its separator; the parent of a folder given without one.
std::string ParentOf(std::string path) {
  while (path.size() > 1 && IsPlatformSeparator(path.back())) path.pop_back();
  size_t end = path.size();
  while (end > 0 && !IsPlatformSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}
}  // namespace

std::string CheckOutputPlaces(const PreparedJob& job) {
  // The redirection folder takes the tree, or, not made yet, its parent takes the folder.
  if (!job.redirect_full.empty()) {
    const bool exists = PlatKindOf(job.redirect_full.c_str()) == kPlatNameDirectory ||
                        PlatKindOf(job.redirect_full.c_str()) == kPlatNameLink;
    const int error = FolderTakesFiles(exists ? job.redirect_full : ParentOf(job.redirect_full));
    if (error != 0)
      return "zolvane-cli: " + job.redirect_full + ": the results (--redirect) cannot be written there: " +
             ErrorInWords(error);
  }
  const std::string& report = job.request.report_path;
  if (!report.empty()) {
    const int error = WholeFileWritable(report);
    if (error != 0)
      return "zolvane-cli: " + report + ": the link report (--report) cannot be written: " + ErrorInWords(error);
  }
  return "";
}

namespace {

// The command line's part in the Start checks: the link forms and the restore are checked before
// the redirection, and a missing redirection directory whose parent exists is planned, to be made
// once every check has passed.
class CommandLineStartFront : public StartCheckFront {
 public:
  CommandLineStartFront(const CliOptions& options, LinkForms* forms, std::string* message)
      : options_(options), forms_(forms), message_(message) {}

  bool OwnChecksPass(const CheckedDirectories&) override {
    *message_ = CheckLinkForms(options_, forms_);
    if (!message_->empty()) return false;
    // A restore puts the backups beside the pages back in their place: there is no tree to write.
    if (options_.restore && options_.has_redirect) {
      *message_ = "zolvane-cli: --restore gives the pages in place their backups back and cannot be given "
                  "with --redirect";
      return false;
    }
    return true;
  }

  InputRefusal RedirectionRefused(const InputRefusal& refusal, const std::string& text,
                                  const std::string& web_root_full, std::string* full) override {
    const std::string planned = refusal.id == kCheckRedirectionDirMissing ? RedirectionToCreate(text) : std::string();
    if (planned.empty()) return refusal;
    *full = planned;
    to_create_ = true;
    return CheckPlacementToCreate(planned, web_root_full);
  }

  bool to_create() const { return to_create_; }

 private:
  const CliOptions& options_;
  LinkForms* forms_;
  std::string* message_;
  bool to_create_ = false;
};

// The report's place: standard output, a file by its full path, or none. Empty when accepted,
// else the one-line refusal.
std::string CheckReport(const CliOptions& options, PreparedJob* prepared) {
  if (!options.has_report) return "";
  if (options.report == kStandardOutputName) {
    if (options.diff) return "zolvane-cli: --report - and --diff would both write to standard output; give --report a file";
    prepared->report_to_stdout = true;
    return "";
  }
  char full[1024];
  if (options.report.empty() || !FormFullPath(options.report.c_str(), full, sizeof full))
    return "zolvane-cli: --report needs the name of a file that can be given as a full path";
  prepared->request.report_path = full;
  return "";
}

// The log's full path, tried the way the run opens it (a preview opens no log at all, not even
// for this trial). Empty when accepted, else the one-line refusal.
std::string CheckLog(const CliOptions& options, PreparedJob* prepared) {
  if (!options.has_log) return "";
  char full[1024];
  if (options.log.empty() || !FormFullPath(options.log.c_str(), full, sizeof full))
    return "zolvane-cli: --log needs the name of a file that can be given as a full path";
  prepared->request.log_path = full;
  // Refused now, before any page is touched, rather than found out when the run starts.
  const int error = prepared->request.dry_run ? 0 : LogWritable(full);
  if (error != 0) return "zolvane-cli: " + std::string(full) + ": the log (--log) cannot be written: " + ErrorInWords(error);
  return "";
}

// The settings the run reads, fixed for the whole run: nothing changes them while it goes on.
LiveSettings SettingsOf(const CliOptions& options, const PreparedJob& prepared, int error_mode) {
  LiveSettings settings;
  settings.logging = options.has_log ? 1 : 0;
  settings.long_work_beep = options.beep ? 1 : 0;
  settings.make_baks = options.make_baks ? 1 : 0;
  settings.corrupt_files_action = error_mode;
  settings.results_redirection = options.has_redirect ? 1 : 0;
  settings.redirection_directory = prepared.redirect_full;
  settings.copy_other_files = options.copy_other_files ? 1 : 0;
  return settings;
}

// What the options ask of the run beside its inputs.
void FillRequest(const CliOptions& options, const StartCheckInputs& given, const CheckedDirectories& dirs,
                 RunRequest* request) {
  request->base_url = given.inputs.base_url;
  request->filter = given.inputs.filter;
  request->web_root_dir = dirs.web_root_dir;
  request->starting_dir = dirs.starting_dir;
  request->include_subdirs = options.include_subdirs;
  request->restore = options.restore;
  request->dry_run = options.dry_run || options.diff;
  request->jobs = options.jobs;
  // The dead links decide the exit status: the report is checked even when none is written.
  request->report_checked = options.fail_on_dead_links;
  request->read_settings = CommandLineSettings;
}

}  // namespace

int PrepareJob(const CliOptions& options, bool answerable, PreparedJob* job, std::string* message) {
  PreparedJob prepared;
  // Nobody can answer a question without a terminal: asking is refused, skipping is the default.
  if (options.on_error == kErrorsAsk && !answerable) {
    *message = "zolvane-cli: --on-error ask needs someone to answer on a terminal, and standard input "
               "is not one; use --on-error skip or --on-error stop";
    return kExitUsage;
  }
  const int error_mode = options.on_error >= 0 ? options.on_error : (answerable ? kErrorsAsk : kErrorsSkip);

  StartCheckInputs given;
  given.inputs.base_url = options.base_url;
  given.inputs.filter = options.filter;
  given.inputs.web_root_dir = options.web_root;
  given.inputs.starting_dir = options.has_start ? options.start : options.web_root;
  given.redirection = options.has_redirect;
  given.redirection_dir = options.redirect;
  CommandLineStartFront front(options, &prepared.request.link_forms, message);
  StartChecked checked;
  const StartRefusal refusal = RunStartChecks(given, front, &checked);
  if (refusal.step == kStartFrontEndRefused) return kExitUsage;
  if (refusal.step != kStartAccepted) {
    *message = StartRefusalInOptionWords(refusal, checked.dirs.web_root_full, options);
    return kExitUsage;
  }
  prepared.dirs = checked.dirs;
  prepared.redirect_full = checked.redirection_full;
  FillRequest(options, given, prepared.dirs, &prepared.request);
  prepared.diff = options.diff;
  prepared.fail_on_dead_links = options.fail_on_dead_links;

  *message = CheckReport(options, &prepared);
  if (message->empty()) *message = CheckLog(options, &prepared);
  if (message->empty()) *message = CheckOutputPlaces(prepared);
  if (!message->empty()) return kExitUsage;

  // Last, once nothing else can refuse the run: a preview writes nothing, a folder included.
  const bool create_redirection = front.to_create();
  if (create_redirection && !prepared.request.dry_run && CreateRedirection(options, &prepared, message) != 0)
    return kExitUsage;
  prepared.request.redirection_to_be_made = create_redirection && prepared.request.dry_run;
  prepared.settings = SettingsOf(options, prepared, error_mode);

  *job = prepared;
  return 0;
}

void RemoveEmptyDirectory(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_empty(path, error) && !error) std::filesystem::remove(path, error);
}
