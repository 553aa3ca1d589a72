// page_pool.cpp: the pool's threads and the walk's side of them. One lock guards the pages in
// flight; the walk's thread and the pool's threads each wait on a condition of their own.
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
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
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

struct Slot {
  PageWork work;
  PageDone done;
  SlotState state = kSlotWaiting;
  Question question;
  size_t folder = 0;  // which of the walk's folders the page lies in, counted as they come
  // Not a page: a word of the walk's own (an entry left out, a folder not read), said in its turn.
  std::function<void()> note;
};

// Pages in flight for each thread: enough to keep every thread busy while the first in the walk's
// order is still being converted, and to reach beyond the current folder (a folder's pages are
// written one at a time by the file system, so threads do best in different folders); few enough
// that a slow one holds back neither memory (a finished page waiting to be told keeps only its
// counts, and its links for the report) nor the log long.
constexpr size_t kPagesPerThread = 16;
// More threads than this would only share the same cores and disks.
constexpr int kMostThreads = 256;

std::mutex guard;
std::condition_variable walk_wakes;     // a page finished or asks, or a stop was asked for
std::condition_variable threads_wake;   // a page to start, an answer, or the end
std::deque<std::unique_ptr<Slot>> in_flight;  // in the walk's order; the front is told next
size_t capacity = 0;
// The threads converting a page of each folder now. Every page creates and renames its files in
// its folder, and the file system lets one change a folder at a time: a thread takes a page of a
// folder fewer others work in.
std::unordered_map<size_t, int> converting_in;
size_t folder_count = 0;
int busy = 0;        // threads converting a page (asking included)
int asking = 0;      // pages whose question is out
bool paused = false;  // a stop is being asked about: no page starts
bool halted = false;  // the run stops or failed: no page starts any more
bool failed = false;
bool closing = false;
bool active = false;
PageConverter converter = nullptr;
PageTeller teller = nullptr;
PlacementQuestions asked_questions;
std::vector<std::thread> threads;

thread_local Slot* current_slot = nullptr;

bool MayStart() { return !paused && !halted; }

// The page a free thread takes next, or nullptr: of the pages not begun before the first one that
// asks (the pages after a question wait for its answer), the first of a folder no thread works in,
// else the first of the folder fewest threads work in.
Slot* NextToStart() {
  Slot* chosen = nullptr;
  int fewest = 0;
  for (const std::unique_ptr<Slot>& slot : in_flight) {
    if (slot->state == kSlotAsking) break;
    if (slot->state != kSlotWaiting) continue;
    const auto found = converting_in.find(slot->folder);
    const int working = found == converting_in.end() ? 0 : found->second;
    if (!chosen || working < fewest) {
      chosen = slot.get();
      fewest = working;
      if (working == 0) break;
    }
  }
  return chosen;
}

