// job_control_test.cpp: the window's handlers of Stop, of the worker's questions and of the run's end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "job/activity_log.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_state.h"
#include "job/run_results.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
constexpr long kBound = 10000;  // only keeps a broken handler from hanging the test

// A stand-in worker: optionally held at a gate, then parks in AskAndWait as the walk does, and
// ends with exit_value.
PlatEvent* gate = nullptr;
// Holds -1 until AskAndWait has returned on the worker's thread. The test's thread reads it, so it
// is atomic, and it is put back to -1 so an earlier answer cannot pass for a new one.
std::atomic<int> worker_answer{-1};
std::atomic<int> exit_value{0};
bool park = true;
// The three globals pick the behaviour: a gate makes the worker busy until it opens, park makes it
// wait for an answer, and with neither it ends at once with exit_value, which is how OnJobFinished
// is given each worker result.
int StandInWorker() {
  if (gate) PlatWaitEvent(gate, kBound);
  if (park) worker_answer.store(AskAndWait());
  return exit_value.load();
}

time_t fixed_now = 0;
// PlatSetClock takes a plain function, so the time it returns is passed through fixed_now, which a
// test can move between two calls.
time_t FixedClock() { return fixed_now; }

// The question OnStopCommand asks once the worker has parked.
const std::string kStopQuestion = BoxCall("Processing paused, stop it?", kBoxYesNo | kBoxIconQuestion);

class ControlTest : public testing::Test {
 protected:
  // The signals, settings, waits and worker state are globals that outlive a test, so each is put
  // back here. The log path points into this test's own directory.
  void SetUp() override {
    ResetScriptedHost();
    ResetSettings();
    ResetJobSignals();
    job_waits = JobWaits{};
    worker_answer.store(-1);
    exit_value.store(0);
    park = true;
    gate = nullptr;
    log_path = log_dir.Join("zolvane.log");
  }
  // The order matters: a worker held at the gate has to get through it before it can park, a
  // parked one needs continue_event before it can end, and only an ended thread should have its
  // handle and its gate closed.
  void TearDown() override {
    // Whatever the test left, the stand-in is let go and gathered.
    if (gate) PlatSetEvent(gate);
    if (PlatWaitThread(worker_thread, 0) != kPlatWaitSignalled) PlatSetEvent(continue_event);
    PlatWaitThread(worker_thread, kBound);
    PlatCloseThread(worker_thread);
    worker_thread = nullptr;
    PlatCloseEvent(gate);
    gate = nullptr;
    // Takes FixedClock out again, so that later tests do not run with a frozen time.
    PlatSetClock(nullptr);
    // TearDown runs before the fixture's members are destroyed, so a log left open is closed while
    // log_dir still exists.
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
  }
  // A worker already parked in AskAndWait, as after it posted a question or met a pause request.
  void StartParkedWorker() {
    worker_thread = PlatStartThread(StandInWorker);
    ASSERT_NE(nullptr, worker_thread);
    // This wait must leave paused_event set, because the handler called next waits for the same
    // event. It is the handler that clears it. A failed ASSERT here only leaves this helper, not
    // the test that called it.
    ASSERT_EQ(kPlatWaitSignalled, PlatWaitEvent(paused_event, kBound));
  }
  // The worker's answer once the window has signalled continue_event.
  int WorkerAnswer() {
    // Waiting for the thread to end makes the stored answer final before it is read. It is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    return worker_answer.load();
  }
  TempDir log_dir;
};
}  // namespace

