// start_checks.h: the checks both front ends make before a job starts, with their shared texts.
#ifndef ZOLVANE_SETTINGS_START_CHECKS_H
#define ZOLVANE_SETTINGS_START_CHECKS_H

#include "settings/settings_store.h"

extern const char kNoRedirectionDirCaption[];
extern const char kNoRedirectionDirText[];

// True when results redirection is on but no redirection directory is set; Start must then
// refuse the job rather than write anywhere.
bool RedirectionWithoutDirectory(const SettingsStore& store);

#endif
