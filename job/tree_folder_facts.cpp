// tree_folder_facts.cpp: one listing and one look at where it lies for each folder of the
// redirection tree, kept while the walk's pages go into that folder. Pages of one folder are
// converted at the same time on several threads, and every look-up of a name that is not there
// waits on that folder's lock while the others create and rename their files in it.
#include "job/tree_folder_facts.h"

#include <errno.h>

#include <deque>
#include <new>
#include <string>
#include <unordered_set>

#include "engine/placement/tree_folder.h"
#include "engine/text_helpers.h"
#include "job/working_names.h"
#include "platform/platform.h"

namespace {

using KnownFolder = KnownTreeFolder;
// Enough for the folders above the deepest of most trees; each holds one folder's names.
constexpr size_t kRecentFolders = 16;

// The folder's entries into into; false when they cannot all be had. A folder not made yet holds
// nothing: that is asked twice, so that one failing call is not taken for it.
bool ListFolder(const std::string& folder, KnownFolder& into) {
  const int entered = PlatUseThreadDirectory(folder.c_str());
  if (entered != 0) {
    PlatUseThreadDirectory(nullptr);
    return entered == ENOENT && PlatKindOf(folder.c_str()) == kPlatNameMissing;
  }
  into.there = true;
  PlatDirEntry entry;
  int error = 0;
  bool whole = true;
  PlatListing* listing = PlatListFirst(&entry, &error);
  if (!listing) {
    whole = false;  // even an empty folder lists "." and ".."
  } else {
    std::string folded;
    try {
      for (bool more = true; more; more = PlatListNext(listing, &entry)) {
        if (IsConvertedTextName(entry.name)) into.working_file = true;
        // A name the fold cannot take stands for none: pages are proved absent by folded names only.
        if (FoldAsciiName(entry.name, folded)) into.names.insert(folded);
      }
    } catch (const std::bad_alloc&) {
      PlatListClose(listing);
      PlatUseThreadDirectory(nullptr);
      throw;
    }
    whole = PlatListClose(listing) == 0;
  }
  PlatUseThreadDirectory(nullptr);
  return whole;
}

KnownFolder Learn(const std::string& folder, const char* web_root_dir) {
  KnownFolder known;
  known.folder = folder;
  known.web_root = web_root_dir;
  known.outside_web_root = !TreeFolderLandsInWebRoot(web_root_dir, folder);
  known.listed = ListFolder(folder, known);
  if (!known.listed) {
    known.names.clear();
    known.working_file = false;
  }
  return known;
}

// The folder as learnt, first among the recent ones; learnt now when it is not among them.
KnownFolder& Known(std::deque<KnownFolder>& recent, const std::string& folder, const char* web_root_dir) {
  for (auto at = recent.begin(); at != recent.end(); ++at) {
    if (at->folder != folder || at->web_root != web_root_dir) continue;
    if (at != recent.begin()) {
      KnownFolder found = std::move(*at);
      recent.erase(at);
      recent.push_front(std::move(found));
    }
    return recent.front();
  }
  recent.push_front(Learn(folder, web_root_dir));
  if (recent.size() > kRecentFolders) recent.pop_back();
  return recent.front();
}

}  // namespace

TreeFolderFacts LearnTreeFolder(TreeFolderMemory& memory, const PlacementOptions& options, const char* web_root_dir,
                                const char* tree_dir, const char* name) {
  TreeFolderFacts facts;
  if (!options.redirecting || options.redirection_directory.empty()) return facts;
  KnownFolder& known = Known(memory.recent, TreeFolderOf(options.redirection_directory, tree_dir), web_root_dir);
  facts.outside_web_root = known.outside_web_root;
  facts.folder_there = known.there;
  // The pages after this one find it made by this one, or look again.
  known.there = true;
  if (!known.listed) return facts;
  facts.no_working_file = !known.working_file;
  std::string folded;
  if (FoldAsciiName(name, folded)) facts.copy_absent = known.names.insert(folded).second;
  return facts;
}

void ForgetTreeFolder(TreeFolderMemory& memory) { memory.recent.clear(); }
