// page_rewriter.cpp: the one-pass copy of a page that converts the double-quoted values of the
// recognised URL attributes inside tags and server-side include directives.
//
// The pass is defined byte by byte (read, count, look-behind, act, place, check the output), and
// gives exactly that result; it only does the work in bigger pieces:
// - Reading: the page comes in blocks of kRewriteBlockSize bytes; the byte counter adds each block.
// - Look-behind: only five bytes ('-', '#', '<', '>', '"') ever act, and only they read the
//   look-behind. It is therefore worked out where such a byte needs it (the last ten non-blank bytes
//   before and at its position, continued from the look-behind carried over from the previous block)
//   instead of being shifted for every byte.
// - Acting: the bytes between two acting bytes change nothing, so each 64-byte chunk is searched for
//   the acting bytes at once (32 or 16 bytes at a time, as the processor allows). Outside a comment,
//   '<' and '>' only set or clear in_tag: the last of them before a position decides, so only '"'
//   and '-' are looked at one by one, and only those whose two bytes before can lead to a pattern.
//   Inside a comment only '>' and '#' can act.
// - Placing: bytes that go out as read (copied text, and the rest of a value that grew too long) are
//   placed as whole runs; a run ends at the opening quote of a value, which is then held in
//   value_buffer up to its closing quote. What is placed collects in output_area and goes to the
//   stream in big writes; each piece of it remembers the input byte that placed it, so a failed
//   write is traced back to the byte whose placing failed, and the pass stops right after it, with
//   the input left just past that byte and url_count as it was then.
#include "engine/page_rewriter.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define ZOLVANE_REWRITER_SSE2 1
#endif

// The 32-byte search is compiled beside the 16-byte one and chosen at run time.
#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define ZOLVANE_REWRITER_AVX2 1
#if defined(__GNUC__) || defined(__clang__)
#define ZOLVANE_AVX2 __attribute__((target("avx2")))
#else
#include <intrin.h>
#define ZOLVANE_AVX2
#endif
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZOLVANE_FLATTEN __attribute__((flatten))
#else
#define ZOLVANE_FLATTEN
#endif

#include "engine/relative_url.h"

namespace {

using Byte = unsigned char;

constexpr int kLookBehindLength = 10;
// Completes no pattern, so nothing can match across the beginning of the page.
constexpr char kLookBehindStart[] = " Hacking? ";
constexpr int kValueMax = kValueSize - 1;
constexpr size_t kChunk = 64;

// Tested in this order; the first match decides, and all have the same effect.
const char* const kAttributePatterns[] = {
    "href=\"", "src=\"", "usemap=\"", "cgi=\"", "codebase=\"", "action=\"", "ckground=\"",
};

enum CaptureState { kCopying = 0, kCapturing = 1, kOpeningQuote = 2 };

// The block being worked on, with room before it for the byte before its first (the search reads
// it) and after it for the last chunk to be loaded whole. The pass runs on the worker thread only.
Byte block_area[kChunk + kRewriteBlockSize + kChunk];
Byte* const block = block_area + kChunk;
// Set by tests to try the narrower searches; 0 is no limit.
int search_limit = 0;

// Everything one pass knows; it starts afresh for every page.
struct PassState {
  // The look-behind at the start of the current block.
  char look_behind[kLookBehindLength + 1];
  bool in_tag;
  bool in_comment;
  int capture_state;
  char value_buffer[kValueSize];
  int value_length;
  // Set once a value outgrows value_buffer: its bytes go out as read, and it stays as it is.
  bool value_too_long;
  // Set once a zero byte is held: it would cut the text that ConvertUrl sees.
  bool value_has_zero;
  int64_t byte_counter;

