// page_rewriter.cpp: the one-pass copy of a page that converts the double-quoted values of the
// recognised URL attributes inside tags and server-side include directives.
#include "engine/page_rewriter.h"

#include <string.h>

#include "engine/relative_url.h"
#include "job/job_state.h"

namespace {

constexpr int kLookBehindLength = 10;
// Completes no pattern, so nothing can match across the beginning of the page.
constexpr char kLookBehindStart[] = " Hacking? ";
constexpr int kValueMax = kValueSize - 1;

// Tested in this order; the first match decides, and all have the same effect.
const char* const kAttributePatterns[] = {
    "href=\"", "src=\"", "usemap=\"", "cgi=\"", "codebase=\"", "action=\"", "ckground=\"",
};

enum CaptureState { kCopying = 0, kCapturing = 1, kOpeningQuote = 2 };

// Everything one pass knows; it starts afresh for every page. The state changes only at the
// bytes ActOnByte looks at and at every non-blank byte (the look-behind), which is what a faster
// pass that copies whole runs between such bytes has to keep in step.
struct PassState {
  char look_behind[kLookBehindLength + 1];
  bool in_tag;
  bool in_comment;
  int capture_state;
  char value_buffer[kValueSize];
  int value_length;
  // Set once a value outgrows value_buffer: its bytes have gone out as read, and it stays as it is.
  bool value_too_long;
  // A zero byte would cut the text that ConvertUrl sees; such a value stays as it was read.
  bool value_has_zero;
  int64_t byte_counter;
};

void StartPass(PassState& state) {
  memcpy(state.look_behind, kLookBehindStart, sizeof state.look_behind);
  state.in_tag = false;
  state.in_comment = false;
  state.capture_state = kCopying;
  state.value_buffer[0] = '\0';
  state.value_length = 0;
  state.value_too_long = false;
  state.value_has_zero = false;
  state.byte_counter = 0;
}

bool IsWhiteSpace(int byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

void ShiftIntoLookBehind(PassState& state, int byte) {
  memmove(state.look_behind, state.look_behind + 1, kLookBehindLength - 1);
  state.look_behind[kLookBehindLength - 1] = static_cast<char>(byte);
}

// The suffix test over a text of known length, so that a zero byte is a byte like any other.
bool EndsWithNoCaseIn(const char* text, size_t text_length, const char* suffix) {
  const size_t suffix_length = strlen(suffix);
  if (suffix_length > text_length) return false;
  const char* tail = text + (text_length - suffix_length);
  for (size_t i = 0; i < suffix_length; ++i) {
    char a = tail[i];
    char b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + ('a' - 'A'));
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + ('a' - 'A'));
    if (a != b) return false;
  }
  return true;
}

// The look-behind is always ten bytes: a zero byte read into it must not hide the bytes after it.
bool LookBehindEndsWith(const PassState& state, const char* pattern) {
  return EndsWithNoCaseIn(state.look_behind, kLookBehindLength, pattern);
}

bool EndsWithAttributePattern(const PassState& state) {
  for (const char* pattern : kAttributePatterns)
    if (LookBehindEndsWith(state, pattern)) return true;
  return false;
}

// Writes out the value that the closing quote has just completed: converted when it is a whole
// text, as read otherwise.
void FinishValue(PassState& state, FILE* output_file, int64_t& url_count) {
  const int length = state.value_length;
  const bool too_long = state.value_too_long;
  const bool has_zero = state.value_has_zero;
  state.capture_state = kCopying;
  state.value_length = 0;
  state.value_too_long = false;
  state.value_has_zero = false;
  if (too_long) return;  // already written byte by byte
  state.value_buffer[length] = '\0';
  if (has_zero) {
    fwrite(state.value_buffer, 1, static_cast<size_t>(length), output_file);
    return;
  }
  ConvertUrl(state.value_buffer, url_count);
  fwrite(state.value_buffer, 1, strlen(state.value_buffer), output_file);
}

// Step 4: the few bytes that change the state.
void ActOnByte(PassState& state, int byte, FILE* output_file, int64_t& url_count) {
  switch (byte) {
    case '-':
      if (!state.in_comment && LookBehindEndsWith(state, "<!-")) state.in_comment = true;
      break;
    case '#':
      // A directive is scanned like a tag: in_tag is still set from its '<'.
      if (state.in_comment && LookBehindEndsWith(state, "<!--#")) state.in_comment = false;
      break;
    case '<':
      if (!state.in_comment) state.in_tag = true;
      break;
    case '>':
      if (!state.in_comment) {
        state.in_tag = false;
      } else if (LookBehindEndsWith(state, "-->")) {
        state.in_tag = false;
        state.in_comment = false;
      }
      break;
    case '"':
      if (state.capture_state != kCopying) {
        FinishValue(state, output_file, url_count);
      } else if (EndsWithAttributePattern(state) && state.in_tag && !state.in_comment) {
        state.capture_state = kOpeningQuote;
      }
      break;
    default:
      break;
  }
}

// Step 5: the byte goes to the output, or into the value being captured.
void PlaceByte(PassState& state, int byte, FILE* output_file) {
  switch (state.capture_state) {
    case kCopying:
      putc(byte, output_file);
      break;
    case kOpeningQuote:
      putc(byte, output_file);
      state.capture_state = kCapturing;
      break;
    case kCapturing:
      if (state.value_too_long) {
        putc(byte, output_file);
      } else if (state.value_length == kValueMax) {
        // Too long to convert: what was held goes out unchanged, and so does the rest as it comes.
        fwrite(state.value_buffer, 1, static_cast<size_t>(state.value_length), output_file);
        putc(byte, output_file);
        state.value_too_long = true;
      } else {
        if (byte == 0) state.value_has_zero = true;
        state.value_buffer[state.value_length++] = static_cast<char>(byte);
      }
      break;
  }
}

}  // namespace

RewriteOutcome RewritePage(FILE* input_file, FILE* output_file, int64_t& url_count, int64_t& byte_count) {
  PassState state;
  StartPass(state);
  rewind(input_file);

  for (;;) {
    // 1. Read the next byte.
    const int byte = getc(input_file);
    if (byte == EOF) {
      if (ferror(input_file)) return kRewriteReadFailed;
      break;
    }
    // 2. Count it.
    ++state.byte_counter;
    // 3. Non-blank bytes move the look-behind.
    if (!IsWhiteSpace(byte)) ShiftIntoLookBehind(state, byte);
    // 4. Act on it.
    ActOnByte(state, byte, output_file, url_count);
    // 5. Place it.
    PlaceByte(state, byte, output_file);
    // 6. A failed write stops the pass right here.
    if (ferror(output_file)) return kRewriteWriteFailed;
  }

  // End step. A value still open at the end goes out as it was read, so that no byte is lost.
  if (state.capture_state == kCapturing && !state.value_too_long)
    fwrite(state.value_buffer, 1, static_cast<size_t>(state.value_length), output_file);
  // A write error that the stream's buffer still hides would otherwise show only at its close,
  // after the statistics had counted the page.
  if (fflush(output_file) != 0 || ferror(output_file)) return kRewriteWriteFailed;

  byte_count = state.byte_counter;
  job_statistics.bytes_processed += byte_count;
  job_statistics.urls_converted += url_count;
  return kRewriteEndReached;
}

bool EndsWithNoCase(const char* text, const char* suffix) {
  return EndsWithNoCaseIn(text, strlen(text), suffix);
}
