// block_pass.h: the steps of the double-quoted pass that every way of running it shares: its
// start, one block, and a stretch of the page already in memory, block by block.
#ifndef ZOLVANE_ENGINE_BLOCK_PASS_H
#define ZOLVANE_ENGINE_BLOCK_PASS_H

#include <cstddef>
#include <cstdint>

#include "engine/page_context.h"
#include "engine/rewrite_types.h"
#include "engine/classic/rewrite_pass.h"

namespace rewriter {

enum SearchKind { kSearchByteAtATime, kSearch16, kSearch32 };

// The widest search that the build, the processor and RewriteLimitSearch allow.
SearchKind ChosenSearch();

// The state at the page's first byte, placing into target and counting into url_count. The work
// areas are the caller's (StartOutput).
void StartPass(PassState& state, const PageContext& context, const RewriteTarget& target, int64_t& url_count);

// One block (state.block, state.length bytes from page offset state.base): the acting bytes in
// order, then what is left goes out or is held; the look-behind at its end is carried on. False
// once a write failed.
bool PassBlock(PassState& state, SearchKind search);

// Passes length bytes of the page that lie in memory at bytes, the page's bytes from
// state.byte_counter on, in blocks as read from the file; the byte counter adds them. False once
// a write failed.
bool PassBytes(PassState& state, const Byte* bytes, size_t length, SearchKind search);

// The look-behind after length bytes at bytes, continued from carried (both kLookBehindLength
// bytes and a terminator).
void LookBehindAfter(const char* carried, const Byte* bytes, size_t length, char* look_behind);

}  // namespace rewriter

#endif
