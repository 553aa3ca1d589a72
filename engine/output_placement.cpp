// output_placement.cpp: converts one page from opening it to putting the result in place, beside
// the page (in_place_swap.cpp) or in the redirection tree (redirection_tree.cpp).
#include "engine/output_placement.h"

#include <errno.h>
#include <string.h>

#include <string>

#include "engine/page_rewriter.h"
#include "engine/placement_steps.h"

FILE* (*placement_create_output)(const char* name) = PlatCreateNewFile;

namespace {

// The output stream's buffer; the worker converts one page at a time.
char output_buffer[64 * 1024];

// The errno of a stream operation that failed; a stream can fail without setting one.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Refusals that need no change on disk, made before the page is opened: a page whose full path
// does not fit a message, a .bak or working name past the file system's limit for one name, and
// in place a holding file left over beside the page.
bool RefusedBeforeOpening(const char* name, bool redirecting, bool make_baks) {
  const std::string backup_path = std::string(name) + kBakSuffix;
  int refusal = 0;
  if (!FullPathFits(name)) {
    refusal = ENAMETOOLONG;
  } else if (!PlatNameFits(kTempName) || !PlatNameFits(kHoldName) ||
             (make_baks && !PlatNameFits(backup_path.c_str()))) {
    refusal = kErrorNameTooLong;
  } else if (!redirecting && make_baks && (backup_path.size() > kPathMax || !FullPathFits(backup_path))) {
    refusal = ENAMETOOLONG;
  } else if (!redirecting && IsTaken(kHoldName)) {
    refusal = kErrorLeftoverHolding;
  }
  if (refusal != 0) ReportPage(name, refusal);
  return refusal != 0;
}

// The working file, created anew; one of that name already there is left as it is.
FILE* CreateOutput(const char* name, const std::string& output_path) {
  errno = 0;
  FILE* output_file = placement_create_output(output_path.c_str());
  if (!output_file) {
    int error = ErrnoOr(EIO);
    ReportPage(name, error == EEXIST ? kErrorLeftoverTemporary : error);
  }
  return output_file;
}

// Flushes and closes both streams, the output with the page's rights; 0, or the error of an
// output that did not reach the disk whole.
int FinishStreams(FILE* input_file, FILE* output_file, bool keep_owner) {
  errno = 0;
  int write_error = 0;
  if (fflush(output_file) != 0 || ferror(output_file)) write_error = ErrnoOr(EIO);
  if (write_error == 0) write_error = PlatKeepRights(input_file, output_file, keep_owner);
  fflush(nullptr);
  fclose(input_file);
  errno = 0;
  if (fclose(output_file) != 0 && write_error == 0) write_error = ErrnoOr(EIO);
  return write_error;
}

// The pass reached the end: the output is finished and put in place.
ConvertResult PlaceOutput(const OpenedPage& page, FILE* input_file, FILE* output_file, const std::string& output_path,
                          const std::string& tree_copy, bool make_baks, int64_t url_count) {
  const bool redirecting = !tree_copy.empty();
  // An output that did not reach the disk whole never takes the page's place. The tree's copy
  // gets the page's permissions, not its owner: the tree is the user's own.
  int write_error = FinishStreams(input_file, output_file, !redirecting);
  if (write_error != 0) {
    ReportPage(page.name, write_error);
    PlatRemoveFile(output_path.c_str());
    return kConvertFailed;
  }

  // Redirection: every page goes to the tree, converted or not.
  if (redirecting) return PlaceTreeCopy(page, output_path, tree_copy);

  // Nothing converted: the page is left untouched.
  if (url_count == 0) {
    PlatRemoveFile(kTempName);
    return kConvertDone;
  }
  return PlaceConvertedPage(page, make_baks);
}

}  // namespace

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
    if (IsPathSeparator(work[at])) PlatCreateDirectory(work.substr(0, at + 1).c_str());
  }
  PlatCreateDirectory(work.c_str());
  return kCreatePathDone;
}

ConvertResult ConvertFile(const char* name, int64_t& url_count, int64_t& byte_count) {
  // The settings are read afresh for every page: the window may change the redirection meanwhile.
  const bool redirecting = LiveResultsRedirection() != 0;
  const bool make_baks = LiveMakeBaks() != 0;
  if (RefusedBeforeOpening(name, redirecting, make_baks)) return kConvertFailed;

  // The page, and what it is as it is opened.
  errno = 0;
  OpenedPage page{name, {}};
  FILE* input_file = PlatOpenFile(name, "rb");
  if (!input_file || !PlatStateOfStream(input_file, &page.state)) {
    ReportPage(name, ErrnoOr(EIO));
    if (input_file) fclose(input_file);
    return kConvertFailed;
  }

  // The output: the temporary file beside the page, or a working file beside the tree's copy.
  std::string output_path = kTempName;
  std::string tree_copy;
  if (redirecting) {
    ConvertResult chosen = ChooseRedirectedOutput(name, tree_copy, output_path);
    if (chosen != kConvertDone) {
      fclose(input_file);
      return chosen;
    }
  }
  FILE* output_file = CreateOutput(name, output_path);
  if (!output_file) {
    fclose(input_file);
    return kConvertFailed;
  }

  // The page goes out in one write where it fits (the stream is closed before ConvertFile returns).
  setvbuf(output_file, output_buffer, _IOFBF, sizeof output_buffer);

  // The rewriting pass.
  errno = 0;
  RewriteOutcome outcome = RewritePage(input_file, output_file, url_count, byte_count);
  if (outcome != kRewriteEndReached) {
    int error = ErrnoOr(EIO);
    ReportPage(name, error);
    fclose(input_file);
    fclose(output_file);
    PlatRemoveFile(output_path.c_str());
    return kConvertFailed;
  }

  // The pass has added the page's URLs to the run's total; they stay there only for a page that
  // went through.
  ConvertResult placed = PlaceOutput(page, input_file, output_file, output_path, tree_copy, make_baks, url_count);
  if (placed != kConvertDone) job_statistics.urls_converted -= url_count;
  return placed;
}
