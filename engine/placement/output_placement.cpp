// output_placement.cpp: converts one page from opening it to putting the result in place, beside
// the page (in_place_swap.cpp) or in the redirection tree (redirection_tree.cpp).
#include "engine/output_placement.h"

#include <errno.h>

#include <new>
#include <stdexcept>
#include <string>

#include "engine/page_rewriter.h"
#include "engine/placement/placement_steps.h"

FILE* (*placement_create_output)(const char* name) = PlatCreateNewFile;

namespace {

// The errno of a stream operation that failed; a stream can fail without setting one.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Refusals that need no change on disk, made before the page is opened: a page whose full path
// does not fit a message, a .bak or working name past the file system's limit for one name, and
// in place a holding file left over beside the page.
bool RefusedBeforeOpening(const OpenedPage& page) {
  const bool redirecting = page.options.redirecting;
  const bool make_baks = page.options.make_baks;
  const std::string backup_path = std::string(page.name) + kBakSuffix;
  int refusal = 0;
  if (!FullPathFits(page.name)) {
    refusal = ENAMETOOLONG;
  } else if (!PlatNameFits(WorkingNameOf(page)) || !PlatNameFits(kHoldName) ||
             (make_baks && !PlatNameFits(backup_path.c_str()))) {
    refusal = kErrorNameTooLong;
  } else if (!redirecting && make_baks && (backup_path.size() > kPathMax || !FullPathFits(backup_path))) {
    refusal = ENAMETOOLONG;
  } else if (!redirecting && !page.options.leftovers_removable && !page.options.hold_absent && IsTaken(kHoldName)) {
    refusal = kErrorLeftoverHolding;
  }
  if (refusal != 0) ReportPage(page, refusal);
  return refusal != 0;
}

// The page, opened for reading, and what it is as it is opened; nullptr (reported) when it
// cannot be read.
FILE* OpenInput(OpenedPage& page) {
  errno = 0;
  FILE* input_file = PlatOpenPage(page.name, &page.state);
  if (!input_file) ReportPage(page, ErrnoOr(EIO));
  return input_file;
}

// The last component of a path, as the file system separates them.
const char* BareName(const std::string& path) {
  size_t at = path.size();
  while (at > 0 && !IsPlatformSeparator(path[at - 1])) --at;
  return path.c_str() + at;
}

// The working file, created anew; one of that name already there is left as it is. 0, or the
// error of the creation.
int CreateOutput(const std::string& output_path, FILE*& output_file) {
  errno = 0;
  output_file = placement_create_output(output_path.c_str());
  return output_file ? 0 : ErrnoOr(EIO);
}

// A working file that could not be created, reported.
void ReportCreateFailure(const OpenedPage& page, const std::string& output_path, int error) {
  ReportPage(page, error == EEXIST ? LeftoverErrorOf(BareName(output_path)) : error);
}

// A folder that is not there (or no folder) where the tree's folder was said to be.
bool FolderGone(int error) { return error == ENOENT || error == ENOTDIR; }

// The output: the temporary file beside the page, or a working file beside the tree's copy
// (tree_copy names that copy; it stays empty in place). kConvertDone with output_file open, or
// what became of the page.
ConvertResult OpenOutput(const OpenedPage& page, FILE*& output_file, std::string& output_path,
                         std::string& tree_copy) {
  // The stream is unbuffered (PlatCreateNewFile): the pass hands over its output area whole, so
  // a page that fits it goes out in one write.
  output_path = WorkingNameOf(page);
  if (!page.options.redirecting) {
    if (page.options.working_file_left) {
      ReportPage(page, page.options.working_file_error);
      return kConvertFailed;
    }
    const int error = CreateOutput(output_path, output_file);
    if (error != 0) ReportCreateFailure(page, output_path, error);
    return error == 0 ? kConvertDone : kConvertFailed;
  }
  for (bool look_at_folder = false;; look_at_folder = true) {
    ConvertResult chosen = ChooseRedirectedOutput(page, look_at_folder, tree_copy, output_path);
    if (chosen != kConvertDone) return chosen;
    const int error = CreateOutput(output_path, output_file);
    if (error == 0) return kConvertDone;
    // The walk took the tree's folder for there: it is looked at, and made, once more.
    if (FolderGone(error) && page.options.tree_folder.folder_there && !look_at_folder) continue;
    ReportCreateFailure(page, output_path, error);
    return kConvertFailed;
  }
}

// The rewriting pass. False, with the page reported and the output gone, when it did not reach
// the end; the streams are closed then.
bool RewriteToOutput(const OpenedPage& page, FILE* input_file, FILE* output_file, const std::string& output_path,
                     const std::string& tree_copy, int64_t& url_count, int64_t& byte_count) {
  errno = 0;
  RewriteOutcome outcome = RewritePage(page.context, input_file, output_file, url_count, byte_count);
  if (outcome == kRewriteEndReached) return true;
  int error = ErrnoOr(EIO);
  if (outcome == kRewriteWriteFailed) {
    ReportWriteFailure(page, PlatWriteError(error, output_path.c_str()), tree_copy);
  } else {
    ReportPage(page, error);
  }
  fclose(input_file);
  fclose(output_file);
  PlatRemoveFile(output_path.c_str());
  return false;
}

// Flushes and closes both streams, the output with the page's rights; 0, or the error of an
// output that did not reach the disk whole.
int FinishStreams(const OpenedPage& page, FILE* input_file, FILE* output_file, bool keep_owner) {
  errno = 0;
  int write_error = 0;
  if (fflush(output_file) != 0 || ferror(output_file)) write_error = ErrnoOr(EIO);
  if (write_error == 0) write_error = PlatKeepRightsOf(page.state, output_file, keep_owner);
  // Every stream of the process is flushed, the log's among them. A page converted beside others
  // at the same time leaves theirs alone: they are other pages' half-written outputs, and the log
  // flushes itself after each line.
  if (page.options.working_name.empty()) fflush(nullptr);
  fclose(input_file);
  errno = 0;
  if (fclose(output_file) != 0 && write_error == 0) write_error = ErrnoOr(EIO);
  return write_error;
}

// The pass reached the end: the output is finished and put in place.
ConvertResult PlaceOutput(const OpenedPage& page, FILE* input_file, FILE* output_file, const std::string& output_path,
                          const std::string& tree_copy, int64_t url_count) {
  const bool redirecting = !tree_copy.empty();
  // An output that did not reach the disk whole never takes the page's place. The tree's copy
  // gets the page's permissions, not its owner: the tree is the user's own.
  int write_error = FinishStreams(page, input_file, output_file, !redirecting);
  if (write_error != 0) {
    ReportWriteFailure(page, PlatWriteError(write_error, output_path.c_str()), tree_copy);
    PlatRemoveFile(output_path.c_str());
    return kConvertFailed;
  }

  // Redirection: every page goes to the tree, converted or not.
  if (redirecting) return PlaceTreeCopy(page, output_path, tree_copy);

  // Nothing converted: the page is left untouched.
  if (url_count == 0) {
    PlatRemoveFile(WorkingNameOf(page));
    return kConvertDone;
  }
  return PlaceConvertedPage(page);
}

// Memory ran out before the converted text was placed: what is open is closed, the working file
// this page made (made_output) removed, and the page fails with ENOMEM as it stands.
ConvertResult FailForMemory(const OpenedPage& page, FILE* input_file, FILE* output_file, bool made_output,
                            const std::string& output_path) {
  if (input_file) fclose(input_file);
  if (output_file) fclose(output_file);
  if (made_output) PlatRemoveFile(output_path.c_str());
  ReportPage(page, ENOMEM);
  return kConvertFailed;
}

// The page's text from its beginning; false when it could not be read whole.
bool ReadPageText(FILE* input_file, std::string& text) {
  text.clear();
  rewind(input_file);
  char chunk[64 * 1024];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, input_file)) > 0) text.append(chunk, got);
  return !ferror(input_file);
}

}  // namespace

