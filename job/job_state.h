// job_state.h: the shared state of one run, the worker's messages and the question hand-over.
// Written by the window thread before the worker starts and by the worker during the run.
#ifndef ZOLVANE_JOB_JOB_STATE_H
#define ZOLVANE_JOB_JOB_STATE_H

#include <atomic>
#include <cstdint>
#include <ctime>

#include "platform/platform.h"

// Capacities of the job's texts, terminator included.
constexpr int kFilterSize = 254;
constexpr int kDirSize = 256;
constexpr int kBaseUrlSize = 128;

struct JobSettings {
  char filter[kFilterSize];
  char web_root_dir[kDirSize];   // full path ending in a separator
  char starting_dir[kDirSize];   // full path ending in a separator, at or below web_root_dir
  char base_url[kBaseUrlSize];   // as typed, never lower-cased
  const char* base_url_path;     // the first '/' of base_url, or nullptr
  char scan_subdirs[2];          // "y" or "n"
};

// Byte and URL sums are 64-bit: a large site copy passes 2 GiB, and a 32-bit sum would wrap.
struct JobStatistics {
  int32_t files_found;
  int32_t files_processed;
  int64_t bytes_processed;
  int64_t urls_converted;
};

extern JobSettings job_settings;
extern JobStatistics job_statistics;

// Control state (see AskAndWait). stop_state is read by the worker while the window writes it.
enum StopState { kStopRun = 0, kStopStop = 1, kStopScanDone = 2, kStopRetry = 3 };
extern std::atomic<int> stop_state;
extern int decision;
extern int operation_error;
extern PlatEvent* paused_event;
extern PlatEvent* continue_event;
extern PlatThread* worker_thread;
extern int job_running;          // window thread only
extern time_t job_start_time;    // window thread only

// Private window messages of the job (WM_USER + 102 ...).
constexpr unsigned WM_JOB_STATUS = 1126;
constexpr unsigned WM_JOB_FINISHED = 1127;
constexpr unsigned WM_JOB_FILE_ERROR = 1128;
constexpr unsigned WM_JOB_OPERATION_FAILED = 1129;

enum FinishReason {
  kFinishAllProcessed = 0,
  kFinishFilesSkipped = 1,
  kFinishStoppedByUser = 2,
  kFinishStoppedAutomatically = 3,
  kFinishFailed = 4,
  kFinishNoFiles = 5,
};

enum WorkerResult {
  kWorkerFinished = 0,
  kWorkerFailed = 1,
  kWorkerStopped = 2,
  kWorkerNoFiles = 3,
  kWorkerFileErrors = 4,
  kWorkerStoppedAutomatically = 5,
};

enum ErrorHandlingMode {
  kErrorsAsk = 0,
  kErrorsSkip = 1,
  kErrorsStop = 2,
};

// Worker side of a question: signal paused_event, wait for continue_event without limit, reset it,
// and return the stop_state the window left.
int AskAndWait();

#endif
