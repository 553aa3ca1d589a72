// job_run.cpp: the start of a run on the window thread, and the worker's routine on the run it is handed.
#include "job/job_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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
#include "job/run_record.h"
#include "job/status_text.h"
#include "platform/platform.h"

namespace {
const char kRedirectingRestoreText[] =
    "Backups are restored in place only, and the results are set to be redirected. Please turn off the "
    "redirection of results and try again.";

// Room for the report's full path.
constexpr size_t kReportPathSize = 4096;

bool InputsFit(const RunRequest& request) {
  RunTexts texts;
  return RunTextsFor(request, &texts);
}

void ErrorBox(const char* caption, const char* text) { HostMessageBox(text, caption, kBoxOk | kBoxIconError); }
void InformationBox(const char* caption, const char* text) {
  HostMessageBox(text, caption, kBoxOk | kBoxIconInformation);
}

// The files copied beside the converted pages, when the run copied any or found them current.
void LogCopiedFiles(const JobStatistics& counts) {
  const int32_t copied = counts.files_copied;
  const int32_t current = counts.copies_current;
  if (copied == 0 && current == 0) return;
  LogAfterSummary("Other files copied into the tree: " + std::to_string(copied) + " (" + std::to_string(current) +
                  (current == 1 ? " was" : " were") + " there already as they are)");
}

// The worker's last act: the window learns of the end only through this message, which carries the
// run's results; they are the window's from then on.
int Finish(JobRun& run, FinishReason reason, WorkerResult result) {
  const JobStatistics& counts = run.results.counts;
  // A restore's counts go into the log ahead of the summary the window writes.
  if (run.values.walk_mode == kWalkRestore && LogIsOpen()) LogRestoreCounts(counts.pages_restored, counts.pages_left);
  if (LogIsOpen()) LogCopiedFiles(counts);
  // The guides' findings were taken (TakeGuides); none of them outlives the run.
  GuidesOff(run.guides);
  run.results.reason = reason;
  run.results.entries_failed = run.failed.Count();
  HostPostJobMessage(WM_JOB_FINISHED, static_cast<uintptr_t>(reason), reinterpret_cast<intptr_t>(&run.results));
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

// The request's way of walking, for the run and for the count beforehand alike; its texts fit
// (checked).
RunValues ValuesOf(const RunRequest& request, WalkMode mode) {
  RunValues values;
  RunTextsFor(request, &values.texts);
  values.link_forms = request.link_forms;
  values.walk_mode = mode;
  values.threads = PoolThreadsFor(request.jobs);
  values.preview.on = request.dry_run || request.diff_sink != nullptr;
  values.preview.diff_sink = request.diff_sink;
  values.preview.diff_context = request.diff_context;
  return values;
}

// The log is opened only with logging on, and never in a preview, which writes nothing (a link
// report asked for is the one file a preview still writes, after the walk); a log that cannot be
// opened ends the run before the walk. True when the run may go on.
bool OpenLogIfWanted(const JobRun& run) {
  if (!LiveLogging() || run.values.preview.on) return true;
  int error = LogStart(run.log_path);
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

// Where the report goes: a file by its full path (the walk moves the current directory before
// it is written), a sink, or nowhere.
void StartReportIfWanted(const RunRequest& request, JobRun& run) {
  LinkReportDestination& report_destination = run.report_destination;
  report_destination = LinkReportDestination();
  if (request.report_path.empty() && !request.report_sink && !request.report_checked) {
    run.report.Off();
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
  run.report.Start(LinkReportRun{request.web_root_dir, request.base_url, request.filter, request.link_forms,
                                 run.values.threads});
}

// At the end of a run that began its walk: the report of the links gathered, whatever ended it. A
// report file that cannot be written is said, never taken for written; a sink's owner tells of
// its own failures.
void WriteReportIfWanted(JobRun& run) {
  if (!run.report.Active()) return;
  const LinkReportDestination& report_destination = run.report_destination;
  LinkReportFigures figures;
  const int error = run.report.Write(report_destination, &figures);
  const std::string& path = report_destination.path;
  ReportResults& report = run.results.report;
  report.missing = figures.missing;
  report.checked = error != ENOMEM;
  report.written = error == 0 && (!path.empty() || report_destination.sink);
  report.rows = report.written ? figures.rows : 0;
  report.error = error;
  // The front end words the failure's box with it.
  if (error != 0) HostNoteReportError(error);
  run.report.Off();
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
bool CountMatchingFiles(JobRun& run, Walk& walk, int* ended) {
  SendStatusText("Scanning directories...");
  // How many pages the progress bar steps through.
  JobStatistics& counts = run.results.counts;
  ScanResult counted = ScanDirectory(walk, &counts.files_found);
  // A count that met errors and found nothing cannot tell an empty tree: it fails as a scan does.
  if (counted == kScanFileErrors && counts.files_found == 0) counted = kScanFailed;
  switch (counted) {
    case kScanFailed:
      ErrorBox("Startup failure", "Failed to scan all of the files. Please try again or consult the documentation.");
      WriteReportIfWanted(run);
      *ended = Finish(run, kFinishFailed, kWorkerFailed);
      return false;
    case kScanStopped:
      WriteReportIfWanted(run);
      *ended = Finish(run, kFinishStoppedByUser, kWorkerStopped);
      return false;
    default:
      if (counts.files_found == 0) {
        // A report asked for is there after every run that got this far, empty when no page was.
        WriteReportIfWanted(run);
        *ended = Finish(run, kFinishNoFiles, kWorkerNoFiles);
        return false;
      }
      break;
  }

  // The whole count: the front end shows it truly, beyond 16 bits too.
  HostSetProgressRange(counts.files_found);
  // Sent from a buffer of its own: the posted texts' buffer is not needed, and a ten-digit count
  // would not fit in it.
  char matched[80];
  snprintf(matched, sizeof matched, "Processing files... (%d %s the filter)", counts.files_found,
           counts.files_found == 1 ? "file matches" : "files match");
  SendStatusText(matched);
  return true;
}

// The guides' findings into the run's results, and into the log after its summary.
void TakeGuides(const SiteGuides& guides, RunResults& results) {
  results.counts.links_in_extended_forms = GuidesLinksInExtendedForms(guides);
  results.lookalike_hosts = GuidesLookalikeHosts(guides);
  const std::vector<LookalikeHost>& lookalike_hosts = results.lookalike_hosts;
  if (!LogIsOpen()) return;
  const std::string extended = ExtendedFormsGuide(results.counts.links_in_extended_forms, kGuideCommandLine);
  if (!extended.empty()) LogAfterSummary(extended);
  for (const LookalikeHost& host : lookalike_hosts) LogAfterSummary(LookalikeHostGuide(host, kGuideCommandLine));
}

// The end of the processing pass: the worker's closing box, if any, and the run's end.
int FinishProcessing(JobRun& run, ScanResult result) {
  const JobStatistics& counts = run.results.counts;
  switch (result) {
    case kScanFailed:
      ErrorBox("Processing aborted", "An error happened during processing! Processing is aborted.");
      return Finish(run, kFinishFailed, kWorkerFailed);
    case kScanStopped:
      if (LiveCorruptFilesAction() == kErrorsStop)
        return Finish(run, kFinishStoppedAutomatically, kWorkerStoppedAutomatically);
      return Finish(run, kFinishStoppedByUser, kWorkerStopped);
    case kScanFileErrors:
      InformationBox("Processing is finished",
                     FilesFailedText(run.failed.Count(), run.failed.First(), LogIsOpen(), run.log_path).c_str());
      return Finish(run, kFinishFilesSkipped, kWorkerFileErrors);
    case kScanDone:
      break;
  }
  if (run.values.walk_mode != kWalkRestore && counts.urls_converted == 0 && counts.bytes_processed != 0) {
    InformationBox("No URLs converted", NoUrlsConvertedText(counts.links_in_extended_forms).c_str());
  }
  return Finish(run, kFinishAllProcessed, kWorkerFinished);
}
}  // namespace

namespace {
int RunJob(void* run);
}  // namespace

int StartJob(const RunRequest& request) {
  // A worker still running works on the run in hand; a second one beside it would share the
  // hand-over, the log and the window.
  if (PlatWaitThread(worker_thread, 0) != kPlatWaitSignalled) return 1;
  if (!InputsFit(request)) return 1;
  ReleasePreviousRun();
  std::unique_ptr<JobRun> run(new JobRun);
  run->values = ValuesOf(request, request.restore ? kWalkRestore : kWalkConvert);
  UseLiveSettings(request.read_settings);
  run->preview_tree.root_made = request.redirection_to_be_made;
  StartReportIfWanted(request, *run);
  // A restore converts nothing, and a preview has no result files to look at.
  if (!request.restore && !request.dry_run)
    GuidesStart(run->guides, request.base_url, request.link_forms, request.web_root_dir);
  run->log_path = request.log_path.empty() ? log_path : request.log_path;
  // The caller refuses a restore with redirection; one asked for anyway fails clearly here.
  if (request.restore && LiveResultsRedirection()) {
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
  // The worker is handed the run; the window side keeps it as the run in hand, and reads its
  // results once the worker has posted its end.
  run_in_hand = std::move(run);
  worker_thread = PlatStartThreadWith(RunJob, run_in_hand.get());
  return worker_thread ? 0 : 1;
}

namespace {

int RunJobSteps(JobRun& run) {
  run.in_processing_pass = false;
  SendStatusText("Starting up...");
  if (!OpenLogIfWanted(run)) return Finish(run, kFinishFailed, kWorkerFailed);

  // The walk starts in the starting directory; both texts lose their drive prefix here.
  Walk walk(run.values, run.results.counts);
  walk.guides = &run.guides;
  walk.failed = &run.failed;
  walk.preview_tree = &run.preview_tree;
  StartWalk(walk);

  int ended;
  if (!CountMatchingFiles(run, walk, &ended)) return ended;

  UpdateRelativeDir(walk);
  run.results.counts.files_processed = 0;
  run.in_processing_pass = true;
  walk.report = run.report.Active() ? &run.report : nullptr;
  ScanResult result = ScanDirectory(walk, nullptr);
  walk.copy_files.reset();
  // From here on Stop does nothing and the window may close at once.
  stop_state.store(kStopScanDone);
  TakeGuides(run.guides, run.results);
  WriteReportIfWanted(run);
  return FinishProcessing(run, result);
}

// Memory ran out outside a page and outside the walk, which end as failed by themselves: the run
// ends as a walk without memory does; the report, which may lack pages, is not written and says so.
int EndWithoutMemory(JobRun& run) {
  ShowWalkOutOfMemory();
  run.report.Lost();
  try {
    WriteReportIfWanted(run);
  } catch (const std::bad_alloc&) {
    run.report.Off();
  }
  stop_state.store(kStopScanDone);
  if (run.in_processing_pass) {
    ErrorBox("Processing aborted", "An error happened during processing! Processing is aborted.");
  } else {
    ErrorBox("Startup failure", "Failed to scan all of the files. Please try again or consult the documentation.");
  }
  return Finish(run, kFinishFailed, kWorkerFailed);
}

// The worker's routine, on the run StartJob hands it.
int RunJob(void* context) {
  JobRun& run = *static_cast<JobRun*>(context);
  try {
    return RunJobSteps(run);
  } catch (const std::bad_alloc&) {
    return EndWithoutMemory(run);
  }
}

}  // namespace

int CountRestorablePages(const RunRequest& request, RestoreCounts& counts) {
  counts = RestoreCounts{};
  if (PlatWaitThread(worker_thread, 0) != kPlatWaitSignalled || !InputsFit(request)) return kRestoreCountRefused;
  const RunValues values = ValuesOf(request, kWalkRestoreCount);
  UseLiveSettings(request.read_settings);
  if (LiveResultsRedirection()) return kRestoreCountRedirecting;
  char saved_dir[kDirSize];
  const bool saved = PlatCurrentDirectory(saved_dir, sizeof saved_dir) == 0;
  JobStatistics statistics;
  stop_state.store(kStopRun);
  decision = 0;
  ScanResult result = kScanFailed;
  {
    Walk walk(values, statistics);
    if (StartWalk(walk) == 0) result = ScanDirectory(walk, nullptr);
  }
  if (saved) PlatChangeDirectory(saved_dir);
  if (result == kScanFailed || result == kScanStopped) return kRestoreCountRefused;
  counts.pages_restorable = statistics.pages_restored;
  counts.pages_left = statistics.pages_left;
  counts.unread = result == kScanFileErrors;
  return kRestoreCountDone;
}
