// start_checks.h: the checks both front ends make before a job starts, with their shared texts.
#ifndef ZOLVANE_SETTINGS_START_CHECKS_H
#define ZOLVANE_SETTINGS_START_CHECKS_H

#include <string>
#include <vector>

#include "settings/input_checks.h"

extern const char kNoRedirectionDirCaption[];
extern const char kNoRedirectionDirText[];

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

// What the Start checks are given: the four inputs as typed and the redirection choice.
struct StartCheckInputs {
  JobInputs inputs;
  bool redirection = false;     // results redirection is on
  std::string redirection_dir;  // the redirection directory as given; empty when none is set
};

// Which step of the Start checks refused; each front end words it its own way.
enum StartCheckStep {
  kStartAccepted = 0,
  kStartInputsRefused,       // texts, full paths, existence, combination: refusal.input
  kStartSiteFolder,          // the web root is one folder too high: refusal.site_folder
  kStartFrontEndRefused,     // a check of the front end's own, which holds its refusal
  kStartNoRedirectionDir,    // redirection on without a directory
  kStartRedirectionRefused,  // the redirection directory: refusal.input
  kStartLengthsRefused,      // the directories' lengths: refusal.input
};

struct StartRefusal {
  StartCheckStep step = kStartAccepted;
  InputRefusal input;
  std::string site_folder;  // the folder to give as the web root, ending in the separator
};

// What the checks make of the inputs once they have all passed.
struct StartChecked {
  CheckedDirectories dirs;       // the closing separators added once the lengths have passed
  std::string redirection_full;  // the redirection directory's full path; empty without redirection
};

// A front end's part in the Start checks: the places in the one order where its own steps come.
// Each does nothing unless the front end says otherwise.
class StartCheckFront {
 public:
  virtual ~StartCheckFront() = default;
  // After the inputs and the site folder, before the redirection: checks of the front end's own.
  // False refuses the job; the front end keeps the words of its refusal.
  virtual bool OwnChecksPass(const CheckedDirectories& dirs);
  // The redirection directory was refused: a front end that makes a missing directory may plan
  // to, setting full to where it goes. Returns the refusal that stands (kInputsAccepted for none).
  virtual InputRefusal RedirectionRefused(const InputRefusal& refusal, const std::string& text,
                                          const std::string& web_root_full, std::string* full);
  // Every check but the directories' lengths has passed (the window puts the inputs on top of
  // their histories here, so that a directory too long is still on them).
  virtual void InputsPassed(const JobInputs& inputs, const CheckedDirectories& dirs);
};

// The Start checks in their one order: the inputs, the site folder, the front end's own checks,
// the redirection, the directories' lengths. checked holds what they made of the inputs as far as
// they got (a refusal's words may name the web root's full path). Nothing is shown and nothing
// changes but what the front end's own steps do.
StartRefusal RunStartChecks(const StartCheckInputs& given, StartCheckFront& front, StartChecked* checked);

// What Start knew when it launched the run, for changes made while the run goes on: the web
// root's full path and the current directory that relative names were resolved against (the walk
// moves the process's own). Empty before the first run.
void RememberRunPlaces(const std::string& web_root_dir, const std::string& current_dir);
const std::string& RunWebRootDirectory();
const std::string& RunCurrentDirectory();

#endif