ConvertResult ConvertFile(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count) {
  url_count = 0;
  byte_count = 0;
  OpenedPage page{name, {}, context, options, questions};
  FILE* input_file = nullptr;
  FILE* output_file = nullptr;
  std::string output_path;
  std::string tree_copy;
  try {
    if (RefusedBeforeOpening(page)) return kConvertFailed;
    input_file = OpenInput(page);
    if (!input_file) return kConvertFailed;
    ConvertResult opened = OpenOutput(page, output_file, output_path, tree_copy);
    if (opened != kConvertDone) {
      fclose(input_file);
      return opened;
    }
  } catch (const std::bad_alloc&) {
    return FailForMemory(page, input_file, output_file, output_file != nullptr, output_path);
  }

  // The pass gives a page it has no memory for back as failed, its output removed.
  if (!RewriteToOutput(page, input_file, output_file, output_path, tree_copy, url_count, byte_count))
    return kConvertFailed;
  try {
    return PlaceOutput(page, input_file, output_file, output_path, tree_copy, url_count);
  } catch (const std::bad_alloc&) {
    // The placement asks for memory only before its first change on disk: the streams are closed
    // by then, and the page and its backups are as they were.
    url_count = 0;
    byte_count = 0;
    return FailForMemory(page, nullptr, nullptr, true, output_path);
  }
}

