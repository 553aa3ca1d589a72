// error_words.cpp: error numbers of the job into the words zolvane-cli shows.
#include "cli/error_words.h"

#include <cstring>

#include "engine/placement_errors.h"
#include "job/activity_log.h"
#include "platform/platform.h"

namespace {
// The program's own numbers begin here; ErrorText knows them.
constexpr int kOwnErrorsFrom = 1000;

// The runtime's text, or the number said in words where even that has none.
std::string RuntimeWords(int error_number) {
  const char* text = strerror(error_number);
  if (text && *text) return text;
  return "error number " + std::to_string(error_number);
}
}  // namespace

std::string ErrorInWords(int error_number, bool directory_creation) {
  if (error_number >= kOwnErrorsFrom) return ErrorText(error_number);
  if (directory_creation && error_number > 0 && error_number % kDirectoryErrorFactor == 0)
    return SystemCodeWords(error_number / kDirectoryErrorFactor);
  return RuntimeWords(error_number);
}
