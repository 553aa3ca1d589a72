// job_run.cpp: the start of a run on the window thread and the worker thread's routine.
#include "job/job_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "job/live_settings.h"
#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/host.h"
#include "job/job_state.h"
#include "job/status_text.h"
#include "platform/platform.h"

namespace {
bool Fits(const char* text, size_t field_size) { return strlen(text) < field_size; }

void ErrorBox(const char* caption, const char* text) { HostMessageBox(text, caption, kBoxOk | kBoxIconError); }
void InformationBox(const char* caption, const char* text) {
  HostMessageBox(text, caption, kBoxOk | kBoxIconInformation);
}

// The worker's last act: the window learns of the end only through this message.
int Finish(FinishReason reason, WorkerResult result) {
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
}  // namespace

int StartJob(const char* filter, const char* web_root_dir, const char* starting_dir, const char* base_url,
             int include_subdirs) {
  // A worker still running reads the job state; a second one beside it would share every field.
  if (PlatWaitThread(worker_thread, 0) != kPlatWaitSignalled) return 1;
  // A text that would not fit is refused rather than cut: a cut directory is another directory.
  if (!Fits(filter, kFilterSize) || !Fits(web_root_dir, kDirSize) || !Fits(starting_dir, kDirSize) ||
      !Fits(base_url, kBaseUrlSize))
    return 1;
  ReleasePreviousRun();

  // 1.
  strcpy(job_settings.filter, filter);
  strcpy(job_settings.web_root_dir, web_root_dir);
  strcpy(job_settings.starting_dir, starting_dir);
  strcpy(job_settings.base_url, base_url);
  // 2.
  strcpy(job_settings.scan_subdirs, include_subdirs ? "y" : "n");
  // 3.
  job_settings.base_url_path = strchr(job_settings.base_url, '/');

  // 4. Unnamed: named events would be shared with a second running copy of the program.
  paused_event = PlatCreateEvent();
  continue_event = PlatCreateEvent();
  // 5.
  if (!paused_event || !continue_event) {
    ReleasePreviousRun();
    ErrorBox("Processing startup failed",
             "Cannot initialize internal synchronization objects in order to start working! Possibly low on "
             "resources.");
    return 1;
  }
  // 6.
  stop_state.store(kStopRun);
  decision = 0;
  // 7.
  worker_thread = PlatStartThread(RunJob);
  return worker_thread ? 0 : 1;
}

int RunJob() {
  // 1.
  SendStatusText("Starting up...");
  // 2.
  job_statistics.files_found = 0;
  job_statistics.bytes_processed = 0;
  job_statistics.urls_converted = 0;

  // 3.
  if (LiveLogging()) {
    int error = LogStart();
    if (error != 0) {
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
      return Finish(kFinishFailed, kWorkerFailed);
    }
  }

  // 4. The walk starts in the starting directory; both texts lose their drive prefix here.
  memcpy(current_dir, job_settings.starting_dir, sizeof current_dir);
  EnterDirectory(current_dir);
  EnterDirectory(job_settings.web_root_dir);

  // 5.
  SendStatusText("Scanning directories...");

  // The counting pass: how many pages the progress bar steps through.
  ScanResult counted = ScanDirectory(&job_statistics.files_found);
  // A count that met errors and found nothing cannot tell an empty tree: it fails as a scan does.
  if (counted == kScanFileErrors && job_statistics.files_found == 0) counted = kScanFailed;
  switch (counted) {
    case kScanFailed:
      ErrorBox("Startup failure", "Failed to scan all of the files. Please try again or consult the documentation.");
      return Finish(kFinishFailed, kWorkerFailed);
    case kScanStopped:
      return Finish(kFinishStoppedByUser, kWorkerStopped);
    default:
      if (job_statistics.files_found == 0) return Finish(kFinishNoFiles, kWorkerNoFiles);
      break;
  }

  // 7. The whole count: the front end shows it truly, beyond 16 bits too.
  HostSetProgressRange(job_statistics.files_found);

  // 8. Sent from a buffer of its own: the posted texts' buffer is not needed, and a ten-digit
  //    count would not fit in it.
  char matched[80];
  snprintf(matched, sizeof matched, "Processing files... (%d %s the filter)", job_statistics.files_found,
           job_statistics.files_found == 1 ? "file matches" : "files match");
  SendStatusText(matched);

  // 9.
  UpdateRelativeDir();
  // 10.
  job_statistics.files_processed = 0;
  // 11. Processing pass.
  ScanResult result = ScanDirectory(nullptr);
  // 12. From here on Stop does nothing and the window may close at once.
  stop_state.store(kStopScanDone);

  // 13.
  switch (result) {
    case kScanFailed:
      ErrorBox("Processing aborted", "An error happened during processing! Processing is aborted.");
      return Finish(kFinishFailed, kWorkerFailed);
    case kScanStopped:
      if (LiveCorruptFilesAction() == kErrorsStop) return Finish(kFinishStoppedAutomatically, kWorkerStoppedAutomatically);
      return Finish(kFinishStoppedByUser, kWorkerStopped);
    case kScanFileErrors:
      InformationBox("Processing is finished", "One or more files caused an error during processing.");
      return Finish(kFinishFilesSkipped, kWorkerFileErrors);
    case kScanDone:
      break;
  }
  if (job_statistics.urls_converted == 0 && job_statistics.bytes_processed != 0) {
    InformationBox("No URLs converted",
                   "No URLs were converted because no absolute URLs matching the given criteria were found.");
  }
  return Finish(kFinishAllProcessed, kWorkerFinished);
}
