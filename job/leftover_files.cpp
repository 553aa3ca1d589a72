// leftover_files.cpp: removes the working files of an interrupted run that only repeat a text of
// their folder, by comparing their bytes with the folder's pages and backups.
#include "job/leftover_files.h"

#include <cstdio>
#include <cstring>

#include "engine/placement_errors.h"
#include "job/working_names.h"

namespace {

// True when both files can be read whole and hold the same bytes.
bool SameBytes(const char* a, const char* b) {
  FILE* first = PlatOpenFile(a, "rb");
  if (!first) return false;
  FILE* second = PlatOpenFile(b, "rb");
  if (!second) {
    fclose(first);
    return false;
  }
  bool same = true;
  char one[16 * 1024];
  char other[16 * 1024];
  for (;;) {
    const size_t got = fread(one, 1, sizeof one, first);
    const size_t got_other = fread(other, 1, sizeof other, second);
    if (got != got_other || memcmp(one, other, got) != 0) {
      same = false;
      break;
    }
    if (got == 0) break;
  }
  if (ferror(first) || ferror(second)) same = false;
  fclose(first);
  fclose(second);
  return same;
}

// The listed file that holds the same bytes as leftover, or nullptr. Sizes are compared first, so
// that only a file of its size is read.
const PlatDirEntry* CopyOf(const PlatDirEntry& leftover, const PlatDirEntry* entries, size_t count,
                           const std::function<bool(const PlatDirEntry&)>& is_copy) {
  PlatFileState state;
  if (!PlatStateOfName(leftover.name, &state)) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    const PlatDirEntry& entry = entries[i];
    if (&entry == &leftover || entry.type != kPlatEntryFile || IsWorkingName(entry.name) || !is_copy(entry)) continue;
    PlatFileState other;
    if (!PlatStateOfName(entry.name, &other) || other.size != state.size) continue;
    if (SameBytes(leftover.name, entry.name)) return &entry;
  }
  return nullptr;
}

}  // namespace

LeftoverLook ClearLeftovers(const PlatDirEntry* entries, size_t count,
                            const std::function<bool(const PlatDirEntry& entry)>& is_copy, bool dry_run,
                            const std::function<void(const char* leftover, const char* same_as, bool dry_run)>& note) {
  LeftoverLook look;
  for (size_t i = 0; i < count; ++i) {
    const PlatDirEntry& entry = entries[i];
    if (!IsWorkingName(entry.name)) continue;
    // Only a regular file is compared: a link or folder of that name is nothing a run left.
    const PlatDirEntry* copy = entry.type == kPlatEntryFile ? CopyOf(entry, entries, count, is_copy) : nullptr;
    if (copy && (dry_run || PlatRemoveFile(entry.name) == 0)) {
      note(entry.name, copy->name, dry_run);
      continue;
    }
    look.any_left = true;
    if (IsConvertedTextName(entry.name) && !look.converted_text_left) {
      look.converted_text_left = true;
      look.error = LeftoverErrorOf(entry.name);
    }
  }
  return look;
}
