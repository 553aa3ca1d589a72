// status_text.cpp: the worker's status texts on their way to the status line.
#include "job/status_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "job/host.h"
#include "job/job_state.h"

namespace {
// The posted texts share one buffer: the worker may write the next text while the window is still
// to copy the last one, so both sides hold the lock while they touch it.
std::mutex status_lock;
char status_text[kStatusTextSize];

void CopyText(const char* text, char* out, size_t out_size) {
  if (out_size == 0) return;
  size_t length = strlen(text);
  if (length >= out_size) length = out_size - 1;
  memcpy(out, text, length);
  out[length] = '\0';
}
}  // namespace

void PostStatusText(const char* format, ...) {
  {
    std::lock_guard<std::mutex> hold(status_lock);
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(status_text, sizeof status_text, format, arguments);
    va_end(arguments);
  }
  HostPostJobMessage(WM_JOB_STATUS, reinterpret_cast<uintptr_t>(status_text), 0);
}

void SendStatusText(const char* text) {
  HostSendJobMessage(WM_JOB_STATUS, reinterpret_cast<uintptr_t>(text), 0);
}

void ReadStatusText(uintptr_t wparam, char* out, size_t out_size) {
  const char* text = reinterpret_cast<const char*>(wparam);
  if (!text) {
    CopyText("", out, out_size);
    return;
  }
  if (text == status_text) {
    std::lock_guard<std::mutex> hold(status_lock);
    CopyText(status_text, out, out_size);
    return;
  }
  // A sent text belongs to the worker, which waits until the window has handled it.
  CopyText(text, out, out_size);
}

bool IsPostedStatusText(uintptr_t wparam) { return reinterpret_cast<const char*>(wparam) == status_text; }
