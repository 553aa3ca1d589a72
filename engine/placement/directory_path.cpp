// directory_path.cpp: makes a directory together with the missing directories above it.
#include "engine/placement/directory_path.h"

#include <string.h>

#include <string>

#include "engine/placement/placement_steps.h"

int CreateDirectoryPath(const char* path) {
  // The path in its work area.
  size_t length = strlen(path);
  if (length > kPathMax) return kCreatePathFailed;
  const std::string work(path, length);

  // The directory itself, when its parent is there.
  if (PlatCreateDirectory(work.c_str()) == 0) return kCreatePathDone;
  if (PlatLastError() != kPlatErrorPathNotFound) return kCreatePathFailed;

  // Every directory along the path, up to each of the file system's separators and then the
  // whole path; the ones that exist already fail harmlessly.
  for (size_t at = 0; at < length; ++at) {
    if (IsPlatformSeparator(work[at])) PlatCreateDirectory(work.substr(0, at + 1).c_str());
  }
  PlatCreateDirectory(work.c_str());
  return kCreatePathDone;
}
