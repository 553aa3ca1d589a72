// redirection_tree.cpp: the page's copy in the redirection tree: its name, the tree's
// directories, the backup of a previous result, and the refusal of a copy that would land in the
// web root. The copy is written beside its place and then takes its name, so that a link found
// there is replaced, never written through.
#include <errno.h>

#include <mutex>
#include <set>
#include <string>

#include "engine/placement/directory_path.h"
#include "engine/placement/placement_steps.h"
#include "engine/placement/tree_folder.h"

namespace {

const char kAskCreateDirectory[] =
    "Cannot create the following directory:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore "
    "the error and continue skipping the file of this directory?";
const char kAskDeletePreviousBackup[] =
    "Cannot delete this old backup file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";
const char kAskBackUpPrevious[] =
    "Cannot rename this original file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";

// Directory errors are system codes; the question shows ten times the code.
int CreateDirectoryOperation(const std::string& directory) {
  // Most pages' folders are there already. Looked at first, since creating one that exists ends
  // the same way but locks its parent for writing, which pages converted at the same time would
  // wait on.
  if (PlatKindOf(directory.c_str()) == kPlatNameDirectory) return 0;
  if (CreateDirectoryPath(directory.c_str()) == kCreatePathDone) return 0;
  int code = PlatLastError();
  if (code == kPlatErrorAlreadyExists) return 0;
  return kDirectoryErrorFactor * (code != 0 ? code : kPlatErrorGenFailure);
}

// A name's parent directory in the same spelling; false when path has none left to give.
bool CutLastComponent(std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPlatformSeparator(path[cut - 1])) --cut;
  if (cut == 0) return false;
  // A root keeps its separator ("/", "c:\").
  size_t keep = cut - 1;
  if (keep == 0 || (keep == 2 && path[1] == ':')) keep = cut;
  if (keep >= path.size()) return false;
  path.erase(keep);
  return true;
}

// The page's directory below the web root in the file system's spelling, without its trailing
// separator: "" for the web root itself.
std::string TreeBelowWebRoot(const char* tree_dir) {
  std::string below = tree_dir;
  if (!below.empty()) below.pop_back();
#ifdef _WIN32
  for (char& c : below)
    if (c == '/') c = '\\';
#endif
  return below;
}

// A previous result becomes its .bak. On Abort it stays as it is: it is not backed up yet. The
// user's Ignore leaves it to be replaced by the new copy without a backup.
ConvertResult BackUpPreviousResult(const OpenedPage& page, const std::string& tree_copy) {
  std::string backup_path = tree_copy + kBakSuffix;
  if (backup_path.size() > kPathMax || !FullPathFits(backup_path)) {
    ReportPage(page, ENAMETOOLONG);
    return kConvertFailed;
  }
  bool older_removed = false;
  StepOutcome removed = RemoveOlderBackup(page, backup_path, kAskDeletePreviousBackup, &older_removed);
  if (removed == kStepAborted || removed == kStepRefused) return kConvertFailed;
  if (removed == kStepIgnored) return kConvertDone;

  StepOutcome renamed = BackupStep(page, [&] { return RenameOperation(tree_copy, backup_path, true); },
                                   tree_copy.c_str(), kAskBackUpPrevious);
  if (renamed == kStepAborted || renamed == kStepRefused) return kConvertFailed;
  if (renamed == kStepDone && page.options.previous_kept) *page.options.previous_kept = true;
  if (renamed == kStepDone && older_removed && page.options.backup_replaced) *page.options.backup_replaced = true;
  return kConvertDone;
}

// What is in the way of the copy where no writing can help, told before anything is made: a
// folder in the copy's place (no file can take its name; not looked for where the caller knows
// the name is free), or a file where a folder of the tree goes (no folder can be made there; not
// looked for where the folder is known to be there). 0
// when nothing is; a name that cannot be looked at, or a link, is left for the file operations.
int TreeBlockage(const std::string& directory, const std::string& tree_copy, bool copy_absent, bool folder_there) {
  if (!copy_absent && PlatKindOf(tree_copy.c_str()) == kPlatNameDirectory) return EISDIR;
  if (folder_there) return 0;
  std::string folder = directory;
  for (;;) {
    const PlatNameKind kind = PlatKindOf(folder.c_str());
    if (kind == kPlatNameFile || kind == kPlatNameOther) return ENOTDIR;
    if (kind != kPlatNameMissing || !CutLastComponent(folder)) return 0;
  }
}

bool IsRegularOrLink(PlatNameKind kind) { return kind == kPlatNameFile || kind == kPlatNameLink; }