// Runs the whole exchange: OnStopCommand requests a stop, the worker sees it and parks, the box is
// answered, and the worker wakes with the result. Yes gives kStopStop; No gives kStopRun and one
// more status line.
TEST_F(ControlTest, StopAsksAndResumesOrStops) {
  struct Case {
    int answer;
    int expected_state;
    std::vector<std::string> calls;
  } cases[] = {
      {kAnswerYes, kStopStop, {StatusCall("Pausing processing..."), kStopQuestion}},
      {kAnswerNo, kStopRun, {StatusCall("Pausing processing..."), kStopQuestion, StatusCall("Resuming...")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ResetScriptedHost();
    // The Yes case leaves kStopStop behind. Without this reset the next worker would not wait for
    // its request but park at once.
    ResetJobSignals();
    worker_answer.store(-1);
    int answer = c.answer;
    scripted_host.on_box = [answer](const std::string&, const std::string&, unsigned) { return answer; };
    // The worker parks only once it sees the request.
    park = false;
    worker_thread = PlatStartThread([] {
      // The spin limit ends the loop even if the handler never changes stop_state; the worker then
      // parks anyway, so the test fails instead of hanging.
      for (long spins = 0; stop_state.load() == kStopRun && spins < 100000000; ++spins) std::this_thread::yield();
      worker_answer.store(AskAndWait());
      return 0;
    });
    ASSERT_NE(nullptr, worker_thread);
    OnStopCommand();
    EXPECT_EQ(c.expected_state, WorkerAnswer());
    EXPECT_EQ(c.expected_state, stop_state.load());
    EXPECT_EQ(c.calls, HostSequence());
    EXPECT_EQ("The processing is paused. Would you like to stop the processing? ", HostCallsOf("box").at(0).text);
    // A zero wait only looks at the event. Were it still set, the next question would take this
    // old pause for a new one.
    EXPECT_EQ(kPlatWaitTimeout, PlatWaitEvent(paused_event, 0)) << "the pause signal was taken";
    PlatCloseThread(worker_thread);
    worker_thread = nullptr;
  }
}

TEST_F(ControlTest, StopDoesNothingAfterTheScanOrWithoutAWorker) {
  // The worker is parked and could be asked, so the scan-done state is the only thing that can
  // keep the handler quiet.
  stop_state.store(kStopScanDone);
  StartParkedWorker();
  OnStopCommand();
  EXPECT_EQ(kStopScanDone, stop_state.load());
  // The handler gave no answer, so the test has to release the worker itself.
  PlatSetEvent(continue_event);
  WorkerAnswer();

  // Back in the running state, the ended thread is the only reason left for doing nothing. The
  // host was not reset in between, so the empty sequence below covers both calls.
  stop_state.store(kStopRun);
  OnStopCommand();  // the worker has ended
  EXPECT_EQ(kStopRun, stop_state.load());
  EXPECT_EQ(std::vector<std::string>{}, HostSequence());
}

TEST_F(ControlTest, PauseThatTimesOutIsAskedAtTheNextStop) {
  gate = PlatCreateEvent();
  worker_thread = PlatStartThread(StandInWorker);  // busy "converting" until the gate opens
  ASSERT_NE(nullptr, worker_thread);
  // With the worker held at the gate and no time to wait, the pause is certain to time out.
  job_waits.pause_ms = 0;
  OnStopCommand();
  EXPECT_EQ((std::vector<std::string>{StatusCall("Pausing processing..."),
                                      BoxCall("Failed to pause the worker thread", kBoxOk | kBoxIconError)}),
            HostSequence());
  EXPECT_EQ(
      "Failed to pause the processing engine. Please try again or if you keep getting this error please contact the "
      "author because this is a quite weird error. In any case, try clicking on Stop again.",
      HostCallsOf("box").at(0).text);
  // The request outlives the failed pause, so the worker will still meet it at its next
  // checkpoint.
  EXPECT_EQ(kStopStop, stop_state.load());

  // The file is done; the worker parks at its checkpoint, and the next Stop asks at once.
  PlatSetEvent(gate);
  ASSERT_EQ(kPlatWaitSignalled, PlatWaitEvent(paused_event, kBound));
  ResetScriptedHost();
  job_waits.pause_ms = kBound;
  OnStopCommand();
  EXPECT_EQ((std::vector<std::string>{StatusCall("Pausing processing..."), kStopQuestion}), HostSequence());
  EXPECT_EQ(kStopStop, WorkerAnswer());
}

TEST_F(ControlTest, FileErrorIsAnsweredByTheErrorHandlingMode) {
  struct Case {
    int mode;
    int box_answer;  // 0: no box expected
    int expected_state;
    const char* last_status;
  } cases[] = {
      {kErrorsAsk, kAnswerYes, kStopRun, "Skipping the file..."},
      {kErrorsAsk, kAnswerNo, kStopStop, "Aborting..."},
      {kErrorsSkip, 0, kStopRun, "Skipping the file..."},
      {kErrorsStop, 0, kStopStop, "Aborting..."},
  };
  // The log is opened once for all four cases, so the count after the loop also shows that the two
  // modes without a box write their error.
  settings_store.logging = 1;
  ASSERT_EQ(0, LogStart());
  const std::string path = log_dir.Join("page.htm");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.box_answer));
    ResetScriptedHost();
    // The second case ends in kStopStop, a state in which OnFileError does nothing, so the third
    // would fail without this reset.
    ResetJobSignals();
    settings_store.corrupt_files_action = c.mode;
    int answer = c.box_answer;
    scripted_host.on_box = [answer](const std::string&, const std::string&, unsigned) { return answer; };
    StartParkedWorker();
    OnFileError(path.c_str(), 13);
    EXPECT_EQ(c.expected_state, WorkerAnswer());
    std::vector<std::string> expected = {StatusCall("An error happened...")};
    if (c.box_answer) expected.push_back(BoxCall("An error encountered, skip and continue?", kBoxYesNo | kBoxIconQuestion));
    expected.push_back(StatusCall(c.last_status));
    EXPECT_EQ(expected, HostSequence());
    if (c.box_answer) {
      EXPECT_EQ("An error during processing this file has happened:\n\n" + path +
                    "\nError: Access denied (file is already in use or write-protected)\n\nSkip this file and "
                    "continue processing?",
                HostCallsOf("box").at(0).text);
    }
    // TearDown knows only the current worker_thread, so each case closes its own before the next
    // one replaces it.
    PlatCloseThread(worker_thread);
    worker_thread = nullptr;
  }
  LogStop(0, 0, 0, 0);
  std::vector<std::string> errors = LoggedErrors(log_dir.Read("zolvane.log"));
  ASSERT_EQ(4u, errors.size()) << "every mode logs the error";
  EXPECT_EQ("Error: " + path + ": Access denied (file is already in use or write-protected)", errors[0]);
}

