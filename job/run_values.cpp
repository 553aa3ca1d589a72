// run_values.cpp: a request's texts into the run's fields.
#include "job/run_values.h"

#include <cstring>

namespace {
// Strictly less, since the field also holds the terminator: a filter of 253 characters fits
// kFilterSize (254), one of 254 does not.
bool Fits(const std::string& text, size_t field_size) { return text.size() < field_size; }
}  // namespace

bool RunTextsFor(const RunRequest& request, RunTexts* texts) {
  // All four are checked before the first copy: a refusal leaves texts untouched, and the strcpy
  // calls below have no bound of their own.
  if (!Fits(request.filter, kFilterSize) || !Fits(request.web_root_dir, kDirSize) ||
      !Fits(request.starting_dir, kDirSize) || !Fits(request.base_url, kBaseUrlSize))
    return false;
  strcpy(texts->filter, request.filter.c_str());
  strcpy(texts->web_root_dir, request.web_root_dir.c_str());
  strcpy(texts->starting_dir, request.starting_dir.c_str());
  strcpy(texts->base_url, request.base_url.c_str());
  texts->include_subdirs = request.include_subdirs;
  return true;
}
