// job_run.cpp: the start of a run on the window thread and the worker thread's routine.
#include "job/job_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/failed_entries.h"
#include "job/host.h"
#include "job/job_state.h"
#include "job/link_report.h"
#include "job/live_settings.h"
#include "job/page_pool.h"
#include "job/run_preview.h"
#include "job/status_text.h"
#include "platform/platform.h"

size_t link_report_rows = 0;
bool link_report_written = false;
int link_report_error = 0;
size_t link_report_missing = 0;
bool link_report_checked = true;
std::vector<LookalikeHost> lookalike_hosts;

namespace {
// The run restores backups rather than converting; set by StartJob before the worker starts.
bool restoring = false;
// The log the run appends to with logging on: the request's, else the process's; set by StartJob
// before the worker starts.
std::string run_log_path;

const char kRedirectingRestoreText[] =
    "Backups are restored in place only, and the results are set to be redirected. Please turn off the "
    "redirection of results and try again.";

// Room for the report's full path.
constexpr size_t kReportPathSize = 4096;

bool Fits(const std::string& text, size_t field_size) { return text.size() < field_size; }

// A text that would not fit is refused rather than cut: a cut directory is another directory.
bool InputsFit(const RunRequest& request) {
  return Fits(request.filter, kFilterSize) && Fits(request.web_root_dir, kDirSize) &&
         Fits(request.starting_dir, kDirSize) && Fits(request.base_url, kBaseUrlSize);
}


void ErrorBox(const char* caption, const char* text) { HostMessageBox(text, caption, kBoxOk | kBoxIconError); }
void InformationBox(const char* caption, const char* text) {
  HostMessageBox(text, caption, kBoxOk | kBoxIconInformation);
}

// The files copied beside the converted pages, when the run copied any or found them current.
void LogCopiedFiles() {
  const int32_t copied = job_statistics.files_copied;
  const int32_t current = job_statistics.copies_current;
  if (copied == 0 && current == 0) return;
  LogAfterSummary("Other files copied into the tree: " + std::to_string(copied) + " (" + std::to_string(current) +
                  (current == 1 ? " was" : " were") + " there already as they are)");
}

// The worker's last act: the window learns of the end only through this message.
int Finish(FinishReason reason, WorkerResult result) {
  // A restore's counts go into the log ahead of the summary the window writes.
  if (restoring && LogIsOpen()) LogRestoreCounts(job_statistics.pages_restored, job_statistics.pages_left);
  if (LogIsOpen()) LogCopiedFiles();
  // The guides' findings were taken (TakeGuides); none of them outlives the run.
  GuidesOff();
  HostPostJobMessage(WM_JOB_FINISHED, static_cast<uintptr_t>(reason), 0);
  return result;
}

// The previous run's events and thread are released, once that worker has ended.
void ReleasePreviousRun() {
  PlatCloseThread(worker_thread);
  worker_thread = nullptr;
  PlatCloseEvent(paused_event);
  paused_event = nullptr;
  PlatCloseEvent(continue_event);
  continue_event = nullptr;
}

// The request's inputs into the fields the walk and the conversion read; they fit (checked).
void CopyInputs(const RunRequest& request) {
  strcpy(job_settings.filter, request.filter.c_str());
  strcpy(job_settings.web_root_dir, request.web_root_dir.c_str());
  strcpy(job_settings.starting_dir, request.starting_dir.c_str());
  strcpy(job_settings.base_url, request.base_url.c_str());
  strcpy(job_settings.scan_subdirs, request.include_subdirs ? "y" : "n");
  job_settings.base_url_path = strchr(job_settings.base_url, '/');
}

// The request's way of walking, for the run and for the count beforehand alike.
void UseWalkOf(const RunRequest& request, WalkMode mode) {
  CopyInputs(request);
  UseLinkForms(request.link_forms);
  UseLiveSettings(request.read_settings);
  UseWalkMode(mode);
  UseJobs(request.jobs);
}

void ClearStatistics() { job_statistics = JobStatistics{}; }

// The log is opened only with logging on, and never in a preview, which writes nothing (a link
// report asked for is the one file a preview still writes, after the walk); a log that cannot be
// opened ends the run before the walk. True when the run may go on.
bool OpenLogIfWanted() {
  if (!LiveLogging() || PreviewRun()) return true;
  int error = LogStart(run_log_path);
  if (error == 0) return true;
  if (error == ENOSPC) {
    ErrorBox("Out of disk space",
             "Out of disk space while writing to the log file. Please free up the disk space (e.g. delete "
             "unused or temporary files) and try again.");
  } else {
    ErrorBox("Failed to open the log file",
             "Cannot open the log file, thus cannot start processing. The log file may be already in use by "
             "another program or be write protected. Please make sure that no program is using the log "
             "file and if that doesn't help, try rebooting.");
  }
  return false;
}

// The run's link report, and where it goes: a file by its full path (the walk moves the current
// directory before it is written), a sink, or nowhere.
LinkReport run_report;
LinkReportDestination report_destination;

void StartReportIfWanted(const RunRequest& request) {
  report_destination = LinkReportDestination();
  if (request.report_path.empty() && !request.report_sink && !request.report_checked) {
    run_report.Off();
    return;
  }
  if (!request.report_path.empty()) {
    char full[kReportPathSize];
    const size_t length = PlatFullPath(request.report_path.c_str(), full, sizeof full);
    report_destination.path = length > 0 && length < sizeof full ? std::string(full, length) : request.report_path;
  } else {
    report_destination.sink = request.report_sink;
    report_destination.context = request.report_context;
  }
  run_report.Start(LinkReportRun{request.web_root_dir, request.base_url, request.filter, request.link_forms,
                                PoolThreadsFor(request.jobs)});
}

// At the end of a run that began its walk: the report of the links gathered, whatever ended it. A
// report file that cannot be written is said, never taken for written; a sink's owner tells of
// its own failures.
void WriteReportIfWanted() {
  if (!run_report.Active()) return;
  LinkReportFigures figures;
  const int error = run_report.Write(report_destination, &figures);
  const std::string& path = report_destination.path;
  link_report_missing = figures.missing;
  link_report_checked = error != ENOMEM;
  link_report_written = error == 0 && (!path.empty() || report_destination.sink);
  link_report_rows = link_report_written ? figures.rows : 0;
  link_report_error = error;
  run_report.Off();
  if (error == 0) {
    if (LogIsOpen() && !path.empty())
      LogAfterSummary("Link report: " + std::to_string(figures.rows) +
                      (figures.rows == 1 ? " link leads" : " links lead") + " nowhere, listed in " + path);
    return;
  }
  if (path.empty() && error == ENOMEM) {
    // The check could not be made: the run must not pass for one whose links all lead somewhere.
    char text[160];
    snprintf(text, sizeof text, "Cannot check the links of the run's pages: %s. The conversion itself is not "
             "affected by this.", strerror(error));
    ErrorBox("Links not checked", text);
    return;
  }
  if (path.empty()) return;
  char text[kReportPathSize + 160];
  snprintf(text, sizeof text, "Cannot write the link report %s: %s. The conversion itself is not affected by this.",
           path.c_str(), strerror(error));
  ErrorBox("Link report not written", text);
}

// The counting pass, with the progress range and the count for the user once files were found.
// True when the processing pass is to follow; false once the run's end has been posted, with the
// worker's result in *ended.
bool CountMatchingFiles(int* ended) {
  SendStatusText("Scanning directories...");
  // How many pages the progress bar steps through.
  ScanResult counted = ScanDirectory(&job_statistics.files_found);
  // A count that met errors and found nothing cannot tell an empty tree: it fails as a scan does.
  if (counted == kScanFileErrors && job_statistics.files_found == 0) counted = kScanFailed;
  switch (counted) {
    case kScanFailed:
      ErrorBox("Startup failure", "Failed to scan all of the files. Please try again or consult the documentation.");
      WriteReportIfWanted();
      *ended = Finish(kFinishFailed, kWorkerFailed);
      return false;
    case kScanStopped:
      WriteReportIfWanted();
      *ended = Finish(kFinishStoppedByUser, kWorkerStopped);
      return false;
    default:
      if (job_statistics.files_found == 0) {
        // A report asked for is there after every run that got this far, empty when no page was.
        WriteReportIfWanted();
        *ended = Finish(kFinishNoFiles, kWorkerNoFiles);
        return false;
      }
      break;
  }

  // The whole count: the front end shows it truly, beyond 16 bits too.
  HostSetProgressRange(job_statistics.files_found);
  // Sent from a buffer of its own: the posted texts' buffer is not needed, and a ten-digit count
  // would not fit in it.
  char matched[80];
  snprintf(matched, sizeof matched, "Processing files... (%d %s the filter)", job_statistics.files_found,
           job_statistics.files_found == 1 ? "file matches" : "files match");
  SendStatusText(matched);
  return true;
}

// The guides' findings into the run's results, and into the log after its summary.
void TakeGuides() {
  job_statistics.links_in_extended_forms = GuidesLinksInExtendedForms();
  lookalike_hosts = GuidesLookalikeHosts();
  if (!LogIsOpen()) return;
  const std::string extended = ExtendedFormsGuide(job_statistics.links_in_extended_forms, kGuideCommandLine);
  if (!extended.empty()) LogAfterSummary(extended);
  for (const LookalikeHost& host : lookalike_hosts) LogAfterSummary(LookalikeHostGuide(host, kGuideCommandLine));
}

// The end of the processing pass: the worker's closing box, if any, and the run's end.
int FinishProcessing(ScanResult result) {
  switch (result) {
    case kScanFailed:
      ErrorBox("Processing aborted", "An error happened during processing! Processing is aborted.");
      return Finish(kFinishFailed, kWorkerFailed);
    case kScanStopped:
      if (LiveCorruptFilesAction() == kErrorsStop) return Finish(kFinishStoppedAutomatically, kWorkerStoppedAutomatically);
      return Finish(kFinishStoppedByUser, kWorkerStopped);
    case kScanFileErrors:
      InformationBox("Processing is finished",
                     FilesFailedText(FailedEntryCount(), FirstFailedEntries(), LogIsOpen(), run_log_path).c_str());
      return Finish(kFinishFilesSkipped, kWorkerFileErrors);
    case kScanDone:
      break;
  }
  if (!restoring && job_statistics.urls_converted == 0 && job_statistics.bytes_processed != 0) {
    InformationBox("No URLs converted", NoUrlsConvertedText(job_statistics.links_in_extended_forms).c_str());
  }
  return Finish(kFinishAllProcessed, kWorkerFinished);
}
}  // namespace

