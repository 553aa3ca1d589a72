// segments.cpp: the segments of a long page, read and cut where a helper can begin.
#include "engine/classic/segments.h"

#include <string.h>

#include "engine/classic/block_pass.h"
#include "engine/rewrite_tuning.h"

namespace rewriter {
namespace {

size_t segments_after = size_t{2} << 20;
size_t segment_size = size_t{256} << 10;

// Where to cut length bytes: just before the last '<' of their last quarter, else after them all.
size_t CutAt(const Byte* bytes, size_t length) {
  const size_t from = length - length / 4;
  // Stopping at i > 1 keeps the cut at 1 or more, so no segment comes out empty. With length 1000,
  // bytes 999 down to 750 are tried.
  for (size_t i = length; i > from && i > 1; --i)
    if (bytes[i - 1] == '<') return i - 1;
  return length;
}

}  // namespace

size_t SegmentsAfter() { return segments_after; }
size_t SegmentSize() { return segment_size; }

// Bytes left after the last cut go in front of the newly read ones, so the segments join up
// without gap or overlap.
bool ReadSegment(SegmentReader& reader, Segment& segment) {
  if (reader.ended && reader.tail.empty()) return false;
  const size_t carried = reader.tail.size();
  segment.bytes.resize(carried + segment_size);
  if (carried > 0) memcpy(segment.bytes.data(), reader.tail.data(), carried);
  size_t got = 0;
  if (!reader.ended) {
    got = fread(segment.bytes.data() + carried, 1, segment_size, reader.input);
    // A short read means end or error; bytes that arrived before an error still go out as the last
    // segment.
    if (got < segment_size) {
      reader.ended = true;
      reader.read_failed = ferror(reader.input) != 0;
    }
  }
  const size_t length = carried + got;
  if (length == 0) return false;
  // The last segment is not cut, which leaves the tail empty and makes the next call return false.
  const size_t cut = reader.ended ? length : CutAt(segment.bytes.data(), length);
  reader.tail.assign(segment.bytes.begin() + static_cast<ptrdiff_t>(cut),
                     segment.bytes.begin() + static_cast<ptrdiff_t>(length));
  // The tail's bytes also remain in segment.bytes, so length, not bytes.size(), marks the
  // segment's end.
  segment.length = cut;
  segment.base = reader.base;
  segment.guessable = segment.bytes[0] == '<';
  // Must precede the update below, which moves the reader's look-behind past this segment.
  memcpy(segment.look_behind, reader.look_behind, sizeof segment.look_behind);
  char after[kLookBehindLength + 1];
  LookBehindAfter(reader.look_behind, segment.bytes.data(), cut, after);
  memcpy(reader.look_behind, after, sizeof after);
  reader.base += static_cast<int64_t>(cut);
  return true;
}

}  // namespace rewriter

void RewriteSetSegments(size_t after, size_t size) {
  rewriter::segments_after = after;
  rewriter::segment_size = size;
}
