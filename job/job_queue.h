// job_queue.h: the job's messages to a front end without a window of its own (zolvane-cli, the
// tests), posted or sent across threads. The front end's loop takes them one by one in order; a
// sender waits until its message is handled.
#ifndef ZOLVANE_JOB_JOB_QUEUE_H
#define ZOLVANE_JOB_JOB_QUEUE_H

#include "job/job_messages.h"

// Handles a message sent from the loop's own thread, which must not wait for itself.
using JobMessageHandler = void (*)(const JobMessage& message);

// Empties and opens the queue and makes the calling thread the loop's thread; a message sent
// from that thread goes straight to handle_on_loop (dropped when it is null).
void QueueReset(JobMessageHandler handle_on_loop);
// True on the loop's thread.
bool QueueOnLoopThread();
// Adds a message and returns at once.
void QueuePost(const JobMessage& message);
// Adds a message without waking the loop: it is taken with the next message or at the next tick.
void QueuePostUnhurried(const JobMessage& message);
// Adds a message and returns once the loop has called QueueHandled for it, or the queue closed.
void QueueSend(const JobMessage& message);
// The loop: takes the oldest message, waiting at most timeout_ms; false when none came.
bool QueueTake(JobMessage* out, long timeout_ms);
// The loop has handled the message it took last.
void QueueHandled();
// The loop is gone: whatever waits is dropped and every sender let go, now and until the next
// QueueReset.
void QueueClose();

#endif
