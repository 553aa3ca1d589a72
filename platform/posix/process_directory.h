// process_directory.h: inside the POSIX platform only: a count of the changes of the process's
// current directory, for what is kept of the directory a relative name lies in.
#ifndef ZOLVANE_PLATFORM_POSIX_PROCESS_DIRECTORY_H
#define ZOLVANE_PLATFORM_POSIX_PROCESS_DIRECTORY_H

// Raised at each change made or told (PlatChangeDirectory, PlatDirectoryChangedElsewhere).
unsigned long ProcessDirectoryChanges();

#endif
