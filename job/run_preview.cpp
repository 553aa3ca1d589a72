// run_preview.cpp: a run that writes nothing, and the diff of what it would change.
#include "job/run_preview.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/placement/full_path.h"
#include "engine/text_helpers.h"
#include "job/directory_scan.h"
#include "job/run_values.h"
#include "job/unified_diff.h"
#include "platform/platform.h"

namespace {
// Read by the worker only; set before it starts.
bool preview_on = false;
DiffSink diff_sink = nullptr;
void* diff_context = nullptr;

// The page's path below the web root as a diff names it.
std::string DiffPath(const char* name) {
  char below[kDirSize];
  StripWebRoot(WalkCurrentDir(), below);
  std::string path = below;
  for (char& c : path)
    if (IsPlatformSeparator(c)) c = '/';
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return path + name;
}
}  // namespace

void UsePreview(bool dry_run, DiffSink sink, void* context, bool tree_root_to_be_made) {
  preview_on = dry_run || sink != nullptr;
  PreviewStartRun(tree_root_to_be_made);
  diff_sink = sink;
  diff_context = context;
}

bool PreviewRun() { return preview_on; }

bool PreviewPrintsDiffs() { return diff_sink != nullptr; }

ConvertResult PreviewPage(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count) {
  if (!diff_sink) return PreviewFile(name, context, options, questions, url_count, byte_count, nullptr, nullptr);
  std::string before;
  std::string after;
  ConvertResult result = PreviewFile(name, context, options, questions, url_count, byte_count, &before, &after);
  // In place a page without converted URLs is left as it is, whatever the pass gave.
  if (result != kConvertDone || (!options.redirecting && url_count == 0)) return result;
  std::string diff;
  // A diff left out must not pass for a page without changes: the page is reported instead.
  const auto no_memory = [&] {
    char full_path[1024];
    FormFullPath(name, full_path, sizeof full_path);
    questions.file_error(full_path, ENOMEM);
    return kConvertFailed;
  };
  try {
    AppendUnifiedDiff(before, after, DiffPath(name), diff);
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::length_error&) {
    return no_memory();  // a diff longer than a string can hold
  }
  if (!diff.empty()) diff_sink(diff.data(), diff.size(), diff_context);
  return result;
}
