// job_messages.h: the worker's messages to its front end, the reasons and results a run ends
// with, and the error-handling modes the questions are answered by.
#ifndef ZOLVANE_JOB_JOB_MESSAGES_H
#define ZOLVANE_JOB_JOB_MESSAGES_H

#include <cstdint>

// Private window messages of the job (WM_USER + 102 ...).
constexpr unsigned WM_JOB_STATUS = 1126;
constexpr unsigned WM_JOB_FINISHED = 1127;
constexpr unsigned WM_JOB_FILE_ERROR = 1128;
constexpr unsigned WM_JOB_OPERATION_FAILED = 1129;

// One job message as a portable front end queues it; sent: its sender waits until it is handled.
struct JobMessage {
  unsigned message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  bool sent = false;
};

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

#endif
