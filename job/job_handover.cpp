// job_handover.cpp: the single instance of the hand-over state, and the worker's side of a question.
#include "job/job_handover.h"

std::atomic<int> stop_state{0};
int decision;
int operation_error;
PlatEvent* paused_event;
PlatEvent* continue_event;

int AskAndWait() {
  PlatSetEvent(paused_event);
  PlatWaitEvent(continue_event, kPlatInfinite);
  PlatResetEvent(continue_event);
  return stop_state.load();
}