  const PageContext* context;
  FILE* output_file;
  int64_t* url_count;
  // The current block: its bytes, how many, and the page offset of its first byte.
  size_t length;
  int64_t base;
  // The first byte of the block not yet placed: the start of the run that goes out as read, or
  // (while a value is held) the first byte not yet taken into value_buffer.
  size_t pending;
  // After a failed write: the page offset just past the byte whose placing failed; else -1.
  int64_t failed_after;
};

void StartPass(PassState& state, const PageContext& context, FILE* output_file, int64_t& url_count) {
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
  state.output_file = output_file;
  state.url_count = &url_count;
  state.length = 0;
  state.base = 0;
  state.pending = 0;
  state.failed_after = -1;
}

bool IsWhiteSpace(int byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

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

// The look-behind for the byte at position: the last ten non-blank bytes up to and including it, oldest
// first, continued from the look-behind carried into the block.
void LookBehindAt(const PassState& state, size_t position, char* look_behind) {
  int filled = kLookBehindLength;
  for (size_t i = position + 1; i > 0 && filled > 0; --i) {
    const Byte byte = block[i - 1];
    if (!IsWhiteSpace(byte)) look_behind[--filled] = static_cast<char>(byte);
  }
  // The rest comes from the newest bytes of the carried look-behind.
  memcpy(look_behind, state.look_behind + (kLookBehindLength - filled), static_cast<size_t>(filled));
  look_behind[kLookBehindLength] = '\0';
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Does the look-behind at position end with pattern (at most ten bytes)? The pattern is compared
// from its end with the non-blank bytes going back from position, then with the newest bytes of
// the carried look-behind; the first difference settles it.
bool LookBehindEndsWith(const PassState& state, size_t position, const char* pattern) {
  size_t left = strlen(pattern);
  size_t i = position + 1;
  while (left > 0) {
    while (i > 0 && IsWhiteSpace(block[i - 1])) --i;
    if (i == 0) break;
    if (LowerAscii(static_cast<char>(block[--i])) != LowerAscii(pattern[left - 1])) return false;
    --left;
  }
  for (size_t k = 0; k < left; ++k)
    if (LowerAscii(state.look_behind[kLookBehindLength - left + k]) != LowerAscii(pattern[k])) return false;
  return true;
}

// The nearest non-blank byte before position (its place into position), or -1 when it lies
// before the block.
int NonBlankBefore(size_t& position) {
  for (size_t i = position; i > 0; --i) {
    if (!IsWhiteSpace(block[i - 1])) {
      position = i - 1;
      return block[i - 1];
    }
  }
  return -1;
}

// '-' outside a comment: does the look-behind end with "<!-"? Most dashes follow a letter, which
// settles it at once.
bool OpensComment(const PassState& state, size_t position) {
  size_t at = position;
  const int before = NonBlankBefore(at);
  if (before != '!' && before != -1) return false;
  return LookBehindEndsWith(state, position, "<!-");
}

// The one attribute pattern whose letter before '=' is letter (either case), or nullptr.
const char* PatternWithLastLetter(int letter) {
  switch (letter | 0x20) {
    case 'f': return kAttributePatterns[0];
    case 'c': return kAttributePatterns[1];
    case 'p': return kAttributePatterns[2];
    case 'i': return kAttributePatterns[3];
    case 'e': return kAttributePatterns[4];
    case 'n': return kAttributePatterns[5];
    case 'd': return kAttributePatterns[6];
    default: return nullptr;
  }
}

// '"' in a tag while copying: does the look-behind end with one of the attribute patterns? All of
// them end in a letter, '=' and the quote, and no two share that letter: the two bytes before the
// quote settle most quotes (class="x") and leave at most one pattern to compare.
bool EndsWithAttributePattern(const PassState& state, size_t position) {
  size_t at = position;
  const int equals = NonBlankBefore(at);
  if (equals != '=' && equals != -1) return false;
  if (equals == '=') {
    const int letter = NonBlankBefore(at);
    if (letter != -1) {
      const char* pattern = PatternWithLastLetter(letter);
      return pattern != nullptr && LookBehindEndsWith(state, position, pattern);
    }
  }
  // The bytes before lie in an earlier block: every pattern is compared.
  for (const char* pattern : kAttributePatterns)
    if (LookBehindEndsWith(state, position, pattern)) return true;
  return false;
}

// --- Placing -------------------------------------------------------------------------------------

// What the pass places collects in output_area and goes to the stream in big writes; each piece
// of it remembers the input byte whose placing it is, so that a failed write is still traced back
// to the byte at which the pass as defined would have stopped.
struct OutputPiece {
  size_t end;         // output_area offset just past the piece
  int64_t source;     // page offset of its first byte (as_read) or of the byte that placed it
  bool as_read;       // the piece's bytes are the page's bytes from source on
  int64_t url_count;  // url_count once the piece was placed
};
constexpr size_t kOutputAreaSize = kRewriteBlockSize;
static_assert(kOutputAreaSize >= kRewriteBlockSize && kOutputAreaSize >= kValueSize, "a run or a value fits");
constexpr int kOutputPieces = 4096;
Byte output_area[kOutputAreaSize];
OutputPiece output_pieces[kOutputPieces];
size_t output_used = 0;
int output_piece_count = 0;

// The output check for everything collected: on a failure the pass is to stop right after the byte whose
// placing failed (the first byte not taken, or the last one when the stream took them all and
// still reports an error), with url_count as it was when that byte was placed.
bool FlushOutput(PassState& state) {
  const size_t used = output_used;
  const int pieces = output_piece_count;
  output_used = 0;
  output_piece_count = 0;
  if (used == 0) return true;
  const size_t written = fwrite(output_area, 1, used, state.output_file);
  if (written == used && !ferror(state.output_file)) return true;
  const size_t failing = written < used ? written : used - 1;
  int piece = 0;
  while (piece < pieces - 1 && output_pieces[piece].end <= failing) ++piece;
  const OutputPiece& at = output_pieces[piece];
  const size_t start = piece == 0 ? 0 : output_pieces[piece - 1].end;
  const int64_t byte = at.as_read ? at.source + static_cast<int64_t>(failing - start) : at.source;
  state.failed_after = byte + 1;
  *state.url_count = at.url_count;
  return false;
}

// Places length bytes of data (never more than a block): the page's bytes from page offset source
// on (as_read), or bytes that the byte at source placed.
bool Place(PassState& state, const void* data, size_t length, int64_t source, bool as_read) {
  if (length == 0) return true;
  if ((length > kOutputAreaSize - output_used || output_piece_count == kOutputPieces) && !FlushOutput(state))
    return false;
  memcpy(output_area + output_used, data, length);
  output_used += length;
  output_pieces[output_piece_count++] = OutputPiece{output_used, source, as_read, *state.url_count};
  return true;
}

// Bytes [from, to) of the block go out as read.
bool EmitRun(PassState& state, size_t from, size_t to) {
  return Place(state, block + from, to - from, state.base + static_cast<int64_t>(from), true);
}

// Placing while a value is held: bytes [from, to) join value_buffer. The first byte that does not
// fit makes the value too long: what was held goes out unchanged, and so does the rest as it comes.
bool HoldBytes(PassState& state, size_t from, size_t to) {
  const size_t length = to - from;
  const size_t room = static_cast<size_t>(kValueMax - state.value_length);
  if (length <= room) {
    memcpy(state.value_buffer + state.value_length, block + from, length);
    state.value_length += static_cast<int>(length);
    state.pending = to;
    return true;
  }
  memcpy(state.value_buffer + state.value_length, block + from, room);
  state.value_length = kValueMax;
  const size_t first_over = from + room;
  if (!Place(state, state.value_buffer, static_cast<size_t>(kValueMax), state.base + static_cast<int64_t>(first_over), false))
    return false;
  state.value_too_long = true;
  state.pending = first_over;  // this byte and the rest of the value are a run
  return true;
}

// Acting at the closing quote (position): the value goes out converted when it is a whole text, as
// read otherwise; the quote itself starts the next run.
bool FinishValue(PassState& state, size_t position) {
  const int length = state.value_length;
  const bool too_long = state.value_too_long;
  const bool has_zero = state.value_has_zero;
  state.capture_state = kCopying;
  state.value_length = 0;
  state.value_too_long = false;
  state.value_has_zero = false;
  if (too_long) return true;  // already going out as read; the run goes on
  state.pending = position;
  state.value_buffer[length] = '\0';
  const int64_t failing = state.base + static_cast<int64_t>(position);
  // A zero byte would cut the text that ConvertUrl sees; such a value stays as it was read.
  if (has_zero)
    return Place(state, state.value_buffer, static_cast<size_t>(length), failing, false);
  const int64_t converted_before = *state.url_count;
  ConvertUrl(*state.context, state.value_buffer, *state.url_count);
  // A value that was not converted is as it was read.
  const size_t out_length =
      *state.url_count != converted_before ? strlen(state.value_buffer) : static_cast<size_t>(length);
  return Place(state, state.value_buffer, out_length, failing, false);
}

// Acting and placing at an opening quote (position): it goes out with the run before it, and the value
// after it is held.
bool OpenValue(PassState& state, size_t position) {
  state.capture_state = kOpeningQuote;
  if (!EmitRun(state, state.pending, position + 1)) return false;
  state.capture_state = kCapturing;
  state.pending = position + 1;
  return true;
}

// --- Finding the acting bytes --------------------------------------------------------------------

// Bit sets over one chunk of 64 bytes: bit i stands for the byte at chunk + i.
using Bits = uint64_t;

int LowestBit(Bits bits) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(bits);
#else
  int bit = 0;
  while (!(bits & 1u)) {
    bits >>= 1;
    ++bit;
  }
  return bit;
#endif
}

Bits InsideBlock(const PassState& state, size_t chunk) {
  const size_t left = state.length - chunk;
  return left >= kChunk ? ~Bits{0} : (Bits{1} << left) - 1;
}

// Outside a comment: where '<' and '>' stand, and the '"' and '-' that can act at all, judged by
// the two bytes before them: a quote only after a pattern's last letter and '=', a dash only after
// '!' (white space in between, or control bytes, leave it to the look-behind). Inside a comment:
// the '>' and '#' right after '-' or white space. The two bytes before the block read as white
// space, which leaves the decision there to the look-behind.
struct MarkupBits {
  Bits less;
  Bits greater;
  Bits candidates;
};

bool IsBlankOrControl(Byte byte) { return byte <= ' '; }
// The last letters of the attribute patterns, in either case.
bool IsPatternLetter(Byte byte) {
  const Byte lower = static_cast<Byte>(byte | 0x20);
  return (lower >= 'c' && lower <= 'f') || lower == 'i' || lower == 'n' || lower == 'p';
}
bool MayActInMarkup(Byte byte, Byte before, Byte two_before) {
  if (byte == '"')
    return (before == '=' && (IsPatternLetter(two_before) || IsBlankOrControl(two_before))) ||
           (IsBlankOrControl(before) && (two_before == '=' || IsBlankOrControl(two_before)));
  if (byte == '-')
    return before == '!' || (IsBlankOrControl(before) && (two_before == '!' || IsBlankOrControl(two_before)));
  return false;
}
bool MayPrecedeInComment(Byte byte) { return byte == '-' || IsWhiteSpace(byte); }

// The same bit sets found three ways: a byte at a time, 16 bytes at a time, 32 bytes at a time
// (where the processor has it; chosen once per pass).
struct ByteAtATime {
  static MarkupBits MarkupBitsAt(size_t chunk) {
    MarkupBits bits{0, 0, 0};
    for (size_t i = 0; i < kChunk; ++i) {
      const Byte byte = block[chunk + i];
      const Bits bit = Bits{1} << i;
      if (byte == '<') bits.less |= bit;
      if (byte == '>') bits.greater |= bit;
      if (MayActInMarkup(byte, block[chunk + i - 1], block[chunk + i - 2])) bits.candidates |= bit;
    }
    return bits;
  }
  static Bits CommentBitsAt(size_t chunk) {
    Bits bits = 0;
    for (size_t i = 0; i < kChunk; ++i) {
      const Byte byte = block[chunk + i];
      if ((byte == '>' || byte == '#') && MayPrecedeInComment(block[chunk + i - 1])) bits |= Bits{1} << i;
    }
    return bits;
  }
  static Bits ActingBitsAt(size_t chunk) {
    Bits bits = 0;
    for (size_t i = 0; i < kChunk; ++i) {
      const Byte byte = block[chunk + i];
      if (byte == '<' || byte == '>' || byte == '"' || byte == '-' || byte == '#' || byte == '\0')
        bits |= Bits{1} << i;
    }
    return bits;
  }
};

#ifdef ZOLVANE_REWRITER_SSE2
struct Sse2 {
  static __m128i Load(size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at)); }
  static __m128i Is(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
  // White space and every other byte up to 32: a wider set than white space is harmless where
  // it only lets the look-behind decide.
  static __m128i IsBlankOrControl(__m128i bytes) {
    const __m128i space = _mm_set1_epi8(' ');
    return _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), space);
  }
  static Bits BitsOf(__m128i set, int part) {
    return static_cast<Bits>(static_cast<unsigned>(_mm_movemask_epi8(set))) << (16 * part);
  }
  static __m128i IsPatternLetter(__m128i bytes) {
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i from_c = _mm_sub_epi8(lower, _mm_set1_epi8('c'));
    const __m128i three = _mm_set1_epi8(3);
    const __m128i c_to_f = _mm_cmpeq_epi8(_mm_max_epu8(from_c, three), three);
    return _mm_or_si128(_mm_or_si128(c_to_f, Is(lower, 'i')), _mm_or_si128(Is(lower, 'n'), Is(lower, 'p')));
  }
  static MarkupBits MarkupBitsAt(size_t chunk) {
    MarkupBits bits{0, 0, 0};
    for (int part = 0; part < 4; ++part) {
      const size_t at = chunk + 16 * static_cast<size_t>(part);
      const __m128i bytes = Load(at);
      const __m128i before = Load(at - 1);
      const __m128i two_before = Load(at - 2);
      const __m128i blank = IsBlankOrControl(before);
      const __m128i blank_two = IsBlankOrControl(two_before);
      const __m128i after_equals = _mm_and_si128(Is(before, '='), _mm_or_si128(IsPatternLetter(two_before), blank_two));
      const __m128i after_blank = _mm_and_si128(blank, _mm_or_si128(Is(two_before, '='), blank_two));
      const __m128i quote = _mm_and_si128(Is(bytes, '"'), _mm_or_si128(after_equals, after_blank));
      const __m128i bang_blank = _mm_and_si128(blank, _mm_or_si128(Is(two_before, '!'), blank_two));
      const __m128i dash = _mm_and_si128(Is(bytes, '-'), _mm_or_si128(Is(before, '!'), bang_blank));
      bits.less |= BitsOf(Is(bytes, '<'), part);
      bits.greater |= BitsOf(Is(bytes, '>'), part);
      bits.candidates |= BitsOf(_mm_or_si128(quote, dash), part);
    }
    return bits;
  }
  static Bits CommentBitsAt(size_t chunk) {
    Bits bits = 0;
    for (int part = 0; part < 4; ++part) {
      const size_t at = chunk + 16 * static_cast<size_t>(part);
      const __m128i bytes = Load(at);
      const __m128i before = Load(at - 1);
      const __m128i closer = _mm_or_si128(Is(bytes, '>'), Is(bytes, '#'));
      bits |= BitsOf(_mm_and_si128(closer, _mm_or_si128(Is(before, '-'), IsBlankOrControl(before))), part);
    }
    return bits;
  }
  static Bits ActingBitsAt(size_t chunk) {
    Bits bits = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = Load(chunk + 16 * static_cast<size_t>(part));
      const __m128i angle = _mm_or_si128(Is(bytes, '<'), Is(bytes, '>'));
      const __m128i other = _mm_or_si128(_mm_or_si128(Is(bytes, '"'), Is(bytes, '-')), Is(bytes, '#'));
      bits |= BitsOf(_mm_or_si128(_mm_or_si128(angle, other), Is(bytes, '\0')), part);
    }
    return bits;
  }
};
#endif

