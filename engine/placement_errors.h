// placement_errors.h: the program's own error numbers for pages it refuses to place. They travel
// like errno values with a file error, far above any errno, and ErrorText gives each its words.
#ifndef ZOLVANE_ENGINE_PLACEMENT_ERRORS_H
#define ZOLVANE_ENGINE_PLACEMENT_ERRORS_H

constexpr int kFirstProgramError = 1000;

// A directory of the redirection tree that cannot be made travels with its file error as ten times
// the Win32 code of the failure, which users see as "#50" for a refused access.
constexpr int kDirectoryErrorFactor = 10;

enum PlacementError {
  // The page's size, time or identity differs from when it was opened.
  kErrorPageChanged = 1000,
  // A holding file of an interrupted run lies beside the page.
  kErrorLeftoverHolding = 1001,
  // A temporary file of an interrupted run (or something else of that name) is in the way.
  kErrorLeftoverTemporary = 1002,
  // Backups are on, the backup cannot be made and no user chose to go on without it.
  kErrorNoBackup = 1003,
  // The page's name with ".bak" passes the file system's limit for one name.
  kErrorNameTooLong = 1004,
  // The tree copy would land inside the web root.
  kErrorTreeInWebRoot = 1007,
  // A single tag, style sheet or comment with a directive of a big page is longer than the
  // extended pass reads at once.
  kErrorMarkupTooLong = 1009,
};

// A working file ~tempfil.N.$$$ of a converting thread, left by an interrupted run, is in the way:
// it travels as kErrorLeftoverOfThread + N, so that the words name the file as it is named.
constexpr int kErrorLeftoverOfThread = 2000000;
constexpr int kLeftoverThreadLimit = 1000000;  // N below this; a longer number is told as ~tempfil.$$$

// The error that names the working file name (a bare name) as a leftover in the way.
int LeftoverErrorOf(const char* name);

#endif
