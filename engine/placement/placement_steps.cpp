// placement_steps.cpp: the reports, questions and guarded file operations both placements use.
#include "engine/placement/placement_steps.h"

#include <errno.h>
#include <string.h>

#include "engine/placement/full_path.h"

const char kTempName[] = "~tempfil.$$$";
const char kHoldName[] = "~tempold.$$$";

const char* WorkingNameOf(const OpenedPage& page) {
  return page.options.working_name.empty() ? kTempName : page.options.working_name.c_str();
}
const char kBakSuffix[] = ".bak";

void (*placement_check_hook)() = nullptr;

// The text a report or question names is formed in the caller's own area: it stays valid while
// the question waits for its answer, and pages on other threads ask with areas of their own.
constexpr size_t kFullPathArea = 1024;

int LeftoverErrorOf(const char* name) {
  const size_t length = strlen(name);
  if (length == strlen(kHoldName) && StartsWithNoCaseIn(name, length, kHoldName)) return kErrorLeftoverHolding;
  const char prefix[] = "~tempfil.";
  const size_t prefix_length = sizeof prefix - 1;
  if (length <= prefix_length || !StartsWithNoCaseIn(name, length, prefix)) return kErrorLeftoverTemporary;
  // A thread's number, written as the pool writes it (no leading zero), then ".$$$".
  const char* digits = name + prefix_length;
  long number = 0;
  const char* at = digits;
  while (*at >= '0' && *at <= '9' && number < kLeftoverThreadLimit) number = number * 10 + (*at++ - '0');
  if (at == digits || *digits == '0' || number >= kLeftoverThreadLimit || strcmp(at, ".$$$") != 0)
    return kErrorLeftoverTemporary;
  return kErrorLeftoverOfThread + static_cast<int>(number);
}

bool IsTaken(const char* name) {
  PlatNameKind kind = PlatKindOf(name);
  return kind != kPlatNameMissing && kind != kPlatNameUnknown;
}

bool FullPathFits(const std::string& name) {
  char full_path[kFullPathArea];
  return FormFullPath(name.c_str(), full_path, sizeof full_path);
}

void ReportPage(const OpenedPage& page, int error) {
  char full_path[kFullPathArea];
  FormFullPath(page.name, full_path, sizeof full_path);
  page.questions.file_error(full_path, error);
}

void ReportWriteFailure(const OpenedPage& page, int error, const std::string& tree_copy) {
  if (tree_copy.empty()) {
    ReportPage(page, error);
    return;
  }
  // The tree's disk is not the web root's: the question names the copy that could not be written,
  // so that a full tree disk is not taken for the page's.
  char full_path[kFullPathArea];
  char tree_path[kFullPathArea];
  FormFullPath(page.name, full_path, sizeof full_path);
  FormFullPath(tree_copy.c_str(), tree_path, sizeof tree_path);
  const std::string named = std::string(full_path) + " (writing its copy " + tree_path + ")";
  page.questions.file_error(named.c_str(), error);
}

int AskAboutStep(const OpenedPage& page, const char* path, const char* format, int error) {
  char full_path[kFullPathArea];
  FormFullPath(path, full_path, sizeof full_path);
  return page.questions.step_failed(full_path, format, error);
}

StepOutcome RemoveOlderBackup(const OpenedPage& page, const std::string& backup_path, const char* format,
                              bool* removed) {
  *removed = false;
  return BackupStep(
      page,
      [&] {
        int error = PlatRemoveFile(backup_path.c_str());
        if (error == 0) *removed = true;
        return error == ENOENT ? 0 : error;
      },
      backup_path.c_str(), format);
}

int RemoveOperation(const std::string& path) {
  int error = PlatRemoveFile(path.c_str());
  return error == ENOENT ? 0 : error;
}

int RenameOperation(const std::string& from, const std::string& to, bool missing_counts_as_done) {
  int error = PlatRenameFile(from.c_str(), to.c_str());
  return (error == ENOENT && missing_counts_as_done) ? 0 : error;
}

bool PageUnchanged(const OpenedPage& page, const char* current_name) {
  if (placement_check_hook) placement_check_hook();
  PlatFileState now;
  return PlatStateOfName(current_name, &now) && PlatSameState(now, page.state);
}

ConvertResult DropForChangedPage(const OpenedPage& page, const std::string& output_path) {
  PlatRemoveFile(output_path.c_str());
  ReportPage(page, kErrorPageChanged);
  return kConvertFailed;
}