int StartJob(const RunRequest& request) {
  // A worker still running reads the job state; a second one beside it would share every field.
  if (PlatWaitThread(worker_thread, 0) != kPlatWaitSignalled) return 1;
  if (!InputsFit(request)) return 1;
  ReleasePreviousRun();
  UseWalkOf(request, request.restore ? kWalkRestore : kWalkConvert);
  UsePreview(request.dry_run, request.diff_sink, request.diff_context, request.redirection_to_be_made);
  StartReportIfWanted(request);
  // A restore converts nothing, and a preview has no result files to look at.
  if (request.restore || request.dry_run) GuidesOff();
  else GuidesStart(request.base_url, request.link_forms, request.web_root_dir);
  restoring = request.restore;
  run_log_path = request.log_path.empty() ? log_path : request.log_path;
  // The caller refuses a restore with redirection; one asked for anyway fails clearly here.
  if (restoring && LiveResultsRedirection()) {
    restoring = false;
    UseWalkMode(kWalkConvert);
    ErrorBox("Cannot restore backups", kRedirectingRestoreText);
    return 1;
  }

  // Unnamed: named events would be shared with a second running copy of the program.
  paused_event = PlatCreateEvent();
  continue_event = PlatCreateEvent();
  if (!paused_event || !continue_event) {
    ReleasePreviousRun();
    ErrorBox("Processing startup failed",
             "Cannot initialize internal synchronization objects in order to start working! Possibly low on "
             "resources.");
    return 1;
  }
  stop_state.store(kStopRun);
  decision = 0;
  worker_thread = PlatStartThread(RunJob);
  return worker_thread ? 0 : 1;
}

