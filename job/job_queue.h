// job_queue.h: the job's messages to a front end without a window of its own (zolvane-cli, the
// tests), posted or sent across threads. The front end's loop takes them one by one in order; a
// sender waits until its message is handled.
#ifndef ZOLVANE_JOB_JOB_QUEUE_H
#define ZOLVANE_JOB_JOB_QUEUE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "job/job_messages.h"

// Handles a message sent from the loop's own thread, which must not wait for itself.
using JobMessageHandler = void (*)(const JobMessage& message);

// One front end's queue, kept by the front end for as long as its loop may be sent to. Each
// message has a sequence number, so that a sender knows when its own has been handled.
class JobQueue {
 public:
  // Empties and opens the queue and makes the calling thread the loop's thread; a message sent
  // from that thread goes straight to handle_on_loop (dropped when it is null).
  void Reset(JobMessageHandler handle_on_loop);
  // True on the loop's thread.
  bool OnLoopThread();
  // Adds a message and returns at once.
  void Post(const JobMessage& message);
  // Adds a message without waking the loop: it is taken with the next message or at the next tick.
  void PostUnhurried(const JobMessage& message);
  // Adds a message and returns once the loop has called Handled for it, or the queue closed.
  void Send(const JobMessage& message);
  // The loop: takes the oldest message, waiting at most timeout_ms; false when none came.
  bool Take(JobMessage* out, long timeout_ms);
  // The loop has handled the message it took last.
  void Handled();
  // The loop is gone: whatever waits is dropped and every sender let go, now and until the next
  // Reset.
  void Close();

 private:
  struct Entry {
    JobMessage message;
    uint64_t sequence;
  };
  uint64_t Add(const JobMessage& message, bool wake);

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Entry> entries_;
  uint64_t next_sequence_ = 1;
  uint64_t taken_sequence_ = 0;   // the message the loop took last
  uint64_t handled_through_ = 0;  // every message up to this one has been handled
  std::thread::id loop_thread_;
  JobMessageHandler loop_handler_ = nullptr;
  bool closed_ = false;
};

#endif
