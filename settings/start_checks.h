// start_checks.h: the checks both front ends make before a job starts, with their shared texts.
#ifndef ZOLVANE_SETTINGS_START_CHECKS_H
#define ZOLVANE_SETTINGS_START_CHECKS_H

#include <string>

#include "settings/settings_store.h"

extern const char kNoRedirectionDirCaption[];
extern const char kNoRedirectionDirText[];

// True when results redirection is on but no redirection directory is set; Start must then
// refuse the job rather than write anywhere.
bool RedirectionWithoutDirectory(const SettingsStore& store);

// What Start knew when it launched the run, for changes made while the run goes on: the web
// root's full path and the current directory that relative names were resolved against (the walk
// moves the process's own). Empty before the first run.
void RememberRunPlaces(const std::string& web_root_dir, const std::string& current_dir);
const std::string& RunWebRootDirectory();
const std::string& RunCurrentDirectory();

#endif