// The pool thread's side of a question: leaves it in its page's slot and waits for the answer.
int Relay(const Question& question) {
  std::unique_lock<std::mutex> lock(guard);
  Slot* slot = current_slot;
  slot->question = question;
  slot->state = kSlotAsking;
  ++asking;
  walk_wakes.notify_all();
  threads_wake.wait(lock, [slot] { return slot->state == kSlotAnswered; });
  slot->state = kSlotConverting;
  --asking;
  threads_wake.notify_all();  // the pages after it may start again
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

void ThreadLoop(int number) {
  const std::string working_name = PoolWorkingName(number);
  std::unique_lock<std::mutex> lock(guard);
  for (;;) {
    Slot* slot = nullptr;
    threads_wake.wait(lock, [&slot] { return closing || (MayStart() && (slot = NextToStart()) != nullptr); });
    if (!MayStart() || !slot) break;
    slot->state = kSlotConverting;
    ++busy;
    // Only a hint for the choice of the next pages: without memory for it, the page is converted
    // all the same.
    bool counted = true;
    try {
      ++converting_in[slot->folder];
    } catch (const std::bad_alloc&) {
      counted = false;
    }
    lock.unlock();
    current_slot = slot;
    slot->work.options.working_name = working_name;
    const int entered = PlatUseThreadDirectory(slot->work.directory.c_str());
    if (entered == 0) {
      converter(slot->work, kRelayedQuestions, &slot->done);
    } else {
      // Its names would be taken somewhere else: the page is a file error, named as any other.
      RelayFileError(slot->work.full_path.c_str(), entered);
      slot->done.result = kConvertFailed;
    }
    current_slot = nullptr;
    lock.lock();
    slot->state = kSlotFinished;
    --busy;
    if (counted && --converting_in[slot->folder] == 0) converting_in.erase(slot->folder);
    walk_wakes.notify_all();
  }
  lock.unlock();
  PlatUseThreadDirectory(nullptr);
}

// Puts a page's question on the walk's thread and says what the answer does to the run. A page
// after a stop was answered is not asked: nobody would answer, and it ends as that stop says.
int Put(Slot& slot, const Question& question) {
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

// Tells the finished pages at the front and puts the front page's question, until the front page
// is one still being converted (or not begun).
void ServeLocked(std::unique_lock<std::mutex>& lock) {
  while (!in_flight.empty()) {
    Slot* front = in_flight.front().get();
    if (front->state == kSlotFinished) {
      std::unique_ptr<Slot> slot = std::move(in_flight.front());
      in_flight.pop_front();
      lock.unlock();
      const bool went_on = slot->note ? SayNote(slot->note) : teller(slot->work, slot->done);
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
void ServeUntil(std::unique_lock<std::mutex>& lock, Condition done) {
  for (;;) {
    ServeLocked(lock);
    if (done()) return;
    walk_wakes.wait(lock);
  }
}

// Pages that will never start, once the run stops or failed: they are left untouched.
void DropUnstartedLocked() {
  if (!halted) return;
  in_flight.erase(std::remove_if(in_flight.begin(), in_flight.end(),
                                 [](const std::unique_ptr<Slot>& slot) { return slot->state == kSlotWaiting; }),
                  in_flight.end());
}

}  // namespace

std::string PoolWorkingName(int thread) { return "~tempfil." + std::to_string(thread) + ".$$$"; }

int PoolThreadsFor(int jobs) {
  if (jobs > 0) return std::min(jobs, kMostThreads);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMostThreads);
}

void PagePoolStart(int thread_count, PageConverter convert, PageTeller tell, const PlacementQuestions& asked) {
  std::lock_guard<std::mutex> lock(guard);
  in_flight.clear();
  converting_in.clear();
  folder_count = 0;
  capacity = kPagesPerThread * static_cast<size_t>(thread_count);
  busy = asking = 0;
  paused = halted = failed = closing = false;
  converter = convert;
  teller = tell;
  asked_questions = asked;
  active = true;
  for (int i = 0; i < thread_count; ++i) threads.emplace_back(ThreadLoop, i + 1);
}

bool PagePoolActive() { return active; }

void PagePoolAdd(PageWork work) {
  std::unique_lock<std::mutex> lock(guard);
  // A stop asked for is taken at the walk's next checkpoint, which follows at once.
  ServeUntil(lock, [] { return in_flight.size() < capacity || halted || stop_state.load() != kStopRun; });
  std::unique_ptr<Slot> slot(new Slot);
  // Pages of one folder come one after the other in the walk.
  if (in_flight.empty() || in_flight.back()->work.directory != work.directory) ++folder_count;
  slot->folder = folder_count;
  slot->work = std::move(work);
  in_flight.push_back(std::move(slot));
  // Woken once the lock is free, so that the thread does not wake only to wait for it.
  lock.unlock();
  threads_wake.notify_one();
}

void PagePoolAddNote(std::function<void()> note) {
  std::unique_lock<std::mutex> lock(guard);
  if (in_flight.empty()) {
    lock.unlock();
    note();
    return;
  }
  std::unique_ptr<Slot> slot(new Slot);
  slot->state = kSlotFinished;
  slot->folder = in_flight.back()->folder;
  slot->note = std::move(note);
  in_flight.push_back(std::move(slot));
}

void PagePoolServe() {
  std::unique_lock<std::mutex> lock(guard);
  ServeLocked(lock);
}

void PagePoolPause() {
  std::unique_lock<std::mutex> lock(guard);
  paused = true;
  // Every thread has finished its page or waits with a question; every finished page is told.
  ServeUntil(lock, [] { return busy == asking; });
}

void PagePoolResume() {
  std::lock_guard<std::mutex> lock(guard);
  paused = false;
  if (decision == kStopStop) halted = true;
  threads_wake.notify_all();
}

void PagePoolDrain() {
  std::unique_lock<std::mutex> lock(guard);
  if (decision == kStopStop) halted = true;
  DropUnstartedLocked();
  ServeUntil(lock, [] {
    if (halted) DropUnstartedLocked();
    return in_flight.empty();
  });
}

bool PagePoolDrainUnlessStopped() {
  std::unique_lock<std::mutex> lock(guard);
  if (decision == kStopStop) halted = true;
  DropUnstartedLocked();
  bool stop_asked = false;
  ServeUntil(lock, [&stop_asked] {
    if (halted) DropUnstartedLocked();
    if (in_flight.empty()) return true;
    stop_asked = stop_state.load() != kStopRun && decision == 0;
    return stop_asked;
  });
  return stop_asked;
}

void PagePoolEnd() {
  if (!active) return;
  PagePoolDrain();
  {
    std::lock_guard<std::mutex> lock(guard);
    closing = true;
    threads_wake.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  active = false;
}

bool PagePoolFailed() {
  std::lock_guard<std::mutex> lock(guard);
  return failed;
}

void PagePoolWake() {
  std::lock_guard<std::mutex> lock(guard);
  walk_wakes.notify_all();
}
