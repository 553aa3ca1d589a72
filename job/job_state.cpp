// job_state.cpp: the single instance of the run's values and statistics and of the walk's position.
#include "job/job_state.h"

JobSettings job_settings;
JobStatistics job_statistics;
char current_dir[kDirSize];
char relative_dir[kDirSize];
char tree_dir[kDirSize];