#ifdef ZOLVANE_REWRITER_AVX2
struct Avx2 {
  ZOLVANE_AVX2 static __m256i Load(size_t at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + at));
  }
  ZOLVANE_AVX2 static __m256i Is(__m256i bytes, char c) { return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c)); }
  ZOLVANE_AVX2 static __m256i IsBlankOrControl(__m256i bytes) {
    const __m256i space = _mm256_set1_epi8(' ');
    return _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, space), space);
  }
  ZOLVANE_AVX2 static Bits BitsOf(__m256i low, __m256i high) {
    return static_cast<Bits>(static_cast<uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<Bits>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
  }
  ZOLVANE_AVX2 static __m256i IsPatternLetter(__m256i bytes) {
    const __m256i lower = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
    const __m256i from_c = _mm256_sub_epi8(lower, _mm256_set1_epi8('c'));
    const __m256i three = _mm256_set1_epi8(3);
    const __m256i c_to_f = _mm256_cmpeq_epi8(_mm256_max_epu8(from_c, three), three);
    return _mm256_or_si256(_mm256_or_si256(c_to_f, Is(lower, 'i')), _mm256_or_si256(Is(lower, 'n'), Is(lower, 'p')));
  }
  ZOLVANE_AVX2 static MarkupBits MarkupBitsAt(size_t chunk) {
    __m256i less[2], greater[2], candidates[2];
    for (int part = 0; part < 2; ++part) {
      const size_t at = chunk + 32 * static_cast<size_t>(part);
      const __m256i bytes = Load(at);
      const __m256i before = Load(at - 1);
      const __m256i two_before = Load(at - 2);
      const __m256i blank = IsBlankOrControl(before);
      const __m256i blank_two = IsBlankOrControl(two_before);
      const __m256i after_equals =
          _mm256_and_si256(Is(before, '='), _mm256_or_si256(IsPatternLetter(two_before), blank_two));
      const __m256i after_blank = _mm256_and_si256(blank, _mm256_or_si256(Is(two_before, '='), blank_two));
      const __m256i quote = _mm256_and_si256(Is(bytes, '"'), _mm256_or_si256(after_equals, after_blank));
      const __m256i bang_blank = _mm256_and_si256(blank, _mm256_or_si256(Is(two_before, '!'), blank_two));
      const __m256i dash = _mm256_and_si256(Is(bytes, '-'), _mm256_or_si256(Is(before, '!'), bang_blank));
      less[part] = Is(bytes, '<');
      greater[part] = Is(bytes, '>');
      candidates[part] = _mm256_or_si256(quote, dash);
    }
    return MarkupBits{BitsOf(less[0], less[1]), BitsOf(greater[0], greater[1]), BitsOf(candidates[0], candidates[1])};
  }
  ZOLVANE_AVX2 static Bits CommentBitsAt(size_t chunk) {
    __m256i acting[2];
    for (int part = 0; part < 2; ++part) {
      const size_t at = chunk + 32 * static_cast<size_t>(part);
      const __m256i bytes = Load(at);
      const __m256i before = Load(at - 1);
      const __m256i closer = _mm256_or_si256(Is(bytes, '>'), Is(bytes, '#'));
      acting[part] = _mm256_and_si256(closer, _mm256_or_si256(Is(before, '-'), IsBlankOrControl(before)));
    }
    return BitsOf(acting[0], acting[1]);
  }
  ZOLVANE_AVX2 static Bits ActingBitsAt(size_t chunk) {
    __m256i acting[2];
    for (int part = 0; part < 2; ++part) {
      const __m256i bytes = Load(chunk + 32 * static_cast<size_t>(part));
      const __m256i angle = _mm256_or_si256(Is(bytes, '<'), Is(bytes, '>'));
      const __m256i other = _mm256_or_si256(_mm256_or_si256(Is(bytes, '"'), Is(bytes, '-')), Is(bytes, '#'));
      acting[part] = _mm256_or_si256(_mm256_or_si256(angle, other), Is(bytes, '\0'));
    }
    return BitsOf(acting[0], acting[1]);
  }
};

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
#endif

