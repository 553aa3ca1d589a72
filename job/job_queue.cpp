// job_queue.cpp: a locked queue of job messages with a sequence number per message.
#include "job/job_queue.h"

#include <chrono>

uint64_t JobQueue::Add(const JobMessage& message, bool wake) {
  std::lock_guard<std::mutex> hold(lock_);
  uint64_t sequence = next_sequence_++;
  // A closed queue still uses up a number but stores nothing; Send then returns at once, because
  // its wait also ends on closed_.
  if (closed_) return sequence;
  entries_.push_back(Entry{message, sequence});
  if (wake) changed_.notify_all();
  return sequence;
}

void JobQueue::Reset(JobMessageHandler handle_on_loop) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
  // Numbering runs on across a Reset: with next_sequence_ at 8 both become 7, so message 8 still
  // has to be handled before its sender returns.
  taken_sequence_ = handled_through_ = next_sequence_ - 1;
  loop_thread_ = std::this_thread::get_id();
  loop_handler_ = handle_on_loop;
  closed_ = false;
}

bool JobQueue::OnLoopThread() {
  std::lock_guard<std::mutex> hold(lock_);
  return loop_thread_ == std::this_thread::get_id();
}

void JobQueue::Post(const JobMessage& message) { Add(message, true); }

void JobQueue::PostUnhurried(const JobMessage& message) { Add(message, false); }

void JobQueue::Send(const JobMessage& message) {
  JobMessage sent = message;
  sent.sent = true;
  JobMessageHandler handler = nullptr;
  bool on_loop;
  {
    std::lock_guard<std::mutex> hold(lock_);
    on_loop = loop_thread_ == std::this_thread::get_id();
    handler = loop_handler_;
  }
  // As SendMessage does on the window's own thread: handled at once, never queued.
  if (on_loop) {
    // Called with lock_ released, so the handler may itself post or send here without deadlocking.
    if (handler) handler(sent);
    return;
  }
  uint64_t sequence = Add(sent, true);
  std::unique_lock<std::mutex> hold(lock_);
  // The loop may have handled the message before this wait begins; the condition is tested first,
  // so that notification is not missed.
  changed_.wait(hold, [&] { return handled_through_ >= sequence || closed_; });
}

bool JobQueue::Take(JobMessage* out, long timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  // The condition is tested once more at the timeout, which is when a message from PostUnhurried
  // is found if nothing woke the loop earlier.
  if (!changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [this] { return !entries_.empty(); }))
    return false;
  *out = entries_.front().message;
  taken_sequence_ = entries_.front().sequence;
  entries_.pop_front();
  return true;
}

void JobQueue::Handled() {
  std::lock_guard<std::mutex> hold(lock_);
  handled_through_ = taken_sequence_;
  changed_.notify_all();
}

void JobQueue::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
  entries_.clear();
  changed_.notify_all();
}
