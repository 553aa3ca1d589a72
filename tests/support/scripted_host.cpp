// scripted_host.cpp: the test front end of job/host.h.
#include "tests/support/scripted_host.h"

#include <cstdio>

#include "job/host.h"
#include "job/job_state.h"
#include "job/live_settings.h"
#include "platform/faults.h"
#include "settings/settings_store.h"

// Stands in for the user interface behind the job's host functions: every call is recorded as a
// HostCall in one shared list, and optional hooks let a test react to messages or answer boxes.
// Calls may come from several threads, so the list and the hooks are accessed under
// scripted_host.lock. Tests read the list back by kind with HostCallsOf or as text lines with
// HostSequence. ResetScriptedHost clears calls and hooks between runs.
ScriptedHost scripted_host;

namespace {
// The variable exists only to run UseLiveSettings during static initialisation, before any test
// starts; the comma operator supplies the true.
[[maybe_unused]] const bool store_read_live = (UseLiveSettings(StoreLiveSettings), true);
}  // namespace

void ResetScriptedHost() {
  std::lock_guard<std::mutex> hold(scripted_host.lock);
  scripted_host.calls.clear();
  scripted_host.on_message = nullptr;
  scripted_host.to_window = nullptr;
  scripted_host.on_box = nullptr;
}

// Returns copies, so the result stays valid while other threads go on recording.
std::vector<HostCall> HostCallsOf(const std::string& kind) {
  std::lock_guard<std::mutex> hold(scripted_host.lock);
  std::vector<HostCall> found;
  for (const auto& call : scripted_host.calls)
    if (call.kind == kind) found.push_back(call);
  return found;
}

std::string StatusCall(const std::string& text) { return "status: " + text; }

// Gives the same text as SequenceLine, so a test can build its expected lines with it: caption
// "Stop" and type 0x24 become "box: Stop [0x24]".
std::string BoxCall(const std::string& caption, unsigned type) {
  char hex[16];
  snprintf(hex, sizeof hex, "0x%X", type);
  return "box: " + caption + " [" + hex + "]";
}

namespace {
// Kinds without a rule of their own, such as "step", "reset" and "beep", come out as the bare
// kind. Called with the lock held, so it must not take the lock itself.
std::string SequenceLine(const HostCall& call) {
  if (call.kind == "status") return StatusCall(call.text);
  if (call.kind == "box") return BoxCall(call.caption, call.type);
  if (call.kind == "idle" || call.kind == "range") return call.kind + ": " + std::to_string(call.number);
  if (call.kind == "post") return "post: " + std::to_string(call.message) + " " + std::to_string(call.wparam);
  if (call.kind == "send") return "send: " + std::to_string(call.message) + " " + call.text;
  if (call.kind == "skipped") return "skipped: " + call.text + ": " + call.caption;
  if (call.kind == "failed") return "failed: " + call.text + ": " + std::to_string(call.number);
  if (call.kind == "page") return "page: " + call.text + ": " + std::to_string(call.count);
  return call.kind;
}
}  // namespace

std::vector<std::string> HostSequence(const std::vector<std::string>& kinds) {
  std::lock_guard<std::mutex> hold(scripted_host.lock);
  std::vector<std::string> lines;
  for (const auto& call : scripted_host.calls) {
    // An empty list of kinds selects every call.
    bool wanted = kinds.empty();
    for (const auto& kind : kinds) wanted = wanted || kind == call.kind;
    if (wanted) lines.push_back(SequenceLine(call));
  }
  return lines;
}

namespace {
void Record(HostCall call) {
  std::lock_guard<std::mutex> hold(scripted_host.lock);
  scripted_host.calls.push_back(std::move(call));
}

void RecordKind(const char* kind) {
  HostCall call;
  call.kind = kind;
  Record(call);
}

// Texts travel in wparam for every job message but WM_JOB_FINISHED.
void RecordMessage(const char* kind, unsigned message, uintptr_t wparam, intptr_t lparam, bool sent) {
  HostCall call;
  call.kind = kind;
  call.message = message;
  call.wparam = wparam;
  call.lparam = lparam;
  // The text is copied now, so the record does not depend on how long the sender keeps its buffer.
  if (message != WM_JOB_FINISHED && wparam) call.text = reinterpret_cast<const char*>(wparam);
  if (message == WM_JOB_OPERATION_FAILED && lparam) call.caption = reinterpret_cast<const char*>(lparam);
  // Recorded before the hooks run, so calls made while the message is handled come after it in the
  // sequence.
  Record(call);
  std::function<void(unsigned, uintptr_t, intptr_t)> handler;
  std::function<void(unsigned, uintptr_t, intptr_t, bool)> to_window;
  {
    // The hooks are copied under the lock but called without it. Handling a message records
    // further calls, and a sent message can wait for the test thread to do so; with the lock still
    // held, neither could go on.
    std::lock_guard<std::mutex> hold(scripted_host.lock);
    handler = scripted_host.on_message;
    to_window = scripted_host.to_window;
  }
  if (handler) handler(message, wparam, lparam);
  if (to_window) to_window(message, wparam, lparam, sent);
}
}  // namespace

void HostPostJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  RecordMessage("post", message, wparam, lparam, false);
}

void HostSendJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  RecordMessage("send", message, wparam, lparam, true);
}

void HostSetProgressRange(int maximum) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "range";
  call.number = maximum;
  Record(call);
}

void HostStepProgress() {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  RecordKind("step");
}

void HostResetProgress() {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  RecordKind("reset");
}

void HostSetStatusLine(const char* text) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "status";
  call.text = text;
  Record(call);
}

int HostMessageBox(const char* text, const char* caption, unsigned type) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "box";
  call.text = text;
  call.caption = caption;
  call.type = type;
  Record(call);
  std::function<int(const std::string&, const std::string&, unsigned)> answer;
  {
    std::lock_guard<std::mutex> hold(scripted_host.lock);
    answer = scripted_host.on_box;
  }
  if (answer) return answer(text, caption, type);
  if ((type & 0xF) == kBoxYesNo) return kAnswerYes;
  if ((type & 0xF) == kBoxAbortRetryIgnore) return kAnswerAbort;
  return kAnswerOk;
}

void HostBeep() {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  RecordKind("beep");
}

void HostSetIdleState(int idle) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "idle";
  call.number = idle;
  Record(call);
}

void HostNoteSkipped(const char* path, const char* reason) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "skipped";
  call.text = path;
  call.caption = reason;
  Record(call);
}

void HostNoteFailed(const char* path, int error_number) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "failed";
  call.text = path;
  call.number = error_number;
  Record(call);
}

// The scripted window shows the report's failure in the job's own box, as the window does.
void HostNoteReportError(int) {}

void HostNotePageRestored(const char* path) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "restored";
  call.text = path;
  Record(call);
}

void HostNotePageDone(const char* path, int64_t url_count, bool) {
  const PlatAllocFaultHold held;  // the window's side asks nothing of the run's memory
  HostCall call;
  call.kind = "page";
  call.text = path;
  call.count = url_count;
  Record(call);
}
