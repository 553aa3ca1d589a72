// page_rewriter.cpp: the one-pass copy of a page that converts the double-quoted values of the
// recognised URL attributes inside tags and server-side include directives.
//
// The pass is defined byte by byte (read, count, look-behind, act, place, check the output), and
// gives exactly that result; it only does the work in bigger pieces:
// - Reading: the page comes in blocks of kRewriteBlockSize bytes; the byte counter adds each block.
// - Look-behind: only five bytes ('-', '#', '<', '>', '"') ever act, and only they read the
//   look-behind. It is therefore worked out where such a byte needs it (the last ten non-blank bytes
//   before and at its position, continued from the look-behind carried over from the previous block)
//   instead of being shifted for every byte (look_behind.h).
// - Acting: the bytes between two acting bytes change nothing, so each 64-byte chunk is searched for
//   the acting bytes at once (32 or 16 bytes at a time, as the processor allows). Outside a comment,
//   '<' and '>' only set or clear in_tag: the last of them before a position decides, so only '"'
//   and '-' are looked at one by one, and only those whose two bytes before can lead to a pattern.
//   Inside a comment only '>' and '#' can act. The scan is block_scan.h; what it searches for is
//   acting_bytes.h, the search of every vector width wide_search.h, and each width has its own
//   file (search_bytewise.cpp, search_sse2.cpp, search_avx2.cpp), chosen here at run time.
// - Placing: bytes that go out as read (copied text, and the rest of a value that grew too long) are
//   placed as whole runs; a run ends at the opening quote of a value. A value that lies whole in
//   the block is converted from there, its result made straight in output_area; one that began in
//   an earlier block is held in value_buffer up to its closing quote (value_capture.h). The page's
//   part of the URL arithmetic is worked out once for the pass (PageArithmetic, relative_url.h).
//   What is placed collects in output_area and goes to the stream in big writes; each piece of it
//   remembers the input byte that placed it, so a failed write is traced back to the byte whose
//   placing failed, and the pass stops right after it, with the input left just past that byte and
//   url_count as it was then (output_area.h).
// - Threads: past its first SegmentsAfter bytes, a page whose run has threads to spare goes on in
//   segments that helper threads pass beside each other, put out in the page's order with the
//   same bytes, counts and failures (segmented_pass.cpp).
#include "engine/page_rewriter.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/classic/block_pass.h"
#include "engine/extended/extended_pass.h"
#include "engine/extended/extended_window.h"
#include "engine/classic/output_area.h"
#include "engine/page_listing.h"
#include "engine/classic/rewrite_pass.h"
#include "engine/classic/segmented_pass.h"
#include "engine/spare_areas.h"
#include "platform/platform.h"

using namespace rewriter;

