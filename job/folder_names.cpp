// folder_names.cpp: the names of a folder's listing that the placement in place would otherwise
// look up for each page.
#include "job/folder_names.h"

#include <string.h>

#include <new>

#include "engine/text_helpers.h"

namespace {

const char kHoldNameLower[] = "~tempold.$$$";
const char kBakLower[] = ".bak";

bool EndsWith(const std::string& text, const char* end) {
  const size_t length = strlen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

}  // namespace

FolderNames NamesOfListing(const PlatDirEntry* entries, size_t count) {
  FolderNames names;
  try {
    std::string folded;
    for (size_t i = 0; i < count; ++i) {
      if (!FoldAsciiName(entries[i].name, folded)) {
        // Such a name could be the hold or a backup in another letter case: nothing is known.
        if (strchr(entries[i].name, '.') != nullptr) return FolderNames{};
        continue;
      }
      if (folded == kHoldNameLower) names.hold = true;
      else if (EndsWith(folded, kBakLower)) names.backups.insert(folded);
    }
  } catch (const std::bad_alloc&) {
    return FolderNames{};
  }
  names.known = true;
  return names;
}

void NoteAbsentNames(const FolderNames& names, const char* name, PlacementOptions& options) {
  if (!names.known || options.redirecting) return;
  options.hold_absent = !names.hold;
  std::string folded;
  try {
    options.backup_absent = FoldAsciiName(name, folded) && names.backups.count(folded + kBakLower) == 0;
  } catch (const std::bad_alloc&) {
    options.backup_absent = false;
  }
}
