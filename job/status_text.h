// status_text.h: the hand-over of the worker's posted status texts to the window.
// The worker writes its buffer under a lock; the window copies a posted text under the same lock,
// so the text it reads never changes while it reads it.
#ifndef ZOLVANE_JOB_STATUS_TEXT_H
#define ZOLVANE_JOB_STATUS_TEXT_H

#include <cstddef>
#include <cstdint>

constexpr int kStatusTextSize = 55;

// Worker: formats into the status buffer and posts WM_JOB_STATUS with it.
void PostStatusText(const char* format, ...);
// Worker: sends WM_JOB_STATUS with a fixed text (returns once the window has shown it).
void SendStatusText(const char* text);
// Window: copies the text a WM_JOB_STATUS wparam points to into out.
void ReadStatusText(uintptr_t wparam, char* out, size_t out_size);
// True when wparam is the posted texts' shared buffer (a front end may then coalesce its posts:
// whichever post is handled shows the latest text).
bool IsPostedStatusText(uintptr_t wparam);

#endif
