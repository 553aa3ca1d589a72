// scripted_host.h: a front end for tests: records everything the job asks of its window and
// answers by script. Each test installs the handlers it needs and calls ResetScriptedHost first.
// As the front ends do, it hands the job the settings store's reader: tests that run the walk or
// the conversion without StartJob set the store and the job reads it.
#ifndef ZOLVANE_TESTS_SUPPORT_SCRIPTED_HOST_H
#define ZOLVANE_TESTS_SUPPORT_SCRIPTED_HOST_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct HostCall {
  std::string kind;     // "post", "send", "range", "step", "reset", "status", "box", "beep", "idle",
                        // "skipped" (text: path, caption: reason), "failed" (text: path, number: error),
                        // "page" (text: path, count: URLs converted)
  unsigned message = 0; // for post and send
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  std::string text;     // the status text, the box text, or the text wparam points to
  std::string caption;  // a box's caption
  unsigned type = 0;    // a box's type
  int number = 0;       // the range maximum, the idle flag, the error number
  int64_t count = 0;    // a page's URLs
};

struct ScriptedHost {
  std::mutex lock;
  std::vector<HostCall> calls;
  // Called for every posted or sent job message, after it is recorded (on the caller's thread).
  std::function<void(unsigned, uintptr_t, intptr_t)> on_message;
  // Then the job window's delivery of it (job_window.h), told whether it was sent.
  std::function<void(unsigned, uintptr_t, intptr_t, bool sent)> to_window;
  // Answers a message box; by default the first button (OK, Yes or Abort).
  std::function<int(const std::string& text, const std::string& caption, unsigned type)> on_box;
};

extern ScriptedHost scripted_host;

void ResetScriptedHost();
std::vector<HostCall> HostCallsOf(const std::string& kind);

// The calls in order, one line each, to compare with an expected sequence in one go: "status:
// TEXT", "box: CAPTION [TYPE]" (see BoxCall), "idle: N", "range: N", "reset", "step", "beep",
// "post: MESSAGE WPARAM" and "send: MESSAGE TEXT", "skipped: PATH: REASON", "failed: PATH: N",
// "page: PATH: N". With kinds, only calls of those kinds.
std::vector<std::string> HostSequence(const std::vector<std::string>& kinds = {});
std::string StatusCall(const std::string& text);
std::string BoxCall(const std::string& caption, unsigned type);

#endif
