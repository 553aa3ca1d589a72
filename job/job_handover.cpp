// job_handover.cpp: the worker's side of a question.
#include "job/job_handover.h"

int AskAndWait() {
  PlatSetEvent(paused_event);
  PlatWaitEvent(continue_event, kPlatInfinite);
  PlatResetEvent(continue_event);
  return stop_state.load();
}
