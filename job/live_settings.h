// live_settings.h: the settings the job reads afresh while a run goes on.
// They belong to the settings store, which defines these functions; the window may change the
// redirection choice during a run, so each read sees the old or the new value, never a mix.
#ifndef ZOLVANE_JOB_LIVE_SETTINGS_H
#define ZOLVANE_JOB_LIVE_SETTINGS_H

#include <string>

int LiveMakeBaks();
int LiveResultsRedirection();
// Entry 0 of the redirection history, copied under the store's guard; empty when the list is empty.
std::string LiveRedirectionDirectory();
int LiveLogging();
int LiveCorruptFilesAction();
int LiveLongWorkBeep();

#endif