ConvertResult PreviewFile(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count,
                          std::string* before, std::string* after) {
  url_count = 0;
  byte_count = 0;
  if (before) before->clear();
  if (after) after->clear();
  OpenedPage page{name, {}, context, options, questions};
  FILE* input_file = nullptr;
  try {
    if (RefusedBeforeOpening(page)) return kConvertFailed;
    input_file = OpenInput(page);
    if (!input_file) return kConvertFailed;

    // The working file the real run would create anew: one already there refuses the page.
    ConvertResult opened = kConvertDone;
    if (options.redirecting) {
      opened = PreviewRedirectedOutput(page);
    } else if (options.working_file_left) {
      ReportPage(page, options.working_file_error);
      opened = kConvertFailed;
    } else if (!options.leftovers_removable && IsTaken(WorkingNameOf(page))) {
      ReportPage(page, LeftoverErrorOf(WorkingNameOf(page)));
      opened = kConvertFailed;
    }
    if (opened != kConvertDone) {
      fclose(input_file);
      return opened;
    }
  } catch (const std::bad_alloc&) {
    return FailForMemory(page, input_file, nullptr, false, std::string());
  }

  errno = 0;
  int error = 0;
  // A page too big to hold in memory is a failing page, as in the extended pass.
  try {
    if (RewritePageToText(context, input_file, after, url_count, byte_count) != kRewriteEndReached) {
      error = ErrnoOr(EIO);
    } else if (before && !ReadPageText(input_file, *before)) {
      error = ErrnoOr(EIO);
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  } catch (const std::length_error&) {
    error = ENOMEM;  // a text longer than a string can hold
  }
  fclose(input_file);
  if (error != 0) {
    ReportPage(page, error);
    if (before) before->clear();
    if (after) after->clear();
    return kConvertFailed;
  }
  // The backup of a page the real run converts: a folder in its place would fail the page, a
  // backup there would be replaced.
  if (!options.redirecting && options.make_baks && url_count != 0) {
    const PlatNameKind older = PlatKindOf((std::string(name) + kBakSuffix).c_str());
    if (older == kPlatNameDirectory) {
      ReportPage(page, kErrorNoBackup);
      if (before) before->clear();
      if (after) after->clear();
      return kConvertFailed;
    }
    if ((older == kPlatNameFile || older == kPlatNameLink) && options.backup_replaced) *options.backup_replaced = true;
  }
  // A page another program changed meanwhile would not be replaced by the real run either.
  if ((options.redirecting || url_count != 0) && !PageUnchanged(page, page.name)) {
    ReportPage(page, kErrorPageChanged);
    if (before) before->clear();
    if (after) after->clear();
    return kConvertFailed;
  }
  return kConvertDone;
}
