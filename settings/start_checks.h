// start_checks.h: the checks both front ends make before a job starts, with their shared texts.
#ifndef ZOLVANE_SETTINGS_START_CHECKS_H
#define ZOLVANE_SETTINGS_START_CHECKS_H

#include <string>
#include <vector>

#include "settings/settings_store.h"

extern const char kNoRedirectionDirCaption[];
extern const char kNoRedirectionDirText[];

// True when results redirection is on but no redirection directory is set; Start must then
// refuse the job rather than write anywhere.
bool RedirectionWithoutDirectory(const SettingsStore& store);

// A web root one folder too high: it holds no page matching the filter itself, but a folder named
// as the Base URL's host (the way mirroring tools save a site; with a port, "host:port" or
// "host+port"), letter case ignored. Returns that folder's full path, ending in the separator, as
// the web root to give; empty when the web root is not such a folder. web_root_dir is a full path
// with or without its closing separator. The process's current directory is the same afterwards.
std::string SiteFolderBelowWebRoot(const std::string& base_url, const std::string& filter,
                                   const std::string& web_root_dir);
// The refusal's words: the box's caption and text of the window (the command line words its own).
extern const char kSiteFolderCaption[];
std::string SiteFolderText(const std::string& web_root_dir, const std::string& site_folder);

// What Start knew when it launched the run, for changes made while the run goes on: the web
// root's full path and the current directory that relative names were resolved against (the walk
// moves the process's own). Empty before the first run.
void RememberRunPlaces(const std::string& web_root_dir, const std::string& current_dir);
const std::string& RunWebRootDirectory();
const std::string& RunCurrentDirectory();

#endif
