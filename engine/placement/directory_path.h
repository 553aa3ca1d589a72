// directory_path.h: makes a directory together with the missing directories above it.
#ifndef ZOLVANE_ENGINE_DIRECTORY_PATH_H
#define ZOLVANE_ENGINE_DIRECTORY_PATH_H

// CreateDirectoryPath's results, as the job tests them.
constexpr int kCreatePathDone = 1;
constexpr int kCreatePathFailed = 0;

// Creates the directory path and, where its parent is missing, every directory along it.
// kCreatePathDone, or kCreatePathFailed (PlatLastError tells the cause).
int CreateDirectoryPath(const char* path);

#endif