// Names the tree's copy, its working file and its directory (below: the page's directory below the
// web root, "" for the web root itself), and refuses what can be told without writing.
ConvertResult NameTreeCopy(const OpenedPage& page, bool folder_there, std::string& tree_copy,
                           std::string& output_path, std::string& directory, std::string& below) {
  if (page.options.redirection_directory.empty()) {
    // Without a redirection directory the tree would start at the file system's root.
    ReportPage(page, ENOENT);
    return kConvertFailed;
  }
  below = TreeBelowWebRoot(page.context.tree_dir);
  directory = TreeFolderOf(page.options.redirection_directory, page.context.tree_dir);

  // Named first, so that a path beyond the work areas is refused before anything is made.
  tree_copy = directory + kPlatSeparator + page.name;
  output_path = directory + kPlatSeparator + WorkingNameOf(page);
  if (tree_copy.size() > kPathMax || output_path.size() > kPathMax || !FullPathFits(directory) ||
      !FullPathFits(tree_copy) || !FullPathFits(output_path)) {
    ReportPage(page, ENAMETOOLONG);
    return kConvertFailed;
  }
  const TreeFolderFacts& known = page.options.tree_folder;
  if (!known.outside_web_root && TreeFolderLandsInWebRoot(page.context.web_root_dir, directory)) {
    ReportPage(page, kErrorTreeInWebRoot);
    return kConvertFailed;
  }
  // A folder not there yet counts as free of the page's name, whatever lies above it; one known
  // to be there has nothing in its way.
  if (int blocked = TreeBlockage(directory, tree_copy, known.copy_absent, folder_there)) {
    ReportPage(page, blocked);
    return kConvertFailed;
  }
  // Looked at before a previous result is backed up: this page will not be written. A page with a
  // working name of its own (converted beside others at the same time) looks at the usual one too,
  // which an interrupted run of one thread leaves.
  if (known.no_working_file) return kConvertDone;
  const bool usual_taken =
      !page.options.working_name.empty() && IsTaken((directory + kPlatSeparator + kTempName).c_str());
  if (usual_taken || IsTaken(output_path.c_str())) {
    ReportPage(page, usual_taken ? kErrorLeftoverTemporary : LeftoverErrorOf(WorkingNameOf(page)));
    return kConvertFailed;
  }
  return kConvertDone;
}

}  // namespace

std::string TreeFolderOf(const std::string& redirection_directory, const char* tree_dir) {
  std::string folder = redirection_directory;
  if (!folder.empty() && IsPlatformSeparator(folder.back())) folder.pop_back();
  return folder + TreeBelowWebRoot(tree_dir);
}

bool TreeFolderLandsInWebRoot(const char* web_root_dir, std::string folder) {
  if (web_root_dir[0] == '\0') return false;
  while (PlatKindOf(folder.c_str()) == kPlatNameMissing) {
    if (!CutLastComponent(folder)) return false;
  }
  return PlatIsWithin(folder.c_str(), web_root_dir);
}

ConvertResult ChooseRedirectedOutput(const OpenedPage& page, bool look_at_folder, std::string& tree_copy,
                                     std::string& output_path) {
  std::string directory;
  std::string below;
  const bool folder_there = !look_at_folder && page.options.tree_folder.folder_there;
  ConvertResult named = NameTreeCopy(page, folder_there, tree_copy, output_path, directory, below);
  if (named != kConvertDone) return named;

  // Directories of the tree, for pages below the web root.
  if (!below.empty() && !folder_there) {
    StepOutcome made = GuardedStep(page, [&] { return CreateDirectoryOperation(directory); }, directory.c_str(),
                                   kAskCreateDirectory);
    if (made == kStepAborted) return kConvertAborted;
    // Ignored: nothing is removed; the output's creation will tell.
  }

  // A previous result is backed up unless its name is known to be free: one that cannot be opened
  // or looked at may still be there, and the new copy would replace it without a backup.
  const bool look = page.options.make_baks && !page.options.tree_folder.copy_absent;
  const PlatNameKind previous = look ? PlatKindOf(tree_copy.c_str()) : kPlatNameMissing;
  if (previous != kPlatNameMissing && previous != kPlatNameDirectory) return BackUpPreviousResult(page, tree_copy);
  return kConvertDone;
}

ConvertResult PlaceTreeCopy(const OpenedPage& page, const std::string& output_path, const std::string& tree_copy) {
  if (!PageUnchanged(page, page.name)) return DropForChangedPage(page, output_path);
  int error = PlatReplaceFile(output_path.c_str(), tree_copy.c_str());
  if (error != 0) {
    PlatRemoveFile(output_path.c_str());
    ReportPage(page, error);
    return kConvertFailed;
  }
  return kConvertDone;
}

ConvertResult PreviewRedirectedOutput(const OpenedPage& page) {
  std::string tree_copy;
  std::string output_path;
  std::string directory;
  std::string below;
  // The real run's earlier pages would have made the folder; here it is looked at.
  ConvertResult named = NameTreeCopy(page, false, tree_copy, output_path, directory, below);
  if (named != kConvertDone) return named;
  // The tree's directories would be made for pages below the web root; the web root's own pages go
  // straight into the redirection directory, which must be there already or made for such a page.
  // A previous result the real run would keep, where a folder holds its backup's name; else the
  // backup it would replace.
  if (page.options.make_baks && !page.options.tree_folder.copy_absent && IsRegularOrLink(PlatKindOf(tree_copy.c_str()))) {
    const PlatNameKind older = PlatKindOf((tree_copy + kBakSuffix).c_str());
    if (older == kPlatNameDirectory) {
      ReportPage(page, kErrorNoBackup);
      return kConvertFailed;
    }
    if (IsRegularOrLink(older) && page.options.backup_replaced) *page.options.backup_replaced = true;
  }
  PreviewTree* tree = page.options.preview_tree;
  if (!below.empty()) {
    if (tree) {
      const std::lock_guard<std::mutex> hold(tree->lock);
      tree->made.insert(directory.substr(0, directory.size() - below.size()));
    }
    return kConvertDone;
  }
  if (!(tree && tree->root_made) && PlatKindOf(directory.c_str()) == kPlatNameMissing) {
    bool made = false;
    if (tree) {
      const std::lock_guard<std::mutex> hold(tree->lock);
      made = tree->made.count(directory) != 0;
    }
    if (!made) {
      ReportPage(page, ENOENT);
      return kConvertFailed;
    }
  }
  return kConvertDone;
}
