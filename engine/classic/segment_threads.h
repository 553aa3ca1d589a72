// segment_threads.h: the threads of a long page's pass: the helpers that pass segments from a
// guessed state, and the feed that reads them beside the writing.
#ifndef ZOLVANE_ENGINE_SEGMENT_THREADS_H
#define ZOLVANE_ENGINE_SEGMENT_THREADS_H

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/classic/block_pass.h"
#include "engine/page_context.h"
#include "engine/classic/segments.h"
#include "platform/platform.h"

namespace rewriter {

// How a helper passes a segment: into its output, from the guessed state, with passed and end set.
using SegmentPass = void (*)(const PageContext& context, SearchKind search, Segment& segment);

// A helper's output whose place in the output file is known, to be written there by a helper.
struct SegmentWrite {
  Segment* segment;
  FILE* file;
  long long offset;
  int64_t url_count_before;  // the page's count before the segment
  // The segment was passed from start, not from the guessed state.
  bool from_start;
  CarriedState start;
};

// The first of the page's segments whose write failed: enough to pass it again up to the failing
// byte once its bytes are read again.
struct FailedSegmentWrite {
  bool failed = false;
  int error = 0;
  size_t output_size = 0;
  size_t written = 0;  // of its output, before the failure
  int64_t base = 0;
  size_t length = 0;
  int64_t url_count_before = 0;
  char look_behind[kLookBehindLength + 1];
  bool from_start = false;
  CarriedState start;
};

class SegmentFeed;

// The helpers: threads that pass the segments handed to them, in the order handed; the pass's own
// thread awaits each, or takes one that none has begun.
class SegmentCrew {
 public:
  SegmentCrew(const PageContext& context, SearchKind search, SegmentPass pass, int helpers)
      : context_(context), search_(search), pass_(pass) {
    for (int i = 0; i < helpers; ++i) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::exception&) {
        break;  // fewer helpers, or none: this thread passes what they do not
      }
    }
  }
  ~SegmentCrew() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      quitting_ = true;
    }
    handed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  SegmentCrew(const SegmentCrew&) = delete;
  SegmentCrew& operator=(const SegmentCrew&) = delete;

  int helpers() const { return static_cast<int>(threads_.size()); }

  // Hands a segment read to the helpers; false when it is left to the pass's own thread. A
  // segment given to them before may still be in the queue from then: a helper that comes to it
  // takes it as it is now.
  bool Hand(Segment* segment) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      try {
        waiting_.push_back(segment);
      } catch (const std::bad_alloc&) {
        segment->stage = kSegmentTaken;
        return false;
      }
      segment->stage = kSegmentWaiting;
    }
    handed_.notify_one();
    return true;
  }

  // Hands a segment's output to be written where it belongs by a helper, who gives the segment
  // back to feed once it is written; false when it is left to this thread.
  bool HandWrite(const SegmentWrite& write, SegmentFeed* feed) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      try {
        writes_.push_back(write);
      } catch (const std::bad_alloc&) {
        return false;
      }
      feed_ = feed;
      ++writes_pending_;
    }
    handed_.notify_one();
    return true;
  }

  // Waits until every write handed is done and its segment given back; false when one failed,
  // *failed then says which, of those of the page, came first.
  bool AwaitWrites(FailedSegmentWrite* failed) {
    std::unique_lock<std::mutex> hold(lock_);
    written_.wait(hold, [this] { return writes_pending_ == 0; });
    if (failed) *failed = first_failed_;
    return !first_failed_.failed;
  }

  // Whether a write handed so far has failed.
  bool WriteFailed() {
    const std::lock_guard<std::mutex> hold(lock_);
    return first_failed_.failed;
  }

  // A write of a segment's output, done on the pass's own thread, counts as a helper's would.
  void NoteWrite(const SegmentWrite& write, int error, size_t written) {
    const std::lock_guard<std::mutex> hold(lock_);
    NoteWriteLocked(write, error, written);
  }

  // True once a helper has passed the segment; false when none had begun it, which this thread
  // then passes itself.
  bool Await(Segment* segment) {
    std::unique_lock<std::mutex> hold(lock_);
    if (segment->stage == kSegmentWaiting) {
      segment->stage = kSegmentTaken;
      return false;
    }
    passed_.wait(hold, [segment] { return segment->stage == kSegmentDone; });
    return true;
  }

 private:
  void Serve();
  // Writes are taken before segments to pass, as each frees a segment for the reading, one at a
  // time: writers of one file at once only wait on each other in the system.
  bool MayWrite() const { return !writes_.empty() && !writing_; }
  void WriteOne(std::unique_lock<std::mutex>& hold);
  void NoteWriteLocked(const SegmentWrite& write, int error, size_t written) {
    if (error == 0 || (first_failed_.failed && first_failed_.base <= write.segment->base)) return;
    first_failed_.failed = true;
    first_failed_.error = error;
    first_failed_.output_size = write.segment->output.size();
    first_failed_.written = written;
    first_failed_.base = write.segment->base;
    first_failed_.length = write.segment->length;
    first_failed_.url_count_before = write.url_count_before;
    memcpy(first_failed_.look_behind, write.segment->look_behind, sizeof first_failed_.look_behind);
    first_failed_.from_start = write.from_start;
    if (write.from_start) first_failed_.start = write.start;
  }
  void PassOne(std::unique_lock<std::mutex>& hold) {
      Segment* const segment = waiting_.front();
      waiting_.pop_front();
      if (segment->stage != kSegmentWaiting) return;  // the pass's own thread took it meanwhile
      segment->stage = kSegmentTaken;
      hold.unlock();
      pass_(context_, search_, *segment);
      hold.lock();
      segment->stage = kSegmentDone;
      passed_.notify_all();
  }

  const PageContext& context_;
  const SearchKind search_;
  const SegmentPass pass_;
  std::mutex lock_;
  std::condition_variable handed_;
  std::condition_variable passed_;
  std::deque<Segment*> waiting_;
  std::condition_variable written_;
  std::deque<SegmentWrite> writes_;
  size_t writes_pending_ = 0;  // handed and not yet done
  SegmentFeed* feed_ = nullptr;
  bool writing_ = false;  // a helper is writing
  FailedSegmentWrite first_failed_;
  bool quitting_ = false;
  std::vector<std::thread> threads_;
};


