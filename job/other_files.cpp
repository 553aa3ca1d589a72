// other_files.cpp: a file the run does not convert, copied into the redirection tree with the care
// a page's copy gets: made anew under a working name, given the file's rights and times, and then
// taking its name in one step.
#include "job/other_files.h"

#include <errno.h>
#include <string.h>

#include "engine/placement/directory_path.h"
#include "engine/placement_errors.h"
#include "engine/placement/placement_steps.h"
#include "engine/placement/tree_folder.h"
#include "job/tree_folder_facts.h"
#include "platform/platform.h"

const char kCopyWorkingName[] = "~tempcpy.$$$";

namespace {

// The tree's file is the file as it was copied: same size and modification time. The copy keeps
// the time, so a second run finds every unchanged file current.
bool SameAsCopied(const char* name, const std::string& tree_file) {
  PlatFileState original;
  PlatFileState copied;
  if (!PlatStateOfName(name, &original) || !PlatStateOfName(tree_file.c_str(), &copied)) return false;
  return original.size == copied.size && original.modified == copied.modified;
}

int MakeFolder(const std::string& folder) {
  if (PlatKindOf(folder.c_str()) == kPlatNameDirectory) return 0;
  if (CreateDirectoryPath(folder.c_str()) == kCreatePathDone) return 0;
  const int code = PlatLastError();
  if (code == kPlatErrorAlreadyExists) return 0;
  return kDirectoryErrorFactor * (code != 0 ? code : kPlatErrorGenFailure);
}

// The tree's previous file becomes its .bak (an older .bak goes first).
int KeepPrevious(const std::string& tree_file) {
  const std::string backup = tree_file + kBakSuffix;
  int error = PlatRemoveFile(backup.c_str());
  if (error != 0 && error != ENOENT) return error;
  return PlatRenameFile(tree_file.c_str(), backup.c_str());
}

}  // namespace

CopyOutcome CopyOtherFile(TreeFolderMemory& memory, const char* name, const char* tree_dir, const char* web_root_dir,
                          const PlacementOptions& options, bool write_nothing, int* error) {
  *error = 0;
  if (options.redirection_directory.empty()) {
    *error = ENOENT;  // without a redirection directory the tree would start at the root
    return kCopyFailed;
  }
  const TreeFolderFacts facts = LearnTreeFolder(memory, options, web_root_dir, tree_dir, name);
  const std::string folder = TreeFolderOf(options.redirection_directory, tree_dir);
  const std::string tree_file = folder + kPlatSeparator + name;
  const std::string working = folder + kPlatSeparator + kCopyWorkingName;
  if (tree_file.size() > kPathMax || tree_file.size() + strlen(kBakSuffix) > kPathMax ||
      working.size() > kPathMax) {
    *error = ENAMETOOLONG;
    return kCopyFailed;
  }
  if (!facts.outside_web_root && TreeFolderLandsInWebRoot(web_root_dir, folder)) {
    *error = kErrorTreeInWebRoot;
    return kCopyFailed;
  }

  const PlatNameKind previous = facts.copy_absent ? kPlatNameMissing : PlatKindOf(tree_file.c_str());
  if (previous == kPlatNameFile && SameAsCopied(name, tree_file)) return kCopyCurrent;
  if (previous == kPlatNameDirectory) {
    *error = EISDIR;
    return kCopyFailed;
  }
  if (write_nothing) return kCopyMade;

  if ((*error = MakeFolder(folder)) != 0) return kCopyFailed;
  if ((*error = PlatCopyNewFile(name, working.c_str())) != 0) {
    if (*error == EEXIST) *error = kErrorLeftoverTemporary;  // left by an interrupted run: never reused
    return kCopyFailed;
  }
  // A file there (not a link, which is only replaced) is kept as its backup when backups are on.
  if (options.make_baks && previous == kPlatNameFile) {
    if ((*error = KeepPrevious(tree_file)) != 0) {
      PlatRemoveFile(working.c_str());
      return kCopyFailed;
    }
  }
  if ((*error = PlatReplaceFile(working.c_str(), tree_file.c_str())) != 0) {
    PlatRemoveFile(working.c_str());
    return kCopyFailed;
  }
  return kCopyMade;
}