TEST_F(ControlTest, FileErrorDuringAStopOrAfterTheWorkerIsLeftAlone) {
  // While a stop is pending, the worker's pause belongs to the Stop question. If OnFileError took
  // the signal, OnStopCommand would wait for a pause that had already happened.
  stop_state.store(kStopStop);
  StartParkedWorker();
  OnFileError("page.htm", 2);
  EXPECT_EQ(std::vector<std::string>{}, HostSequence());
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitEvent(paused_event, 0)) << "the signal stays for the Stop question";
  PlatSetEvent(continue_event);
  WorkerAnswer();
  stop_state.store(kStopRun);
  OnFileError("page.htm", 2);
  EXPECT_EQ(std::vector<std::string>{}, HostSequence());
}

// Unlike OnFileError, this handler answers even with a stop pending and overwrites the state:
// starting from kStopStop, Ignore ends in kStopRun and Retry in kStopRetry.
TEST_F(ControlTest, FailedOperationIsAnsweredByTheErrorHandlingMode) {
  struct Case {
    int mode;
    int box_answer;
    int expected_state;
    const char* last_status;
  } cases[] = {
      {kErrorsAsk, kAnswerAbort, kStopStop, "Aborting..."},
      {kErrorsAsk, kAnswerRetry, kStopRetry, "Retrying..."},
      {kErrorsAsk, kAnswerIgnore, kStopRun, "Skipping the file..."},
      {kErrorsSkip, 0, kStopRun, "Skipping the file..."},
      {kErrorsStop, 0, kStopStop, "Aborting..."},
  };
  // The first %s receives the path and the second the error's text, so a format needs both, in
  // that order.
  const char* format = "Cannot update the original file:\n\n%s\nError: %s\n\nAbort processing?";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.box_answer));
    ResetScriptedHost();
    ResetJobSignals();
    // A stop requested meanwhile does not keep this question from being answered.
    stop_state.store(kStopStop);
    settings_store.corrupt_files_action = c.mode;
    // The error code reaches the handler through this global, not as an argument, so it has to be
    // set before the call.
    operation_error = 50;  // a directory creation refused: shown as a number
    int answer = c.box_answer;
    scripted_host.on_box = [answer](const std::string&, const std::string&, unsigned) { return answer; };
    StartParkedWorker();
    OnOperationFailed("C:\\web\\page.htm", format);
    EXPECT_EQ(c.expected_state, WorkerAnswer());
    std::vector<std::string> expected = {StatusCall("An error happened...")};
    if (c.box_answer)
      expected.push_back(BoxCall("An error happened", kBoxAbortRetryIgnore | kBoxIconQuestion | kBoxDefaultButton2));
    // The second button of an Abort, Retry, Ignore box is Retry, so that is the default expected
    // above.
    expected.push_back(StatusCall(c.last_status));
    EXPECT_EQ(expected, HostSequence());
    if (c.box_answer) {
      EXPECT_EQ("Cannot update the original file:\n\nC:\\web\\page.htm\nError: #50\n\nAbort processing?",
                HostCallsOf("box").at(0).text);
    }
    PlatCloseThread(worker_thread);
    worker_thread = nullptr;
  }
}