// The segments read in the page's order, on a thread of their own where there is one: it reads
// into every segment given back and hands those that begin with '<' to the helpers, so that the
// reading goes on beside the writing.
class SegmentFeed {
 public:
  SegmentFeed(SegmentReader& reader, SegmentCrew& crew, const std::vector<std::unique_ptr<Segment>>& segments,
              bool own_thread)
      : reader_(reader), crew_(crew), size_(segments.size()), lined_up_(segments.size()) {
    unused_.reserve(segments.size());
    for (const auto& segment : segments) unused_.push_back(segment.get());
    if (own_thread) {
      try {
        thread_ = std::thread([this] { ReadAhead(); });
      } catch (const std::exception&) {
        // Read here instead, as Next asks for them.
      }
    }
  }
  ~SegmentFeed() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      quitting_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  SegmentFeed(const SegmentFeed&) = delete;
  SegmentFeed& operator=(const SegmentFeed&) = delete;

  // The next segment of the page, or nullptr after its last one.
  Segment* Next() {
    std::unique_lock<std::mutex> hold(lock_);
    if (!thread_.joinable())
      while (!ended_ && !unused_.empty()) ReadOne(hold);
    changed_.wait(hold, [this] { return held_ > 0 || ended_; });
    if (held_ == 0) return nullptr;
    Segment* const segment = lined_up_[first_];
    first_ = (first_ + 1) % size_;
    --held_;
    return segment;
  }

  // The segment is put out: it can be read into again.
  void GiveBack(Segment* segment) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      unused_.push_back(segment);
    }
    changed_.notify_all();
  }

 private:
  // Reads into one unused segment and lines it up, or ends the feed; hold is held on entry and
  // on return, not while reading.
  void ReadOne(std::unique_lock<std::mutex>& hold) {
    Segment* const segment = unused_.back();
    unused_.pop_back();
    hold.unlock();
    const bool read = ReadSegment(reader_, *segment);
    if (read) segment->handed = segment->guessable && crew_.Hand(segment);
    hold.lock();
    if (!read) {
      unused_.push_back(segment);
      ended_ = true;
    } else {
      lined_up_[(first_ + held_++) % size_] = segment;
    }
    changed_.notify_all();
  }

  void ReadAhead() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!ended_) {
      changed_.wait(hold, [this] { return quitting_ || !unused_.empty(); });
      if (quitting_) return;
      ReadOne(hold);
    }
  }

  SegmentReader& reader_;
  SegmentCrew& crew_;
  const size_t size_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Segment*> unused_;     // its room reserved for all of them
  std::vector<Segment*> lined_up_;   // a ring, in the page's order
  size_t first_ = 0;
  size_t held_ = 0;
  bool ended_ = false;
  bool quitting_ = false;
  std::thread thread_;
};

inline void SegmentCrew::Serve() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    handed_.wait(hold, [this] { return quitting_ || MayWrite() || !waiting_.empty(); });
    if (quitting_) return;
    if (MayWrite()) WriteOne(hold);
    else PassOne(hold);
  }
}

inline void SegmentCrew::WriteOne(std::unique_lock<std::mutex>& hold) {
  const SegmentWrite write = writes_.front();
  writes_.pop_front();
  writing_ = true;
  SegmentFeed* const feed = feed_;
  hold.unlock();
  const std::string& output = write.segment->output;
  size_t written = 0;
  const int error = PlatWriteAt(write.file, output.data(), output.size(), write.offset, &written);
  hold.lock();
  NoteWriteLocked(write, error, written);
  writing_ = false;
  hold.unlock();
  handed_.notify_one();  // the next write, for another helper
  feed->GiveBack(write.segment);
  hold.lock();
  if (--writes_pending_ == 0) written_.notify_all();
}

}  // namespace rewriter

#endif