// in_tag after the '<' and '>' of two bit sets (bytes of one chunk, none in a comment): the last
// of them decides, and of two disjoint bit sets the one with the higher last bit is the larger.
bool InTagAfter(bool in_tag, Bits less, Bits greater) {
  return (less | greater) != 0 ? less > greater : in_tag;
}

// Copying outside a comment, from position: '<' and '>' move in_tag, a '"' in a tag may open a
// value, a '-' may open a comment. Returns where the pass goes on, after the byte that changed the
// mode, or the end of the block.
template <typename Find>
size_t ScanMarkup(PassState& state, size_t position) {
  for (size_t chunk = position; chunk < state.length; chunk += kChunk) {
    const Bits inside = InsideBlock(state, chunk);
    const MarkupBits bits = Find::MarkupBitsAt(chunk);
    Bits acting = bits.candidates & inside;
    while (acting != 0) {
      const int bit = LowestBit(acting);
      acting &= acting - 1;
      const Bits before = (Bits{1} << bit) - 1;
      const bool in_tag = InTagAfter(state.in_tag, bits.less & before, bits.greater & before);
      const size_t at = chunk + static_cast<size_t>(bit);
      if (block[at] == '-') {
        if (OpensComment(state, at)) {
          state.in_tag = in_tag;
          state.in_comment = true;
          return at + 1;
        }
      } else if (in_tag && EndsWithAttributePattern(state, at)) {
        state.in_tag = in_tag;
        OpenValue(state, at);
        return at + 1;
      }
    }
    state.in_tag = InTagAfter(state.in_tag, bits.less & inside, bits.greater & inside);
  }
  return state.length;
}