TEST_F(ControlTest, QuestionWithoutTheWorkersSignalIsNotAnswered) {
  job_waits.question_ms = 0;
  gate = PlatCreateEvent();
  worker_thread = PlatStartThread(StandInWorker);
  ASSERT_NE(nullptr, worker_thread);
  // One worker, held at the gate throughout, serves both handlers, as neither may release it or
  // change its state.
  for (int which = 0; which < 2; ++which) {
    ResetScriptedHost();
    if (which == 0) OnFileError("page.htm", 2);
    else OnOperationFailed("page.htm", "%s %s");
    EXPECT_EQ((std::vector<std::string>{StatusCall("An error happened..."),
                                        BoxCall("A really weird weird error", kBoxOk | kBoxIconError)}),
              HostSequence());
    auto boxes = HostCallsOf("box");
    EXPECT_EQ(0u, boxes[0].text.find("This is a very weird problem which should NOT happen."));
    EXPECT_NE(std::string::npos, boxes[0].text.find("didn't signal a \"paused processing\" event."));
    EXPECT_EQ(kStopRun, stop_state.load());
    // A continue_event set now would stay behind and could let the worker straight through its
    // next question.
    EXPECT_EQ(kPlatWaitTimeout, PlatWaitEvent(continue_event, 0)) << "no answer was given";
  }
}

