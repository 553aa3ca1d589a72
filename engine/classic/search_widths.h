// search_widths.h: which widths of the search for the acting bytes this build has, and the scan
// of one block with each; the pass picks one at run time.
#ifndef ZOLVANE_ENGINE_SEARCH_WIDTHS_H
#define ZOLVANE_ENGINE_SEARCH_WIDTHS_H

#include "engine/classic/rewrite_pass.h"

// 16 bytes at a time wherever the build may assume the processor has SSE2.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZOLVANE_REWRITER_SSE2 1
#endif

// 32 bytes at a time on x86 (64- and 32-bit), compiled beside the 16-byte search and used only
// where the processor has AVX2.
#if defined(ZOLVANE_REWRITER_SSE2) && \
    (defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86))
#define ZOLVANE_REWRITER_AVX2 1
#endif

// Each scan gets the search, and all the scan calls in the pass, inlined into it.
#if defined(__GNUC__) || defined(__clang__)
#define ZOLVANE_FLATTEN __attribute__((flatten))
#else
#define ZOLVANE_FLATTEN
#endif

namespace rewriter {

// The acting bytes of the block in state, in order, handled as the pass defines; false once a
// write failed. All give the same result.
bool ScanBlockByteAtATime(PassState& state);
#ifdef ZOLVANE_REWRITER_SSE2
bool ScanBlock16(PassState& state);
#endif
#ifdef ZOLVANE_REWRITER_AVX2
bool ScanBlock32(PassState& state);
// Whether the processor and the system have what ScanBlock32 needs.
bool HasAvx2();
#endif

}  // namespace rewriter

#endif
