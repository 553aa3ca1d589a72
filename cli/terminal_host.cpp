// terminal_host.cpp: job/host.h on a terminal: job messages into the loop's queue, the status on
// standard error, message boxes and questions as one-line messages, answered by a typed letter.
#include "cli/terminal_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "cli/answers.h"
#include "cli/error_words.h"
#include "cli/page_lines.h"
#include "cli/progress_line.h"
#include "cli/standard_output.h"
#include "cli/terminal_io.h"
#include "job/activity_log.h"
#include "job/host.h"
#include "job/job_messages.h"
#include "job/job_queue.h"
#include "job/job_run.h"
#include "job/window_state.h"
#include "platform/platform.h"

namespace {
// The terminal's side of the one run a zolvane-cli process makes: the job reaches it through the
// free functions of job/host.h, which carry no context, so there is one, here. The loop's thread
// sets it up before the run (TerminalHostInit and the Set functions); then the loop and the worker
// write what out_lock guards, and the loop alone the rest.
struct TerminalState {
  bool quiet = false;
  bool verbose = false;
  bool answerable = false;
  bool live = false;
  bool phase_lines = false;
  bool input_ended = false;

  // What the run did, counted as the job names its pages.
  RunTally tally;
  ResultsPlace results_place;
  BoxPlaces box_places;
  // The errno value of the link report the run could not write, told by the worker before its box.
  std::atomic<int> report_error{0};
  // The box lines already printed in this run: a failure the job reports again (the log's summary
  // on the same full disk) is said once.
  std::vector<std::string> box_lines_said;

  // Standard error is written by the loop and, for the worker's own closing boxes, by the worker.
  std::mutex out_lock;
  std::string status;
  std::string last_plain;
  size_t drawn_length = 0;
  bool dirty = false;
  long long drawn_elapsed = -1;
  std::chrono::steady_clock::time_point drawn_at;

  std::atomic<int> progress_max{0};
  std::atomic<int> progress_pos{0};

  int interrupts_handled = 0;
  // The Ctrl+C count when the run last went on: the presses since then decide the Stop question.
  int presses_at_resume = 0;
  bool in_stop_command = false;
  bool stop_question_asked = false;
};
TerminalState terminal;

int StopPresses() { return TermInterruptCount() - terminal.presses_at_resume; }

// A stop that is no longer asked about: the process is to end, or Ctrl+C came three times.
bool StopWithoutAsking() {
  return StopAnswerWayFor(StopPresses(), TerminalEndWanted()) == kStopWithoutAsking;
}

long long Elapsed() { return static_cast<long long>(PlatNow() - job_start_time); }

// With out_lock held.
void ClearLine() {
  if (!terminal.live || terminal.drawn_length == 0) return;
  fprintf(stderr, "\r%*s\r", static_cast<int>(terminal.drawn_length), "");
  terminal.drawn_length = 0;
}

void DrawLine() {
  if (!terminal.live) return;
  std::string line = FormatProgressLine(terminal.progress_pos.load(), terminal.progress_max.load(), Elapsed(), terminal.status, TermWidth());
  std::string padded = "\r" + line;
  if (line.size() < terminal.drawn_length) padded.append(terminal.drawn_length - line.size(), ' ');
  fputs(padded.c_str(), stderr);
  fflush(stderr);
  terminal.drawn_length = line.size();
  terminal.dirty = false;
  terminal.drawn_elapsed = Elapsed();
  terminal.drawn_at = std::chrono::steady_clock::now();
}

// A message of the job's boxes, one line in this program's form; nothing when the run's own lines
// say it already.
void PrintBoxLine(FILE* out, const char* text, const char* caption) {
  BoxPlaces places = terminal.box_places;
  places.report_error = terminal.report_error;
  const std::string line = BoxLine(text, caption, places);
  if (line.empty()) return;
  if (std::find(terminal.box_lines_said.begin(), terminal.box_lines_said.end(), line) != terminal.box_lines_said.end()) return;
  terminal.box_lines_said.push_back(line);
  if (out == stderr) ClearLine();
  fprintf(out, "%s\n", line.c_str());
  fflush(out);
}

// A question on one line: the failure it asks about has been named just before.
void PrintQuestion(FILE* out, const char* text) {
  if (out == stderr) ClearLine();
  fprintf(out, "%s\n", QuestionLine(text).c_str());
  fflush(out);
}

void PrintAnswer(FILE* out, unsigned type, int answer, const char* why) {
  fprintf(out, "%s%s%s\n", AnswerPrompt(type), AnswerName(answer), why);
  fflush(out);
}

// The answer to a question box, typed on out's terminal or given for whoever cannot type; why
// receives the note shown after a given answer.
int Ask(unsigned type, FILE* out, const char** why) {
  *why = "";
  for (;;) {
    if (StopWithoutAsking()) {
      *why = OutputFailure() != 0     ? " (standard output failed)"
             : TermEndRequested() ? " (the program was asked to end)"
                                  : " (Ctrl+C three times)";
      return InterruptAnswer(type, terminal.in_stop_command);
    }
    if (terminal.in_stop_command && StopAnswerWayFor(StopPresses(), false) == kStopYesByCtrlC) {
      *why = " (Ctrl+C)";
      return kAnswerYes;
    }
    if (!terminal.answerable || terminal.input_ended || !out) {
      *why = " (nobody can answer)";
      return UnattendedAnswer(type);
    }
    fputs(AnswerPrompt(type), out);
    fflush(out);
    std::string line;
    TermReadResult read = TermReadLine(&line, terminal.interrupts_handled);
    if (read == kTermInterrupted) {
      fputc('\n', out);
      if (TerminalEndWanted()) continue;
      terminal.interrupts_handled = TermInterruptCount();
      *why = " (Ctrl+C)";
      return InterruptAnswer(type, terminal.in_stop_command);
    }
    if (read == kTermEnd) {
      terminal.input_ended = true;
      fputc('\n', out);
      continue;
    }
    int answer = AnswerFromLine(line.c_str(), type);
    if (answer) return answer;
  }
}

// A question: asked on the terminal, and recorded on standard error too when that is not the
// terminal (a log of the run then shows every question and its answer).
int AskQuestion(const char* text, unsigned type) {
  FILE* out = terminal.answerable && !StopWithoutAsking() ? TermQuestionStream() : stderr;
  if (!out) out = stderr;
  PrintQuestion(out, text);
  const char* why = "";
  int answer = Ask(type, out, &why);
  if (*why || out != stderr) {
    if (out != stderr) PrintQuestion(stderr, text);
    PrintAnswer(stderr, type, answer, why);
    if (out != stderr && *why) PrintAnswer(out, type, answer, why);
  }
  return answer;
}
}  // namespace

