// job_queue.cpp: a locked queue of job messages with a sequence number per message.
#include "job/job_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
// Carries messages in order from many threads to one loop: adders append numbered entries, the
// loop alternates QueueTake and QueueHandled, and a sender sleeps until the handled number reaches
// its own. One mutex guards all the state; one condition variable wakes loop and senders alike.
struct Entry {
  JobMessage message;
  uint64_t sequence;
};

std::mutex queue_lock;
std::condition_variable queue_changed;
std::deque<Entry> entries;
uint64_t next_sequence = 1;
uint64_t taken_sequence = 0;     // the message the loop took last
uint64_t handled_through = 0;    // every message up to this one has been handled
std::thread::id loop_thread;
JobMessageHandler loop_handler = nullptr;
bool closed = false;

uint64_t Add(const JobMessage& message, bool wake = true) {
  std::lock_guard<std::mutex> hold(queue_lock);
  uint64_t sequence = next_sequence++;
  // Nothing is kept once closed, and a sender's wait then ends at once on the same flag.
  if (closed) return sequence;
  entries.push_back(Entry{message, sequence});
  if (wake) queue_changed.notify_all();
  return sequence;
}
}  // namespace

void QueueReset(JobMessageHandler handle_on_loop) {
  std::lock_guard<std::mutex> hold(queue_lock);
  entries.clear();
  // Numbers run on across resets, so a sender waking late after a close finds its own already
  // covered.
  taken_sequence = handled_through = next_sequence - 1;
  loop_thread = std::this_thread::get_id();
  loop_handler = handle_on_loop;
  closed = false;
}

bool QueueOnLoopThread() {
  std::lock_guard<std::mutex> hold(queue_lock);
  return loop_thread == std::this_thread::get_id();
}

void QueuePost(const JobMessage& message) { Add(message); }

void QueuePostUnhurried(const JobMessage& message) { Add(message, false); }

void QueueSend(const JobMessage& message) {
  JobMessage sent = message;
  sent.sent = true;
  JobMessageHandler handler = nullptr;
  bool on_loop;
  {
    std::lock_guard<std::mutex> hold(queue_lock);
    on_loop = loop_thread == std::this_thread::get_id();
    handler = loop_handler;
  }
  // As SendMessage does on the window's own thread: handled at once, never queued.
  if (on_loop) {
    // The lock is released by now, so the handler may itself post or send.
    if (handler) handler(sent);
    return;
  }
  uint64_t sequence = Add(sent);
  std::unique_lock<std::mutex> hold(queue_lock);
  queue_changed.wait(hold, [&] { return handled_through >= sequence || closed; });
}

bool QueueTake(JobMessage* out, long timeout_ms) {
  std::unique_lock<std::mutex> hold(queue_lock);
  // The condition is tested once more at the timeout, which is when an unhurried message gets
  // taken.
  if (!queue_changed.wait_for(hold, std::chrono::milliseconds(timeout_ms), [] { return !entries.empty(); }))
    return false;
  *out = entries.front().message;
  taken_sequence = entries.front().sequence;
  entries.pop_front();
  return true;
}

void QueueHandled() {
  std::lock_guard<std::mutex> hold(queue_lock);
  // With 5 taken and 6 queued this becomes 5: the sender of 6 wakes, tests and sleeps again.
  handled_through = taken_sequence;
  queue_changed.notify_all();
}

void QueueClose() {
  std::lock_guard<std::mutex> hold(queue_lock);
  closed = true;
  entries.clear();
  queue_changed.notify_all();
}
