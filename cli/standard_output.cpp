// standard_output.cpp: standard output written whole, and its first failure kept.
#include "cli/standard_output.h"

#include <cerrno>
#include <mutex>

#include "cli/error_words.h"

namespace {
// Writes text to one stream under a lock and keeps the first failure, after which further writes
// are refused until OutputUseStream clears it.
std::mutex output_lock;
FILE* stream = nullptr;  // standard output unless a test gave another
int failure = 0;
}  // namespace

void OutputUseStream(FILE* use) {
  const std::lock_guard<std::mutex> hold(output_lock);
  stream = use;
  failure = 0;
}

bool OutputWrite(const char* text, size_t length) {
  const std::lock_guard<std::mutex> hold(output_lock);
  if (failure != 0) return false;
  FILE* out = stream ? stream : stdout;
  // Cleared so that an errno left by an earlier call is not taken for this failure; if the failed
  // call sets none, EIO stands in and failure still becomes nonzero.
  errno = 0;
  if (fwrite(text, 1, length, out) != length || fflush(out) != 0) failure = errno != 0 ? errno : EIO;
  return failure == 0;
}

bool OutputWrite(const std::string& text) { return OutputWrite(text.data(), text.size()); }

int OutputFailure() {
  const std::lock_guard<std::mutex> hold(output_lock);
  return failure;
}

std::string OutputFailureLine() {
  const int error = OutputFailure();
  if (error == 0 || error == EPIPE) return "";
  return "zolvane-cli: standard output: " + ErrorInWords(error);
}
