// whole_file.cpp: a file written for the user as a shell's '>' would, but never half-written.
#include "job/whole_file.h"

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace {
// Working names tried beside a file before the place counts as taken.
constexpr int kWorkingNameTries = 100;

// A new file beside name, under name + ".~N", for writing; nullptr with errno set.
FILE* CreateWorkingFile(const std::string& name, std::string* working) {
  for (int attempt = 0; attempt < kWorkingNameTries; ++attempt) {
    *working = name + ".~" + std::to_string(attempt);
    FILE* file = PlatCreateNewFile(working->c_str());
    if (file || errno != EEXIST) return file;
  }
  errno = EEXIST;
  return nullptr;
}

// The rights the working file is to leave with: those of the file it replaces, else a new file's.
int GiveRights(FILE* working, const std::string& replaced) {
  if (PlatKindOf(replaced.c_str()) == kPlatNameFile) {
    if (FILE* old = PlatOpenFile(replaced.c_str(), "rb")) {
      const int error = PlatKeepRights(old, working, false);
      fclose(old);
      return error;
    }
  }
  return PlatGiveUsualRights(working);
}

// Straight into a device or FIFO, which has no folder to put a working file in, and no contents
// to keep.
int WriteInto(const std::string& path, const std::function<bool(FILE*)>& write) {
  errno = 0;
  FILE* file = PlatOpenFile(path.c_str(), "wb");
  if (!file) return errno != 0 ? errno : EIO;
  errno = 0;
  const bool written = write(file) && fflush(file) == 0 && !ferror(file);
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

// A complete file beside path, then given path's name in one step.
int ReplaceWhole(const std::string& path, const std::function<bool(FILE*)>& write) {
  std::string working;
  FILE* file = CreateWorkingFile(path, &working);
  if (!file) return errno != 0 ? errno : EIO;
  errno = 0;
  const bool written = write(file) && fflush(file) == 0 && !ferror(file);
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (error == 0) error = GiveRights(file, path);
  if (fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0) error = PlatReplaceFile(working.c_str(), path.c_str());
  if (error != 0) PlatRemoveFile(working.c_str());
  return error;
}

// The folder of a path, with its separator; "" for a bare name (the current directory).
std::string FolderOf(const std::string& path) {
  size_t end = path.find_last_of(kPlatSeparator == '/' ? "/" : "\\/");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}
}  // namespace

int WriteWholeFile(const std::string& path, const std::function<bool(FILE*)>& write) {
  std::string target;
  if (int error = PlatFollowLinks(path.c_str(), &target)) return error;
  switch (PlatKindOf(target.c_str())) {
    case kPlatNameOther:
      return WriteInto(target, write);
    case kPlatNameDirectory:
      return EISDIR;
    default:
      return ReplaceWhole(target, write);
  }
}

int FolderTakesFiles(const std::string& folder) {
  std::string name = folder;
  if (!name.empty() && name.back() != kPlatSeparator && name.back() != '/') name += kPlatSeparator;
  name += "~zolvane-write-check";
  std::string working;
  FILE* file = CreateWorkingFile(name, &working);
  if (!file) return errno != 0 ? errno : EIO;
  fclose(file);
  PlatRemoveFile(working.c_str());
  return 0;
}

int WholeFileWritable(const std::string& path) {
  std::string target;
  if (int error = PlatFollowLinks(path.c_str(), &target)) return error;
  switch (PlatKindOf(target.c_str())) {
    case kPlatNameOther:
      return 0;
    case kPlatNameDirectory:
      return EISDIR;
    default:
      return FolderTakesFiles(FolderOf(target));
  }
}
