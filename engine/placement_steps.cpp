// placement_steps.cpp: the reports, questions and guarded file operations both placements use.
#include "engine/placement_steps.h"

#include <errno.h>
#include <string.h>

#include "job/host.h"

const char kTempName[] = "~tempfil.$$$";
const char kHoldName[] = "~tempold.$$$";
const char kBakSuffix[] = ".bak";

void (*placement_check_hook)() = nullptr;

namespace {
// The text a posted message points to; it stays valid because the worker waits for the answer.
char full_path[1024];

// The full path of name into full_path; false when it does not fit (or cannot be had).
bool FormFullPath(const char* name) {
  size_t length = PlatFullPath(name, full_path, sizeof full_path);
  return length > 0 && length < sizeof full_path;
}

// full_path for a message: the full path, or the bare name when only that is known to fit (a cut
// path would name another file).
void FormMessagePath(const char* name) {
  if (FormFullPath(name)) return;
  size_t length = strlen(name);
  if (length >= sizeof full_path) length = 0;
  memcpy(full_path, name, length);
  full_path[length] = '\0';
}
}  // namespace

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

bool IsTaken(const char* name) {
  PlatNameKind kind = PlatKindOf(name);
  return kind != kPlatNameMissing && kind != kPlatNameUnknown;
}

bool FullPathFits(const std::string& name) { return FormFullPath(name.c_str()); }

void ReportPage(const char* name, int error) {
  FormMessagePath(name);
  HostPostJobMessage(WM_JOB_FILE_ERROR, reinterpret_cast<uintptr_t>(full_path), error);
  decision = AskAndWait();
}

int AskAboutStep(const char* path, const char* format, int error) {
  FormMessagePath(path);
  operation_error = error;
  HostPostJobMessage(WM_JOB_OPERATION_FAILED, reinterpret_cast<uintptr_t>(full_path),
                     reinterpret_cast<intptr_t>(format));
  decision = AskAndWait();
  return decision;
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
  ReportPage(page.name, kErrorPageChanged);
  return kConvertFailed;
}
