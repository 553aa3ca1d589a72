// search_avx2.cpp: the scan of a block with the search 32 bytes at a time (AVX2), and the test of
// whether the processor has it.
//
// Everything between the target pragmas is compiled for AVX2, so it runs only after HasAvx2 said
// yes. What it defines has internal linkage (ScanBlock32 aside), and every header with inline
// functions of external linkage, or with functions defined elsewhere, is included before the
// pragmas: otherwise the linker could pick an AVX2 copy of such a function for the whole
// program, or take a declaration for another version of its function.
#include "engine/classic/search_widths.h"

#ifdef ZOLVANE_REWRITER_AVX2

#include <immintrin.h>
#if !defined(__GNUC__) && !defined(__clang__)
#include <intrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/classic/output_area.h"
#include "engine/rewrite_types.h"
#include "engine/url/relative_url.h"
#include "engine/classic/rewrite_pass.h"
#include "engine/text_helpers.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "engine/classic/block_scan.h"
#include "engine/classic/wide_search.h"

namespace rewriter {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr size_t kWidth = 32;
  static Vector Load(const Byte* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static Vector Splat(char c) { return _mm256_set1_epi8(c); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Max(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
  static Vector Sub(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
  static uint32_t Mask(Vector v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
};

}  // namespace

ZOLVANE_FLATTEN bool ScanBlock32(PassState& state) { return ScanBlock<WideSearch<Avx2>>(state); }

}  // namespace rewriter

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace rewriter {

bool HasAvx2() {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_cpu_supports("avx2");
#else
  int info[4];
  __cpuid(info, 1);
  const bool os_saves_ymm = (info[2] & (1 << 27)) != 0 && (_xgetbv(0) & 6) == 6;
  __cpuidex(info, 7, 0);
  return os_saves_ymm && (info[1] & (1 << 5)) != 0;
#endif
}

}  // namespace rewriter

#endif