namespace {

// Which pass the worker is in, for the end of a run that memory ran out in.
bool in_processing_pass = false;

int RunJobSteps() {
  in_processing_pass = false;
  SendStatusText("Starting up...");
  ClearStatistics();
  ClearFailedEntries();
  link_report_rows = 0;
  link_report_written = false;
  link_report_error = 0;
  link_report_missing = 0;
  link_report_checked = true;
  lookalike_hosts.clear();
  if (!OpenLogIfWanted()) return Finish(kFinishFailed, kWorkerFailed);

  // The walk starts in the starting directory; both texts lose their drive prefix here.
  StartWalkAt(job_settings.starting_dir);
  EnterDirectory(job_settings.web_root_dir);

  int ended;
  if (!CountMatchingFiles(&ended)) return ended;

  UpdateRelativeDir();
  job_statistics.files_processed = 0;
  in_processing_pass = true;
  ScanResult result = ScanDirectory(nullptr, run_report.Active() ? &run_report : nullptr);
  ForgetCopyFiles();
  // From here on Stop does nothing and the window may close at once.
  stop_state.store(kStopScanDone);
  TakeGuides();
  WriteReportIfWanted();
  return FinishProcessing(result);
}

// Memory ran out outside a page and outside the walk, which end as failed by themselves: the run
// ends as a walk without memory does; the report, which may lack pages, is not written and says so.
int EndWithoutMemory() {
  ShowWalkOutOfMemory();
  run_report.Lost();
  try {
    WriteReportIfWanted();
  } catch (const std::bad_alloc&) {
    run_report.Off();
  }
  stop_state.store(kStopScanDone);
  if (in_processing_pass) {
    ErrorBox("Processing aborted", "An error happened during processing! Processing is aborted.");
  } else {
    ErrorBox("Startup failure", "Failed to scan all of the files. Please try again or consult the documentation.");
  }
  return Finish(kFinishFailed, kWorkerFailed);
}

}  // namespace

