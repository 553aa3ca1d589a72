// run_preview.cpp: a run that writes nothing, and the diff of what it would change.
#include "job/run_preview.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/placement/full_path.h"
#include "engine/text_helpers.h"
#include "job/unified_diff.h"
#include "platform/platform.h"

namespace {
// The page's path below the web root as a diff names it.
std::string DiffPath(const char* below, const char* name) {
  std::string path = below;
  for (char& c : path)
    if (IsPlatformSeparator(c)) c = '/';
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return path + name;
}
}  // namespace

ConvertResult PreviewPage(const RunPreview& preview, const char* name, const char* below, const PageContext& context,
                          const PlacementOptions& options, const PlacementQuestions& questions, int64_t& url_count,
                          int64_t& byte_count) {
  if (!preview.diff_sink)
    return PreviewFile(name, context, options, questions, url_count, byte_count, nullptr, nullptr);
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
    AppendUnifiedDiff(before, after, DiffPath(below, name), diff);
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::length_error&) {
    return no_memory();  // a diff longer than a string can hold
  }
  if (!diff.empty()) preview.diff_sink(diff.data(), diff.size(), preview.diff_context);
  return result;
}