void TerminalHostInit(bool quiet_output, bool verbose_output, bool can_answer, bool live_line, bool phases) {
  terminal.quiet = quiet_output;
  terminal.verbose = verbose_output;
  terminal.answerable = can_answer;
  terminal.live = live_line;
  terminal.phase_lines = phases;
}

bool TerminalEndWanted() { return TermEndRequested() || OutputFailure() != 0; }

void TerminalRedraw(bool force) {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  if (!terminal.live) return;
  bool due = std::chrono::steady_clock::now() - terminal.drawn_at >= std::chrono::milliseconds(100);
  if (force || (terminal.dirty && due) || Elapsed() != terminal.drawn_elapsed) DrawLine();
}

void TerminalFinishLine() {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  if (!terminal.live) return;
  DrawLine();
  fputc('\n', stderr);
  fflush(stderr);
  terminal.drawn_length = 0;
}

void TerminalPrintError(const char* text) {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  ClearLine();
  fprintf(stderr, "%s\n", text);
  fflush(stderr);
  if (terminal.live) DrawLine();
}

int TerminalInterruptsHandled() { return terminal.interrupts_handled; }
void TerminalSetInterruptsHandled(int count) { terminal.interrupts_handled = count; }

void TerminalRunGoesOn() { terminal.presses_at_resume = TermInterruptCount(); }

void TerminalSetResultsPlace(const ResultsPlace& place) {
  terminal.results_place = place;
  terminal.tally = RunTally();
}

void TerminalSetBoxPlaces(const BoxPlaces& places) {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  terminal.box_places = places;
  terminal.box_lines_said.clear();
}

RunTally TerminalTally() {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  return terminal.tally;
}

void TerminalNameFailure(const char* path, const std::string& reason) {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  ClearLine();
  fprintf(stderr, "%s\n", PageFailedLine(path, reason).c_str());
  fflush(stderr);
  if (terminal.live) DrawLine();
}

void TerminalBeginStopCommand() {
  terminal.in_stop_command = true;
  terminal.stop_question_asked = false;
}

bool TerminalEndStopCommand() {
  terminal.in_stop_command = false;
  return terminal.stop_question_asked;
}

JobQueue& TerminalQueue() {
  static JobQueue queue;
  return queue;
}