const LinkReport& RunLinkReport() { return run_report; }

int RunJob() {
  try {
    return RunJobSteps();
  } catch (const std::bad_alloc&) {
    return EndWithoutMemory();
  }
}

int CountRestorablePages(const RunRequest& request, RestoreCounts& counts) {
  counts = RestoreCounts{};
  if (PlatWaitThread(worker_thread, 0) != kPlatWaitSignalled || !InputsFit(request)) return kRestoreCountRefused;
  UseWalkOf(request, kWalkRestoreCount);
  if (LiveResultsRedirection()) {
    UseWalkMode(kWalkConvert);
    return kRestoreCountRedirecting;
  }
  char saved_dir[kDirSize];
  const bool saved = PlatCurrentDirectory(saved_dir, sizeof saved_dir) == 0;
  ClearStatistics();
  stop_state.store(kStopRun);
  decision = 0;
  ScanResult result = kScanFailed;
  if (StartWalkAt(job_settings.starting_dir) == 0) {
    EnterDirectory(job_settings.web_root_dir);
    result = ScanDirectory(nullptr);
  }
  UseWalkMode(kWalkConvert);
  ForgetCopyFiles();
  if (saved) PlatChangeDirectory(saved_dir);
  // The job's texts are the request's again (EnterDirectory cut their drive prefix).
  CopyInputs(request);
  if (result == kScanFailed || result == kScanStopped) return kRestoreCountRefused;
  counts.pages_restorable = job_statistics.pages_restored;
  counts.pages_left = job_statistics.pages_left;
  counts.unread = result == kScanFileErrors;
  ClearStatistics();
  return kRestoreCountDone;
}