namespace {

// A stream that has failed before the pass fails at its first byte, as the byte-at-a-time pass
// finds (that byte is always copied: nothing can be armed before it).
RewriteOutcome PassIntoFailedStream(FILE* input_file, FILE* output_file) {
  const int byte = getc(input_file);
  if (byte == EOF) {
    if (ferror(input_file)) return kRewriteReadFailed;
    fflush(output_file);
    return kRewriteWriteFailed;
  }
  putc(byte, output_file);
  return kRewriteWriteFailed;
}

// The pass stopped at a failed write: the input is left where the byte-at-a-time pass would have
// stopped, and the write's errno stays.
RewriteOutcome StopAtFailedWrite(FILE* input_file, const PassState& state) {
  const int write_error = errno;
  PlatSeekFile(input_file, state.failed_after);
  errno = write_error;
  return kRewriteWriteFailed;
}

// The pass itself, into either target.
RewriteOutcome RewriteInto(const PageContext& context, FILE* input_file, const RewriteTarget& target,
                           int64_t& url_count, int64_t& byte_count) {
  // The extended link forms have a pass of their own; this one stays the default.
  if (context.link_forms && context.link_forms->extended)
    return RewritePageExtended(context, input_file, target, url_count, byte_count);
  // The areas are this pass's alone: pages on other threads convert at the same time in theirs.
  const HeldAreas<PassAreas> held;
  if (!held.areas) {
    errno = ENOMEM;
    return kRewriteReadFailed;
  }
  PassState state;
  StartPass(state, context, target, url_count);
  StartOutput(state, *held.areas);
  rewind(input_file);
  if (target.in_memory && target.text) target.text->clear();
  FILE* output_file = target.file;
  if (!target.in_memory && ferror(output_file)) return PassIntoFailedStream(input_file, output_file);
  const SearchKind search = ChosenSearch();

  for (;;) {
    // Read the next block and count it; bytes before a failing read are still passed.
    const size_t got = fread(state.block, 1, kRewriteBlockSize, input_file);
    const bool read_failed = got < kRewriteBlockSize && ferror(input_file);
    state.base = state.byte_counter;
    state.length = got;
    state.byte_counter += static_cast<int64_t>(got);
    // Look behind, act, place and check the output for every byte of it.
    if (!PassBlock(state, search)) return StopAtFailedWrite(input_file, state);
    if (read_failed) {
      if (!FlushOutput(state)) return StopAtFailedWrite(input_file, state);
      return kRewriteReadFailed;
    }
    if (got < kRewriteBlockSize) break;
    // A long page goes on in segments on threads the run has to spare, when it has any.
    if (SegmentsWanted(state, target)) {
      const SegmentsOutcome rest = PassRestInSegments(state, input_file, search);
      if (rest == kSegmentsWriteFailed) return StopAtFailedWrite(input_file, state);
      if (rest == kSegmentsReadFailed) {
        if (!FlushOutput(state)) return StopAtFailedWrite(input_file, state);
        return kRewriteReadFailed;
      }
      if (rest == kSegmentsEndReached) break;
    }
  }

  // At the end: a value still open goes out as it was read, so that no byte is lost.
  if (state.capture_state == kCapturing && !state.value_too_long &&
      !Place(state, state.value_buffer, static_cast<size_t>(state.value_length), state.byte_counter - 1, false))
    return StopAtFailedWrite(input_file, state);
  if (!FlushOutput(state)) return StopAtFailedWrite(input_file, state);
  // A write error that the stream's buffer still hides would otherwise show only at its close,
  // after the caller had counted the page.
  if (!target.in_memory && (fflush(output_file) != 0 || ferror(output_file))) return kRewriteWriteFailed;

  byte_count = state.byte_counter;
  return kRewriteEndReached;
}

// A listing for the page of input_file: the links resolve against the page's first <base href>,
// which both passes take where the extended pass finds it, before they pass the page.
void StartListing(PageListing& listing, FILE* input_file) {
  listing.Start();
  int64_t href_at = 0;
  std::string href;
  if (FirstBaseHrefOfFile(input_file, &href_at, &href)) listing.SetBase(href_at, std::move(href));
}

// The pass, where memory for what it keeps of the page (the link report's listing, a text in
// memory, the extended pass's texts) may run out: the page then fails with ENOMEM, its counts
// untouched, and the caller removes what was written.
RewriteOutcome GuardedRewrite(const PageContext& context, FILE* input_file, const RewriteTarget& target,
                              int64_t& url_count, int64_t& byte_count) {
  const int64_t urls_before = url_count;
  const auto no_memory = [&] {
    url_count = urls_before;
    if (context.listing) context.listing->Clear();
    errno = ENOMEM;
    return kRewriteReadFailed;
  };
  try {
    if (context.listing) StartListing(*context.listing, input_file);
    const RewriteOutcome outcome = RewriteInto(context, input_file, target, url_count, byte_count);
    if (context.listing && outcome == kRewriteEndReached) context.listing->Finish();
    return outcome;
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::length_error&) {
    return no_memory();  // a text longer than a string can hold (a 32-bit build's big page)
  }
}

}  // namespace

RewriteOutcome RewritePage(const PageContext& context, FILE* input_file, FILE* output_file, int64_t& url_count,
                           int64_t& byte_count) {
  RewriteTarget target;
  target.file = output_file;
  return GuardedRewrite(context, input_file, target, url_count, byte_count);
}

RewriteOutcome RewritePageToText(const PageContext& context, FILE* input_file, std::string* text,
                                 int64_t& url_count, int64_t& byte_count) {
  RewriteTarget target;
  target.text = text;
  target.in_memory = true;
  return GuardedRewrite(context, input_file, target, url_count, byte_count);
}