// --- job/host.h ---------------------------------------------------------------------------------

void HostPostJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
  // The worker posts only its running counts as status texts ("file 3 of 40"). Without the live
  // line each would be a line of its own, one for every page that went well: they are left out,
  // and the phases, sent by the worker, still show.
  if (message == WM_JOB_STATUS && !terminal.live) return;
  TerminalQueue().Post(JobMessage{message, wparam, lparam});
}

// A send from the loop itself goes straight to the loop's handler, as the queue was opened with.
void HostSendJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
  TerminalQueue().Send(JobMessage{message, wparam, lparam});
}

void HostSetProgressRange(int maximum) { terminal.progress_max.store(maximum); }
void HostStepProgress() { terminal.progress_pos.fetch_add(1); }
// The emptied bar of the window: on the terminal the final line then shows no stale count.
void HostResetProgress() {
  terminal.progress_pos.store(0);
  terminal.progress_max.store(0);
}

void HostSetStatusLine(const char* text) {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  terminal.status = text ? text : "";
  if (terminal.quiet) return;
  if (terminal.live) {
    terminal.dirty = true;
    // Texts of the handlers (pausing, errors, the end) are shown at once; the worker's per-file
    // texts at most ten times a second.
    if (std::chrono::steady_clock::now() - terminal.drawn_at >= std::chrono::milliseconds(100)) DrawLine();
    return;
  }
  // Plain lines show the run's phases; the handlers' texts (skipping, pausing, the end) are the
  // window's status bar, and the messages and the summary tell the same.
  if (terminal.phase_lines && !terminal.status.empty() && terminal.status != terminal.last_plain && IsPhaseStatus(terminal.status)) {
    fprintf(stderr, "%s\n", terminal.status.c_str());
    fflush(stderr);
    terminal.last_plain = terminal.status;
  }
}

int HostMessageBox(const char* text, const char* caption, unsigned type) {
  bool question = IsQuestion(type);
  // Quiet shows errors and questions; notices such as "No URLs converted" are left out.
  if (terminal.quiet && !question && !(type & kBoxIconError)) return kAnswerOk;
  std::unique_lock<std::mutex> hold(terminal.out_lock);
  if (!question) {
    PrintBoxLine(stderr, text, caption);
    if (terminal.live) DrawLine();
    return kAnswerOk;
  }
  if (terminal.in_stop_command) terminal.stop_question_asked = true;
  int answer = AskQuestion(text, type);
  if (terminal.live) DrawLine();
  return answer;
}

// The bell after a long run (the job asks for it only when the run's settings keep it on): on a
// terminal alone, where someone may have turned away; never into a file or pipe.
void HostBeep() {
  if (terminal.quiet || !TermStderrIsTerminal()) return;
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  fputc('\a', stderr);
  fflush(stderr);
}

void HostSetIdleState(int) {}

void HostNoteSkipped(const char* path, const char* reason) {
  if (terminal.quiet) return;
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  ClearLine();
  fprintf(stderr, "%s\n", PageSkippedLine(path, reason).c_str());
  fflush(stderr);
  if (terminal.live) DrawLine();
}

// Failures are named also with --quiet: they change the exit status.
void HostNoteFailed(const char* path, int error_number) {
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  ++terminal.tally.folders_failed;
  ClearLine();
  fprintf(stderr, "%s\n", PageFailedLine(path, ErrorInWords(error_number)).c_str());
  fflush(stderr);
  if (terminal.live) DrawLine();
}

void HostNoteReportError(int error_number) { terminal.report_error = error_number; }

void HostNotePageRestored(const char* path) {
  if (!terminal.verbose) return;
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  ClearLine();
  fprintf(stderr, "%s\n", PageRestoredLine(path).c_str());
  fflush(stderr);
  if (terminal.live) DrawLine();
}

void HostNotePageDone(const char* path, int64_t url_count, bool previous_kept) {
  const bool backup = BackupWritten(terminal.results_place, path, static_cast<long long>(url_count), previous_kept);
  std::lock_guard<std::mutex> hold(terminal.out_lock);
  ++(url_count > 0 ? terminal.tally.pages_converted : terminal.tally.pages_unchanged);
  if (backup) ++terminal.tally.backups;
  if (!terminal.verbose) return;
  ClearLine();
  fprintf(stderr, "%s\n", PageDoneLine(path, static_cast<long long>(url_count)).c_str());
  fflush(stderr);
  if (terminal.live) DrawLine();
}
