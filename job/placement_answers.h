// placement_answers.h: the job's side of the placement's questions: each goes to the window as a
// job message, and the worker waits for the answer.
#ifndef ZOLVANE_JOB_PLACEMENT_ANSWERS_H
#define ZOLVANE_JOB_PLACEMENT_ANSWERS_H

#include "engine/placement/placement_questions.h"

// The table the walk hands to ConvertFile. A file error is posted as WM_JOB_FILE_ERROR, a failed
// step as WM_JOB_OPERATION_FAILED with its error in operation_error; the answer the window leaves
// in stop_state becomes decision, which the walk acts on.
const PlacementQuestions& JobPlacementQuestions();

#endif
