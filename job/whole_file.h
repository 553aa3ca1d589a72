// whole_file.h: a file the run writes for its user (the link report), put in place as a shell's
// '>' would put it, but never half-written: a regular file (new, or reached through links) is
// replaced in one step by a complete one; a device or FIFO is written to directly.
#ifndef ZOLVANE_JOB_WHOLE_FILE_H
#define ZOLVANE_JOB_WHOLE_FILE_H

#include <cstdio>
#include <functional>
#include <string>

// Writes what write puts in the stream to path (write returns false on a failure, with errno
// set). A new file gets the user's usual rights, a file replaced keeps its own. 0, or the errno
// value of the failure; a regular file is then as it was.
int WriteWholeFile(const std::string& path, const std::function<bool(FILE*)>& write);

// Whether WriteWholeFile could put a file at path: the folder the file lies in (after the links)
// takes a new file, tried with a working name that is removed again. A device or FIFO that is
// there is taken as writable: opening a FIFO to try it would wait for its reader. 0, or the errno
// value of the failure (EISDIR for a folder).
int WholeFileWritable(const std::string& path);

// Whether new files can be made in the folder folder (the trial of WholeFileWritable); 0, or the
// errno value of the failure.
int FolderTakesFiles(const std::string& folder);

#endif
