// live_settings.h: the settings the job reads while a run goes on, each read afresh through the
// reader the front end handed in with the run request (see job/run_request.h).
#ifndef ZOLVANE_JOB_LIVE_SETTINGS_H
#define ZOLVANE_JOB_LIVE_SETTINGS_H

#include <string>

#include "job/run_request.h"

// The reader the Live functions go through. StartJob installs the request's; a program that runs
// the walk or the conversion without StartJob (the tests) installs its own. Without a reader
// every option reads as off and the redirection directory as empty.
void UseLiveSettings(LiveSettingsReader reader);
LiveSettings ReadLiveSettings();

int LiveMakeBaks();
int LiveResultsRedirection();
int LiveCopyOtherFiles();
// Entry 0 of the redirection history, copied under the store's guard; empty when the list is empty.
std::string LiveRedirectionDirectory();
int LiveLogging();
int LiveCorruptFilesAction();
int LiveLongWorkBeep();

#endif
