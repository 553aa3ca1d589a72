// page_pool.cpp: the pool's threads and the walk's side of them. One lock guards the pages in
// flight; the walk's thread and the pool's threads each wait on a condition of their own.
//
// The pages in flight are kept twice: in the walk's order, for their telling, and in runs, each a
// stretch of one folder's pages in the walk's order, for their converting. A thread keeps to its run
// (its home) and, once that holds no page it may begin, takes the first run no thread keeps to, or
// else splits the run with the most pages it may begin and takes the later half.
//
// A page's questions are relayed: the pool thread leaves the question in the page's slot and
// waits; the walk's thread puts it, through the job's own question functions, once the page is
// the first one not yet told, and hands the answer back. So the window and the terminal are only
// ever spoken to by the walk's thread, as with one thread.
#include "job/page_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "job/job_handover.h"
#include "platform/platform.h"

namespace {

// A page in flight: waiting for a thread, being converted, asking (its question left for the
// walk), answered (the answer back for its thread), or finished and waiting to be told.
enum SlotState { kSlotWaiting, kSlotConverting, kSlotAsking, kSlotAnswered, kSlotFinished };

enum QuestionKind { kAskFileError, kAskStepFailed, kSayRetryWentThrough, kSayStopRun };

// A question as its page left it; the texts stay valid while its thread waits for the answer.
struct Question {
  QuestionKind kind = kAskFileError;
  const char* full_path = nullptr;
  const char* format = nullptr;
  int error = 0;
  int answer = kPlacementRunOn;
};

struct Run;

struct Slot {
  PageWork work;
  PageDone done;
  SlotState state = kSlotWaiting;
  Question question;
  uint64_t sequence = 0;  // the page's place in the walk, counted from 1 (notes keep the last page's)
  size_t folder = 0;      // which of the walk's folders the page lies in, counted as they come
  Run* run = nullptr;     // the run that holds it; nullptr for a note
  // Not a page: a word of the walk's own (an entry left out, a folder not read), said in its turn.
  std::function<void()> note;
};

// A stretch of one folder's pages in the walk's order. Only the last run takes the pages the walk
// hands in after it; a split puts the later half of a run's waiting pages in a run of their own
// just after it.
struct Run {
  std::string directory;
  std::deque<Slot*> waiting;  // its pages not begun, in the walk's order
  size_t untold = 0;          // its pages not yet told (waiting ones included)
  int keepers = 0;            // threads whose home it is
};

// More threads than this would only share the same cores and disks.
constexpr int kMostThreads = 256;

constexpr uint64_t kNoBarrier = std::numeric_limits<uint64_t>::max();

}  // namespace

struct PagePool::State {
  PoolWindow window;
  PageConverter converter;
  PageTeller teller;
  PlacementQuestions asked_questions{};

  std::mutex guard;
  std::condition_variable walk_wakes;     // a page finished or asks, or a stop was asked for
  std::condition_variable threads_wake;   // a page to start, an answer, the window moved, or the end
  std::deque<std::unique_ptr<Slot>> in_flight;  // in the walk's order; the front is told next
  std::list<Run> runs;                    // in the walk's order
  std::vector<Run*> homes;                // each thread's run, by thread number - 1
  uint64_t pages_handed = 0;
  uint64_t pages_told = 0;
  size_t folder_count = 0;
  int busy = 0;        // threads converting a page (asking included)
  int asking = 0;      // pages whose question is out
  int idle = 0;        // threads waiting for a page they may begin
  bool paused = false;  // a stop is being asked about: no page starts
  bool draining = false;  // the walk waits for every page: pages start even while a stop is asked for
  bool walk_waits = false;  // the walk's thread waits on the pool
  bool halted = false;  // the run stops or failed: no page starts any more
  bool failed = false;
  bool closing = false;
  bool ended = false;
  std::vector<std::thread> threads;

  // A stop asked for holds every thread before its next page at once, not only once the walk has
  // come to its checkpoint and paused the pool; but a walk that waits for every page to end must
  // see them begun.
  bool MayStart() const { return !paused && !halted && (draining || stop_state.load() != kStopStop); }

  // The oldest page not yet told, or nullptr: every page before it is finished, so it stands for
  // the oldest page not yet finished (or one before it), which the window is measured from.
  const Slot* OldestPage() const {
    for (const std::unique_ptr<Slot>& slot : in_flight)
      if (!slot->note) return slot.get();
    return nullptr;
  }