// Copying inside a comment, from position: only "-->" ending in '>' (which also clears in_tag) and
// "<!--#" ending in '#' (a directive, scanned like a tag) end it.
template <typename Find>
size_t ScanComment(PassState& state, size_t position) {
  for (size_t chunk = position; chunk < state.length; chunk += kChunk) {
    Bits acting = Find::CommentBitsAt(chunk) & InsideBlock(state, chunk);
    while (acting != 0) {
      const int bit = LowestBit(acting);
      acting &= acting - 1;
      const size_t at = chunk + static_cast<size_t>(bit);
      if (block[at] == '>') {
        if (LookBehindEndsWith(state, at, "-->")) {
          state.in_tag = false;
          state.in_comment = false;
          return at + 1;
        }
      } else if (LookBehindEndsWith(state, at, "<!--#")) {
        state.in_comment = false;
        return at + 1;
      }
    }
  }
  return state.length;
}

// The next byte at or after position that acts in a value (or is a zero byte), or the end of the
// block.
template <typename Find>
size_t NextActingByte(const PassState& state, size_t position) {
  for (size_t chunk = position; chunk < state.length; chunk += kChunk) {
    const Bits acting = Find::ActingBitsAt(chunk) & InsideBlock(state, chunk);
    if (acting != 0) return chunk + static_cast<size_t>(LowestBit(acting));
  }
  return state.length;
}