TEST_F(ControlTest, EndOfRunStatusFollowsTheWorkersResult) {
  fixed_now = LocalTime(15, 4);
  PlatSetClock(FixedClock);
  // Start and end are the same moment, so no time has passed and the long-work beep stays out of
  // the expected calls.
  job_start_time = fixed_now;
  struct Case {
    int exit_code;
    bool ends;  // false: the worker is still running when the wait ends
    std::vector<std::string> calls;
  } cases[] = {
      {kWorkerFinished, true, {StatusCall("Finished processing (03:04 PM)..."), "reset", "idle: 1"}},
      {kWorkerFailed, true, {StatusCall("Stopped processing (03:04 PM)..."), "reset", "idle: 1"}},
      {kWorkerStopped, true, {StatusCall("Stopped processing (03:04 PM)..."), "reset", "idle: 1"}},
      {kWorkerFileErrors, true, {StatusCall("Stopped processing (03:04 PM)..."), "reset", "idle: 1"}},
      {kWorkerNoFiles, true,
       {BoxCall("No files found", kBoxOk | kBoxIconInformation), StatusCall(""), "reset", "idle: 1"}},
      {kWorkerStoppedAutomatically, true,
       {StatusCall("Automatically aborted processing (03:04 PM)..."), "reset", "idle: 1"}},
      {6, true, {"reset", "idle: 1"}},
      // A worker that does not end in time counts as stopped.
      {kWorkerFinished, false, {StatusCall("Stopped processing (03:04 PM)..."), "reset", "idle: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.exit_code) + (c.ends ? "" : " still running"));
    ResetScriptedHost();
    job_running = 1;
    park = false;
    exit_value.store(c.exit_code);
    // The gate and a zero finish_ms together make the worker outlast the wait. Its exit_value is
    // then kWorkerFinished, yet the status must say stopped.
    gate = c.ends ? nullptr : PlatCreateEvent();
    job_waits.finish_ms = c.ends ? kBound : 0;
    worker_thread = PlatStartThread(StandInWorker);
    ASSERT_NE(nullptr, worker_thread);
    // The reason passed is the same in every case, so the differing status lines can come only
    // from the thread's result. A result of 6 has no status line, but the window is still reset
    // and set idle.
    OnJobFinished(kFinishAllProcessed, RunResults{});
    EXPECT_EQ(c.calls, HostSequence());
    EXPECT_EQ(0, job_running);
    // The worker may still be waiting on the gate, so it is opened and the thread joined before
    // the event is closed. Clearing the pointer keeps TearDown from touching a closed event.
    if (gate) PlatSetEvent(gate);
    PlatWaitThread(worker_thread, kBound);
    PlatCloseThread(worker_thread);
    worker_thread = nullptr;
    PlatCloseEvent(gate);
    gate = nullptr;
  }
}

TEST_F(ControlTest, LongWorkBeepsAfterMoreThanThirtySeconds) {
  struct Case {
    int setting;
    int seconds;
    size_t beeps;
  } cases[] = {{1, 30, 0}, {1, 31, 1}, {0, 31, 0}, {1, 3600, 1}};
  job_start_time = LocalTime(15, 4);
  PlatSetClock(FixedClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.seconds));
    ResetScriptedHost();
    settings_store.long_work_beep = c.setting;
    // The limit is strict: 30 seconds gives no beep and 31 gives one. An hour also gives just one,
    // and with the setting off 31 seconds stays silent.
    fixed_now = job_start_time + c.seconds;
    OnJobFinished(kFinishAllProcessed, RunResults{});  // no worker: it counts as ended
    EXPECT_EQ(c.beeps, HostSequence({"beep"}).size());
  }
}

TEST_F(ControlTest, SummaryGoesOnlyIntoALogThisRunOpened) {
  settings_store.logging = 1;
  RunResults results;
  results.counts = JobStatistics{3, 3, 2048, 7};
  // Logging is switched on but LogStart has not been called, which shows that the setting alone
  // does not make the summary create a file.
  OnJobFinished(kFinishStoppedByUser, results);
  EXPECT_FALSE(log_dir.Exists("zolvane.log")) << "no log was opened: none is made";

  ASSERT_EQ(0, LogStart());
  OnJobFinished(kFinishStoppedByUser, results);
  // OnJobFinished closes the log after writing the summary, so the file can be read in full below.
  EXPECT_FALSE(LogIsOpen());
  std::string log = log_dir.Read("zolvane.log");
  EXPECT_NE(std::string::npos, log.find("] - Stopped by user")) << log;
  EXPECT_NE(std::string::npos, log.find("Total bytes processed: 2048")) << log;
  EXPECT_EQ(std::vector<std::string>{}, HostSequence({"box"}));
}

#ifndef _WIN32
TEST_F(ControlTest, SummaryOnAFullDiskHasItsBox) {
  settings_store.logging = 1;
  // On Linux this device opens normally but fails every write with a disk-full error, so the
  // summary fails without a disk having to be filled.
  log_path = "/dev/full";
  LogStart();  // opened, though its first line could not be written
  if (!LogIsOpen()) GTEST_SKIP() << "the log keeps no stream open after a failed first line";
  OnJobFinished(kFinishAllProcessed, RunResults{});
  EXPECT_EQ(std::vector<std::string>{BoxCall("Out of disk space", kBoxOk | kBoxIconError)}, HostSequence({"box"}));
  // The log must be closed even when its summary could not be written, or the next run would find
  // it still open.
  EXPECT_FALSE(LogIsOpen());
}
#endif