  // The window's pages bound as it stands: opening as the pages are told.
  uint64_t PagesBound() const {
    if (window.opening == 0) return window.pages;
    return std::min<uint64_t>(window.pages, std::max<uint64_t>(window.opening, 4 * pages_told));
  }

  // Whether a page at sequence in folder lies within the window.
  bool WithinWindow(uint64_t sequence, size_t folder) const {
    const Slot* oldest = OldestPage();
    if (!oldest) return true;
    const uint64_t pages_beyond = sequence - oldest->sequence;
    const size_t folders_beyond = folder - oldest->folder;
    return pages_beyond < PagesBound() && folders_beyond < window.folders;
  }

  // The first page that asks: the pages after it wait for its answer.
  uint64_t Barrier() const {
    if (asking == 0) return kNoBarrier;
    for (const std::unique_ptr<Slot>& slot : in_flight)
      if (slot->state == kSlotAsking) return slot->sequence;
    return kNoBarrier;
  }

  bool MayBegin(const Slot& slot, uint64_t barrier) const {
    return slot.sequence < barrier && WithinWindow(slot.sequence, slot.folder);
  }

  // How many of run's waiting pages may be begun now: those before the barrier and within the
  // window, which come first in the walk's order.
  size_t Beginnable(const Run& run, uint64_t barrier) const {
    size_t count = 0;
    while (count < run.waiting.size() && MayBegin(*run.waiting[count], barrier)) ++count;
    return count;
  }

  // A run goes once no page of it is left to tell, no thread keeps to it, and it is not the last
  // run, which the walk's next pages may join.
  void RetireIfDone(Run* run) {
    if (run->untold != 0 || run->keepers != 0 || &runs.back() == run) return;
    for (auto it = runs.begin(); it != runs.end(); ++it) {
      if (&*it == run) {
        runs.erase(it);
        return;
      }
    }
  }

  void SetHome(int thread, Run* run) {
    Run*& home = homes[thread - 1];
    if (home == run) return;
    if (home) {
      Run* left = home;
      --left->keepers;
      home = nullptr;
      RetireIfDone(left);
    }
    home = run;
    if (run) ++run->keepers;
  }

