// search_sse2.cpp: the scan of a block with the search 16 bytes at a time (SSE2).
#include "engine/classic/search_widths.h"

#ifdef ZOLVANE_REWRITER_SSE2

#include <emmintrin.h>

#include <cstdint>

#include "engine/classic/block_scan.h"
#include "engine/classic/wide_search.h"

namespace rewriter {
namespace {

// Supplies the 16-byte vector operations as static functions, which WideSearch takes as a template
// argument and ScanBlock16 then runs through the shared ScanBlock.
struct Sse2 {
  using Vector = __m128i;
  static constexpr size_t kWidth = 16;
  // An unaligned load: at may be any address, but all 16 bytes from it must be readable.
  static Vector Load(const Byte* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static Vector Splat(char c) { return _mm_set1_epi8(c); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Max(Vector a, Vector b) { return _mm_max_epu8(a, b); }
  static Vector Sub(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
  // Takes each byte's top bit, the first byte in bit 0: a match in byte 3 alone gives 8, and bits
  // 16 to 31 stay zero.
  static uint32_t Mask(Vector v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
};

}  // namespace

ZOLVANE_FLATTEN bool ScanBlock16(PassState& state) { return ScanBlock<WideSearch<Sse2>>(state); }

}  // namespace rewriter

#endif