// Capturing a value, from position: the next acting byte is handled as acting byte by byte
// handles it. Returns the position after it, or the end of the block.
template <typename Find>
size_t StepInValue(PassState& state, size_t position) {
  const size_t at = NextActingByte<Find>(state, position);
  if (at == state.length) return at;
  if (!state.value_too_long && !HoldBytes(state, state.pending, at)) return state.length;
  switch (block[at]) {
    case '-':
      if (!state.in_comment && OpensComment(state, at)) state.in_comment = true;
      break;
    case '#':
      if (state.in_comment && LookBehindEndsWith(state, at, "<!--#")) state.in_comment = false;
      break;
    case '<':
      if (!state.in_comment) state.in_tag = true;
      break;
    case '>':
      if (!state.in_comment) {
        state.in_tag = false;
      } else if (LookBehindEndsWith(state, at, "-->")) {
        state.in_tag = false;
        state.in_comment = false;
      }
      break;
    case '\0':
      state.value_has_zero = true;
      break;
    default:  // '"': the value is complete
      if (!FinishValue(state, at)) return state.length;
      break;
  }
  // A held value takes this byte too, with the bytes after it; the closing quote starts a run.
  return at + 1;
}

// The acting bytes of one block in order; false once a write failed.
template <typename Find>
bool ScanBlock(PassState& state) {
  size_t position = 0;
  while (position < state.length && state.failed_after < 0) {
    if (state.capture_state != kCopying)
      position = StepInValue<Find>(state, position);
    else if (state.in_comment)
      position = ScanComment<Find>(state, position);
    else
      position = ScanMarkup<Find>(state, position);
  }
  return state.failed_after < 0;
}