  // The later half of run's beginnable pages, and all after them, go to a run of their own just
  // after it; nullptr without memory for it.
  Run* Split(Run& run, size_t beginnable) {
    const size_t keep = beginnable - beginnable / 2;
    try {
      auto it = runs.begin();
      while (&*it != &run) ++it;
      auto made = runs.emplace(std::next(it));
      made->directory = run.directory;
      made->waiting.assign(run.waiting.begin() + static_cast<std::ptrdiff_t>(keep), run.waiting.end());
      for (Slot* slot : made->waiting) slot->run = &*made;
      made->untold = made->waiting.size();
      run.untold -= made->waiting.size();
      run.waiting.erase(run.waiting.begin() + static_cast<std::ptrdiff_t>(keep), run.waiting.end());
      return &*made;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  Slot* Begin(int thread, Run* run) {
    SetHome(thread, run);
    Slot* slot = run->waiting.front();
    run->waiting.pop_front();
    return slot;
  }

  // The page thread begins next, or nullptr: the next of its home; else the first of a run no thread
  // keeps to; else one of the run with the most pages that may be begun, split when it has two or
  // more, so that no thread waits while a page may be begun.
  Slot* NextToStart(int thread) {
    const uint64_t barrier = Barrier();
    Run* home = homes[thread - 1];
    if (home && !home->waiting.empty() && MayBegin(*home->waiting.front(), barrier)) return Begin(thread, home);
    Run* fullest = nullptr;
    size_t most = 0;
    for (Run& run : runs) {
      if (run.waiting.empty()) continue;
      if (!MayBegin(*run.waiting.front(), barrier)) break;  // nor any later run's pages
      if (run.keepers == 0) return Begin(thread, &run);
      const size_t beginnable = Beginnable(run, barrier);
      if (beginnable > most) {
        fullest = &run;
        most = beginnable;
      }
    }
    if (!fullest) {
      // Nothing to begin: a home with no page left is left, so that its next pages go to whichever
      // thread is free.
      if (home && home->waiting.empty()) SetHome(thread, nullptr);
      return nullptr;
    }
    if (most >= 2) {
      if (Run* half = Split(*fullest, most)) return Begin(thread, half);
    }
    return Begin(thread, fullest);
  }

  // Pages that will never start, once the run stops or failed: they are left untouched.
  void DropUnstartedLocked() {
    if (!halted) return;
    for (Run& run : runs) {
      run.untold -= run.waiting.size();
      run.waiting.clear();
    }
    in_flight.erase(std::remove_if(in_flight.begin(), in_flight.end(),
                                   [](const std::unique_ptr<Slot>& slot) { return slot->state == kSlotWaiting; }),
                    in_flight.end());
    for (auto it = runs.begin(); it != runs.end();) {
      Run* run = &*it++;
      RetireIfDone(run);
    }
  }

  void ThreadLoop(int number);
  int Put(Slot& slot, const Question& question);
  void ServeLocked(std::unique_lock<std::mutex>& lock);
  template <typename Condition>
  void ServeUntil(std::unique_lock<std::mutex>& lock, Condition done);
  void DrainLocked(std::unique_lock<std::mutex>& lock);
};

namespace {

// The pool and page of the question a pool thread's conversion asks: the placement's question
// functions take no context of their own.
struct Asking {
  PagePool::State* pool = nullptr;
  Slot* slot = nullptr;
};
thread_local Asking current;

// The pool thread's side of a question: leaves it in its page's slot and waits for the answer.
int Relay(const Question& question) {
  PagePool::State& pool = *current.pool;
  Slot* slot = current.slot;
  std::unique_lock<std::mutex> lock(pool.guard);
  slot->question = question;
  slot->state = kSlotAsking;
  ++pool.asking;
  pool.walk_wakes.notify_all();
  pool.threads_wake.wait(lock, [slot] { return slot->state == kSlotAnswered; });
  slot->state = kSlotConverting;
  --pool.asking;
  pool.threads_wake.notify_all();  // the pages after it may start again
  return slot->question.answer;
}

int RelayFileError(const char* full_path, int error) {
  Question question;
  question.kind = kAskFileError;
  question.full_path = full_path;
  question.error = error;
  return Relay(question);
}
int RelayStepFailed(const char* full_path, const char* format, int error) {
  Question question;
  question.kind = kAskStepFailed;
  question.full_path = full_path;
  question.format = format;
  question.error = error;
  return Relay(question);
}
void RelayRetryWentThrough() {
  Question question;
  question.kind = kSayRetryWentThrough;
  Relay(question);
}
void RelayStopRun() {
  Question question;
  question.kind = kSayStopRun;
  Relay(question);
}
const PlacementQuestions kRelayedQuestions = {RelayFileError, RelayStepFailed, RelayRetryWentThrough, RelayStopRun};

// The walk's own words in their turn; false, as for a page, when memory ran out on the way: nothing
// is thrown out of the pool.
bool SayNote(const std::function<void()>& note) {
  try {
    note();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The stop's wake-up of the walk while it waits on the pool.
void WakePool(void* pool) { static_cast<PagePool*>(pool)->Wake(); }

}  // namespace

void PagePool::State::ThreadLoop(int number) {
  const std::string working_name = PoolWorkingName(number);
  std::unique_lock<std::mutex> lock(guard);
  for (;;) {
    Slot* slot = nullptr;
    const auto ready = [this, number, &slot] {
      if (closing) return true;
      if (MayStart() && (slot = NextToStart(number)) != nullptr) return true;
      ++idle;
      walk_wakes.notify_all();
      return false;
    };
    // idle counts this thread between a look that found nothing and its next look.
    if (!ready()) {
      threads_wake.wait(lock, [this, &ready] {
        --idle;
        return ready();
      });
    }
    if (!slot) break;
    slot->state = kSlotConverting;
    ++busy;
    lock.unlock();
    current = Asking{this, slot};
    slot->work.options.working_name = working_name;
    const int entered = PlatUseThreadDirectory(slot->work.directory.c_str());
    if (entered == 0) {
      converter(slot->work, kRelayedQuestions, &slot->done);
    } else {
      // Its names would be taken somewhere else: the page is a file error, named as any other.
      RelayFileError(slot->work.full_path.c_str(), entered);
      slot->done.result = kConvertFailed;
    }
    current = Asking{};
    lock.lock();
    slot->state = kSlotFinished;
    --busy;
    walk_wakes.notify_all();
  }
  SetHome(number, nullptr);
  lock.unlock();
  PlatUseThreadDirectory(nullptr);
}

// Puts a page's question on the walk's thread and says what the answer does to the run. A page
// after a stop was answered is not asked: nobody would answer, and it ends as that stop says.
int PagePool::State::Put(Slot& slot, const Question& question) {
  switch (question.kind) {
    case kAskFileError:
    case kAskStepFailed: {
      if (halted) return kPlacementStop;
      const int answer = question.kind == kAskFileError
                             ? asked_questions.file_error(question.full_path, question.error)
                             : asked_questions.step_failed(question.full_path, question.format, question.error);
      if (answer == kPlacementRetry) {
        // The retry is this page's alone: the walk, which goes on meanwhile, must not take it for
        // a stop, as it would take the answer left in decision and stop_state.
        decision = 0;
        int retrying = kStopRetry;
        stop_state.compare_exchange_strong(retrying, kStopRun);
      }
      if (answer == kPlacementStop) slot.done.stopped_by_answer = true;
      return answer;
    }
    case kSayRetryWentThrough:
      // What this does with one thread was done as the Retry was answered.
      return kPlacementRunOn;
    case kSayStopRun:
      asked_questions.stop_run();
      return kPlacementRunOn;
  }
  return kPlacementStop;
}

// Tells the finished pages at the front and puts the front page's question, until the front page
// is one still being converted (or not begun). Each page told moves the window on, which may let
// a waiting thread begin one.
void PagePool::State::ServeLocked(std::unique_lock<std::mutex>& lock) {
  while (!in_flight.empty()) {
    Slot* front = in_flight.front().get();
    if (front->state == kSlotFinished) {
      std::unique_ptr<Slot> slot = std::move(in_flight.front());
      in_flight.pop_front();
      if (slot->run) {
        ++pages_told;
        --slot->run->untold;
        RetireIfDone(slot->run);
        slot->run = nullptr;
      }
      if (idle > 0) threads_wake.notify_all();
      lock.unlock();
      const bool went_on = slot->note ? SayNote(slot->note) : teller(slot->work, slot->done);
      slot.reset();
      lock.lock();
      if (!went_on) failed = halted = true;
      continue;
    }
    // While a stop is asked about, a page's question waits for its answer: Yes answers it too.
    if (front->state == kSlotAsking && !paused) {
      const Question question = front->question;
      lock.unlock();
      const int answer = Put(*front, question);
      lock.lock();
      if (decision == kStopStop) halted = true;
      front->question.answer = answer;
      front->state = kSlotAnswered;
      threads_wake.notify_all();
      continue;
    }
    break;
  }
}

// Serves the pool until done() holds (checked under the lock), waiting between.
template <typename Condition>
void PagePool::State::ServeUntil(std::unique_lock<std::mutex>& lock, Condition done) {
  for (;;) {
    ServeLocked(lock);
    if (done()) return;
    walk_waits = true;
    walk_wakes.notify_all();  // for WaitUntilIdle
    walk_wakes.wait(lock);
    walk_waits = false;
  }
}

void PagePool::State::DrainLocked(std::unique_lock<std::mutex>& lock) {
  if (decision == kStopStop) halted = true;
  DropUnstartedLocked();
  draining = true;
  threads_wake.notify_all();
  ServeUntil(lock, [this] {
    if (halted) DropUnstartedLocked();
    return in_flight.empty();
  });
  draining = false;
}

std::string PoolWorkingName(int thread) { return "~tempfil." + std::to_string(thread) + ".$$$"; }

int PoolThreadsFor(int jobs) {
  if (jobs > 0) return std::min(jobs, kMostThreads);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMostThreads);
}

PoolWindow PoolWindowFor(int threads) {
  const size_t count = static_cast<size_t>(std::max(threads, 1));
  return PoolWindow{kWindowPagesPerThread * count, kWindowFoldersPerThread * count, kWindowOpeningPerThread * count};
}

PagePool::PagePool(int thread_count, const PoolWindow& window, PageConverter convert, PageTeller tell,
                   const PlacementQuestions& asked)
    : state_(new State) {
  State& s = *state_;
  // A window of no pages would never begin one.
  s.window = window;
  s.window.pages = std::max<size_t>(s.window.pages, 1);
  s.window.folders = std::max<size_t>(s.window.folders, 1);
  s.converter = std::move(convert);
  s.teller = std::move(tell);
  s.asked_questions = asked;
  s.homes.assign(static_cast<size_t>(thread_count), nullptr);
  try {
    for (int i = 0; i < thread_count; ++i) s.threads.emplace_back([&s, i] { s.ThreadLoop(i + 1); });
  } catch (...) {
    // The threads already running end before the pool goes.
    {
      std::lock_guard<std::mutex> lock(s.guard);
      s.closing = true;
      s.threads_wake.notify_all();
    }
    for (std::thread& thread : s.threads) thread.join();
    throw;
  }
  SetStopWake(WakePool, this);
}

PagePool::~PagePool() { End(); }

void PagePool::Add(PageWork work) {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.guard);
  // Pages of one folder come one after the other in the walk.
  const bool new_folder = s.runs.empty() || s.runs.back().directory != work.directory;
  const uint64_t sequence = s.pages_handed + 1;
  const size_t folder = s.folder_count + (new_folder ? 1 : 0);
  // A stop asked for is taken at the walk's next checkpoint, which follows at once.
  s.ServeUntil(lock, [&s, sequence, folder] {
    return s.WithinWindow(sequence, folder) || s.halted || stop_state.load() != kStopRun;
  });
  std::unique_ptr<Slot> slot(new Slot);
  slot->sequence = sequence;
  slot->folder = folder;
  slot->work = std::move(work);
  // Everything that may run out of memory comes before the page joins either list, so that a page
  // is in both or in neither.
  if (new_folder) {
    s.runs.emplace_back();
    s.runs.back().directory = slot->work.directory;
    if (s.runs.size() >= 2) s.RetireIfDone(&*std::prev(s.runs.end(), 2));
  }
  Run& run = s.runs.back();
  run.waiting.push_back(slot.get());
  try {
    s.in_flight.push_back(nullptr);
  } catch (...) {
    run.waiting.pop_back();
    throw;
  }
  slot->run = &run;
  ++run.untold;
  s.in_flight.back() = std::move(slot);
  s.pages_handed = sequence;
  s.folder_count = folder;
  const bool wake = s.idle > 0;
  // Woken once the lock is free, so that the thread does not wake only to wait for it.
  lock.unlock();
  if (wake) s.threads_wake.notify_one();
}

void PagePool::AddNote(std::function<void()> note) {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.guard);
  if (s.in_flight.empty()) {
    lock.unlock();
    note();
    return;
  }
  std::unique_ptr<Slot> slot(new Slot);
  slot->state = kSlotFinished;
  slot->sequence = s.pages_handed;
  slot->folder = s.folder_count;
  slot->note = std::move(note);
  s.in_flight.push_back(std::move(slot));
}

void PagePool::Serve() {
  std::unique_lock<std::mutex> lock(state_->guard);
  state_->ServeLocked(lock);
}

void PagePool::Pause() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.guard);
  s.paused = true;
  // Every thread has finished its page or waits with a question; every finished page is told.
  s.ServeUntil(lock, [&s] { return s.busy == s.asking; });
}

