// directory_path.h: makes a directory together with the missing directories above it.
#ifndef ZOLVANE_ENGINE_DIRECTORY_PATH_H
#define ZOLVANE_ENGINE_DIRECTORY_PATH_H

// Creates the directory path and, where its parent is missing, every directory along it.
// 1 on success, 0 on failure (PlatLastError tells the cause).
int CreateDirectoryPath(const char* path);

#endif
