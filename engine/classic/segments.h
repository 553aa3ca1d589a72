// segments.h: a long page's segments, what the pass carries from one into the next, and how
// they are read and cut.
#ifndef ZOLVANE_ENGINE_SEGMENTS_H
#define ZOLVANE_ENGINE_SEGMENTS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/classic/rewrite_pass.h"

namespace rewriter {

// A page goes on in segments once this much of it is passed (RewriteSetSegments).
size_t SegmentsAfter();
// The bytes read for each segment; it is cut back to its last '<' in its last quarter.
size_t SegmentSize();

// Who has a segment: it waits for a helper, one thread has taken it, or a helper has passed it.
enum SegmentStage { kSegmentWaiting, kSegmentTaken, kSegmentDone };

// One stretch of the page, as read, and what a helper's pass of it gave.
struct Segment {
  std::vector<Byte> bytes;
  size_t length = 0;
  int64_t base = 0;  // the page offset of its first byte
  // The look-behind before its first byte, from the bytes before it.
  char look_behind[kLookBehindLength + 1];
  // It begins with '<': a helper may pass it from the guessed state.
  bool guessable = false;
  bool handed = false;  // to the helpers
  SegmentStage stage = kSegmentWaiting;
  // A helper's pass: whether it went through (only memory can fail it), its output, the URLs it
  // converted and the state after its last byte.
  bool passed = false;
  std::string output;
  int64_t url_count = 0;
  CarriedState end;
};

// Where the next segment is read from, and what the bytes before it left.
struct SegmentReader {
  FILE* input;
  std::vector<Byte> tail;  // read, after the last cut
  int64_t base;
  char look_behind[kLookBehindLength + 1];
  bool ended = false;
  bool read_failed = false;
};

// Reads the next segment into segment: false with nothing read once the page has ended.
bool ReadSegment(SegmentReader& reader, Segment& segment);

}  // namespace rewriter

#endif
