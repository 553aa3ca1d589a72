// job_queue.h: the job's messages to the terminal front end, posted or sent across threads.
// The front end's loop takes them one by one in order; a sender waits until its message is handled.
#ifndef ZOLVANE_CLI_JOB_QUEUE_H
#define ZOLVANE_CLI_JOB_QUEUE_H

#include <cstdint>

struct JobMessage {
  unsigned message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// Empties the queue and makes the calling thread the loop's thread.
void QueueReset();
// True on the loop's thread, where a send must be handled at once rather than queued.
bool QueueOnLoopThread();
// Adds a message and returns at once.
void QueuePost(const JobMessage& message);
// Adds a message without waking the loop: it is taken with the next message or at the next tick.
void QueuePostUnhurried(const JobMessage& message);
// Adds a message and returns once the loop has called QueueHandled for it.
void QueueSend(const JobMessage& message);
// The loop: takes the oldest message, waiting at most timeout_ms; false when none came.
bool QueueTake(JobMessage* out, long timeout_ms);
// The loop has handled the message it took last.
void QueueHandled();

#endif