// Each kind of search gets its own copy of the scan, with the search inlined into it.
enum SearchKind { kSearchByteAtATime, kSearch16, kSearch32 };

ZOLVANE_FLATTEN bool ScanBlockByteAtATime(PassState& state) { return ScanBlock<ByteAtATime>(state); }
#ifdef ZOLVANE_REWRITER_SSE2
ZOLVANE_FLATTEN bool ScanBlock16(PassState& state) { return ScanBlock<Sse2>(state); }
#endif
#ifdef ZOLVANE_REWRITER_AVX2
ZOLVANE_AVX2 ZOLVANE_FLATTEN bool ScanBlock32(PassState& state) { return ScanBlock<Avx2>(state); }
#endif

// The widest search that the build, the processor and search_limit allow.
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

// One block: the acting bytes in order, then what is left goes out or is held; the look-behind
// at the end of the block is carried into the next one.
bool PassBlock(PassState& state, SearchKind search) {
  state.pending = 0;
  block[-2] = block[-1] = ' ';  // the bytes before the block: see MarkupBits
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
  fseek(input_file, static_cast<long>(state.failed_after), SEEK_SET);
  errno = write_error;
  return kRewriteWriteFailed;
}

}  // namespace

RewriteOutcome RewritePage(const PageContext& context, FILE* input_file, FILE* output_file, int64_t& url_count,
                           int64_t& byte_count) {
  PassState state;
  StartPass(state, context, output_file, url_count);
  output_used = 0;
  output_piece_count = 0;
  rewind(input_file);
  if (ferror(output_file)) return PassIntoFailedStream(input_file, output_file);
  const SearchKind search = ChosenSearch();

  for (;;) {
    // The next block, read and counted; bytes before a failing read are still passed.
    const size_t got = fread(block, 1, kRewriteBlockSize, input_file);
    const bool read_failed = got < kRewriteBlockSize && ferror(input_file);
    state.base = state.byte_counter;
    state.length = got;
    state.byte_counter += static_cast<int64_t>(got);
    // Look-behind, acting, placing and the output check for every byte of it.
    if (!PassBlock(state, search)) return StopAtFailedWrite(input_file, state);
    if (read_failed) {
      if (!FlushOutput(state)) return StopAtFailedWrite(input_file, state);
      return kRewriteReadFailed;
    }
    if (got < kRewriteBlockSize) break;
  }

  // At the end, a value still open goes out as it was read, so that no byte is lost.
  if (state.capture_state == kCapturing && !state.value_too_long &&
      !Place(state, state.value_buffer, static_cast<size_t>(state.value_length), state.byte_counter - 1, false))
    return StopAtFailedWrite(input_file, state);
  if (!FlushOutput(state)) return StopAtFailedWrite(input_file, state);
  // A write error that the stream's buffer still hides would otherwise show only at its close,
  // after the caller had counted the page.
  if (fflush(output_file) != 0 || ferror(output_file)) return kRewriteWriteFailed;

  byte_count = state.byte_counter;
  return kRewriteEndReached;
}

void RewriteLimitSearch(int widest) { search_limit = widest; }

bool EndsWithNoCase(const char* text, const char* suffix) {
  return EndsWithNoCaseIn(text, strlen(text), suffix);
}
