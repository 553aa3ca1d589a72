// job_state.cpp: the single instance of the run's values and statistics.
#include "job/job_state.h"

JobSettings job_settings;
JobStatistics job_statistics;