void PagePool::Resume() {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.guard);
  s.paused = false;
  if (decision == kStopStop) s.halted = true;
  s.threads_wake.notify_all();
}

void PagePool::Drain() {
  std::unique_lock<std::mutex> lock(state_->guard);
  state_->DrainLocked(lock);
}

bool PagePool::DrainUnlessStopped() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.guard);
  if (decision == kStopStop) s.halted = true;
  s.DropUnstartedLocked();
  bool stop_asked = false;
  s.ServeUntil(lock, [&s, &stop_asked] {
    if (s.halted) s.DropUnstartedLocked();
    if (s.in_flight.empty()) return true;
    stop_asked = stop_state.load() != kStopRun && decision == 0;
    return stop_asked;
  });
  return stop_asked;
}

void PagePool::End() {
  State& s = *state_;
  if (s.ended) return;
  Drain();
  {
    std::lock_guard<std::mutex> lock(s.guard);
    s.closing = true;
    s.threads_wake.notify_all();
  }
  for (std::thread& thread : s.threads) thread.join();
  s.threads.clear();
  SetStopWake(nullptr, nullptr);
  s.ended = true;
}

bool PagePool::Failed() {
  std::lock_guard<std::mutex> lock(state_->guard);
  return state_->failed;
}

void PagePool::Wake() {
  std::lock_guard<std::mutex> lock(state_->guard);
  state_->walk_wakes.notify_all();
}

void PagePool::WaitUntilIdle(int threads) {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.guard);
  s.walk_wakes.wait(lock, [&s, threads] {
    if (s.idle < threads || !s.walk_waits) return false;
    if (!s.MayStart()) return true;
    const uint64_t barrier = s.Barrier();
    for (const Run& run : s.runs)
      if (!run.waiting.empty() && s.MayBegin(*run.waiting.front(), barrier)) return false;
    return true;
  });
}
