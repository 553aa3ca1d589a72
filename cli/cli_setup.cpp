// cli_setup.cpp: zolvane-cli's input checks (shared with the window's Start) and its settings.
#include "cli/cli_setup.h"

#include <cerrno>
#include <cstdio>

#include "cli/error_words.h"
#include "cli/refusal_words.h"
#include "engine/folder_index.h"
#include "engine/full_path.h"
#include "job/activity_log.h"
#include "job/job_state.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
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
  forms->extended = options.extended;
  forms->aliases = options.aliases;
  if (options.has_index_file) forms->index_file = options.index_file;
  return "";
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
  prepared.error_mode = options.on_error >= 0 ? options.on_error : (answerable ? kErrorsAsk : kErrorsSkip);

  prepared.inputs.base_url = options.base_url;
  prepared.inputs.filter = options.filter;
  prepared.inputs.web_root_dir = options.web_root;
  prepared.inputs.starting_dir = options.has_start ? options.start : options.web_root;
  InputRefusal refusal = CheckJobInputs(prepared.inputs, &prepared.dirs);
  if (refusal.id != kInputsAccepted) return Refused(message, refusal, options);

  // A web root one folder above the site's own folder would have every link converted wrongly.
  const std::string site_folder =
      SiteFolderBelowWebRoot(options.base_url, options.filter, prepared.dirs.web_root_dir);
  if (!site_folder.empty()) {
    *message = "zolvane-cli: " + prepared.dirs.web_root_full +
               ": holds no page matching the filter, but a folder named as the Base URL's host (the way a "
               "mirroring tool saves a site); give --web-root " + site_folder;
    return kExitUsage;
  }

  *message = CheckLinkForms(options, &prepared.link_forms);
  if (!message->empty()) return kExitUsage;

  // A restore puts the backups beside the pages back in their place: there is no tree to write.
  if (options.restore && options.has_redirect) {
    *message = "zolvane-cli: --restore gives the pages in place their backups back and cannot be given "
               "with --redirect";
    return kExitUsage;
  }
  prepared.restore = options.restore;
  prepared.diff = options.diff;
  prepared.dry_run = options.dry_run || options.diff;
  prepared.jobs = options.jobs;

  if (options.has_redirect) {
    refusal = CheckRedirectionDirectory(options.redirect, prepared.dirs.web_root_dir, &prepared.redirect_full);
    if (refusal.id != kInputsAccepted) return Refused(message, refusal, options);
  }

  if (options.has_report) {
    char full[1024];
    if (options.report.empty() || !FormFullPath(options.report.c_str(), full, sizeof full)) {
      *message = "zolvane-cli: --report needs the name of a file that can be given as a full path";
      return kExitUsage;
    }
    prepared.report_full = full;
  }

  if (options.has_log) {
    char full[1024];
    if (options.log.empty() || !FormFullPath(options.log.c_str(), full, sizeof full)) {
      *message = "zolvane-cli: --log needs the name of a file that can be given as a full path";
      return kExitUsage;
    }
    prepared.log_full = full;
    // Refused now, before any page is touched, rather than found out when the run starts.
    int error = LogWritable(prepared.log_full);
    if (error != 0) {
      *message = "zolvane-cli: " + prepared.log_full + ": the log (--log) cannot be written: " + ErrorInWords(error);
      return kExitUsage;
    }
  }

  // The same guard as the window's Start: redirection on needs a directory to write to.
  SettingsStore probe{};
  probe.results_redirection = options.has_redirect ? 1 : 0;
  if (options.has_redirect) probe.redir_dir_history.entries.push_back(prepared.redirect_full);
  if (RedirectionWithoutDirectory(probe)) {
    *message = "zolvane-cli: --redirect needs a directory";
    return kExitUsage;
  }

  *job = prepared;
  return 0;
}

void ApplyJobSettings(const CliOptions& options, const PreparedJob& job) {
  settings_store.long_work_beep = options.beep ? 1 : 0;
  settings_store.make_baks = options.make_baks ? 1 : 0;
  settings_store.corrupt_files_action = job.error_mode;
  settings_store.logging = options.has_log ? 1 : 0;
  settings_store.include_subdirs = options.include_subdirs ? 1 : 0;
  HistoryList redirection;
  if (options.has_redirect) redirection.entries.push_back(job.redirect_full);
  ReplaceRedirectionHistory(std::move(redirection));
  {
    std::lock_guard<std::mutex> hold(redir_dir_guard);
    settings_store.results_redirection = options.has_redirect ? 1 : 0;
    settings_store.copy_other_files = options.copy_other_files ? 1 : 0;
  }
  log_path = job.log_full;
}
