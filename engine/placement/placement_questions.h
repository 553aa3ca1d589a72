// placement_questions.h: the questions the placement puts to whoever runs it, as a table of
// functions handed in, so that the engine names nothing above it.
#ifndef ZOLVANE_ENGINE_PLACEMENT_QUESTIONS_H
#define ZOLVANE_ENGINE_PLACEMENT_QUESTIONS_H

// The answers the placement acts on.
enum PlacementAnswer {
  kPlacementRunOn = 0,  // skip the page, or ignore the failed step and go on
  kPlacementStop = 1,   // stop the run (Abort)
  kPlacementRetry = 3,  // try the failed step again
};

// Each path names the file by its full path (or its bare name where only that fits) and stays
// valid until the call returns.
struct PlacementQuestions {
  // A page that cannot be processed: kPlacementRunOn to go on with the next page, or kPlacementStop.
  int (*file_error)(const char* full_path, int error);
  // A failed step, described by format (with %s for the path and the error's words): any
  // PlacementAnswer.
  int (*step_failed)(const char* full_path, const char* format, int error);
  // A step tried again after its question went through: the run goes on as before the question.
  void (*retry_went_through)();
  // Neither of the page's texts could take its name again: the run must stop before another
  // page could disturb them.
  void (*stop_run)();
};

#endif
