// block_pass.cpp: the pass's start, its blocks, and the search chosen for them.
#include "engine/classic/block_pass.h"

#include <string.h>

#include "engine/classic/look_behind.h"
#include "engine/classic/output_area.h"
#include "engine/classic/search_widths.h"
#include "engine/classic/value_capture.h"
#include "engine/rewrite_tuning.h"

namespace rewriter {
namespace {

// Completes no pattern, so nothing can match across the beginning of the page.
constexpr char kLookBehindStart[] = " Hacking? ";

// Set by tests to try the narrower searches; 0 is no limit.
int search_limit = 0;

}  // namespace

SearchKind ChosenSearch() {
#ifdef ZOLVANE_REWRITER_AVX2
  static const bool has_avx2 = HasAvx2();
  if (has_avx2 && (search_limit == 0 || search_limit >= 32)) return kSearch32;
#endif
#ifdef ZOLVANE_REWRITER_SSE2
  if (search_limit == 0 || search_limit >= 16) return kSearch16;
#endif
  return kSearchByteAtATime;
}

void StartPass(PassState& state, const PageContext& context, const RewriteTarget& target, int64_t& url_count) {
  memcpy(state.look_behind, kLookBehindStart, sizeof state.look_behind);
  state.in_tag = false;
  state.in_comment = false;
  state.capture_state = kCopying;
  state.value_buffer[0] = '\0';
  state.value_length = 0;
  state.value_too_long = false;
  state.value_has_zero = false;
  state.byte_counter = 0;
  state.context = &context;
  LookAtPage(context, state.page);
  state.output_file = target.file;
  state.output_in_memory = target.in_memory;
  state.output_text = target.text;
  state.output_fails_at = -1;
  state.url_count = &url_count;
  state.length = 0;
  state.base = 0;
  state.pending = 0;
  state.failed_after = -1;
  state.listing = context.listing;
  state.output_copy = context.output_copy;
  if (state.output_copy) {
    state.output_copy->text.clear();
    state.output_copy->whole = true;
  }
  state.value_output_begin = 0;
  state.value_page_begin = 0;
  if (state.listing) state.listing->Restart();
}

bool PassBlock(PassState& state, SearchKind search) {
  state.pending = 0;
  state.block[-2] = state.block[-1] = ' ';  // the bytes before the block: see acting_bytes.h
  bool scanned;
  switch (search) {
#ifdef ZOLVANE_REWRITER_AVX2
    case kSearch32: scanned = ScanBlock32(state); break;
#endif
#ifdef ZOLVANE_REWRITER_SSE2
    case kSearch16: scanned = ScanBlock16(state); break;
#endif
    default: scanned = ScanBlockByteAtATime(state); break;
  }
  if (!scanned) return false;
  // The rest of the block is held, or goes out as read (also what is left once a value outgrew
  // value_buffer here).
  if (state.capture_state == kCapturing && !state.value_too_long &&
      !HoldBytes(state, state.pending, state.length))
    return false;
  if (!(state.capture_state == kCapturing && !state.value_too_long) &&
      !EmitRun(state, state.pending, state.length))
    return false;
  if (state.length > 0) {
    char look_behind[kLookBehindLength + 1];
    LookBehindAt(state, state.length - 1, look_behind);
    memcpy(state.look_behind, look_behind, sizeof look_behind);
  }
  return true;
}

bool PassBytes(PassState& state, const Byte* bytes, size_t length, SearchKind search) {
  for (size_t done = 0; done < length;) {
    const size_t part = length - done < kRewriteBlockSize ? length - done : kRewriteBlockSize;
    // The block has room on either side that the scan uses; the bytes are copied into it.
    memcpy(state.block, bytes + done, part);
    state.base = state.byte_counter;
    state.length = part;
    state.byte_counter += static_cast<int64_t>(part);
    if (!PassBlock(state, search)) return false;
    done += part;
  }
  return true;
}

void LookBehindAfter(const char* carried, const Byte* bytes, size_t length, char* look_behind) {
  int filled = kLookBehindLength;
  for (size_t i = length; i > 0 && filled > 0; --i)
    if (!IsWhiteSpace(bytes[i - 1])) look_behind[--filled] = static_cast<char>(bytes[i - 1]);
  memcpy(look_behind, carried + (kLookBehindLength - filled), static_cast<size_t>(filled));
  look_behind[kLookBehindLength] = '\0';
}

}  // namespace rewriter

void RewriteLimitSearch(int widest) { rewriter::search_limit = widest; }
