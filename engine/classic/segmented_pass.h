// segmented_pass.h: the rest of a long page passed in segments, each on whichever of a few
// threads is free, and put out in the page's order exactly as one pass would put it out.
#ifndef ZOLVANE_ENGINE_SEGMENTED_PASS_H
#define ZOLVANE_ENGINE_SEGMENTED_PASS_H

#include <cstdio>

#include "engine/classic/block_pass.h"
#include "engine/rewrite_types.h"
#include "engine/classic/rewrite_pass.h"

namespace rewriter {

enum SegmentsOutcome {
  kSegmentsNotTaken,    // no thread to spare: the pass goes on as it was, nothing read
  kSegmentsEndReached,  // the page's end: state is as after its last byte
  kSegmentsReadFailed,  // a read failed: every byte before it is placed, and state is as after it
  kSegmentsWriteFailed  // a write failed: state says where the pass stops (failed_after)
};

// Whether the pass in state, at a block's end, may go on in segments: a long page, written to a
// stream, whose values convert without looking at the file system, in a run without a link
// report, and threads to spare.
bool SegmentsWanted(const PassState& state, const RewriteTarget& target);

// Passes the rest of input_file, from state.byte_counter on, in segments. Each segment that begins
// with '<' is passed by a helper thread from the state a '<' outside any comment and value starts;
// its output stands once the segment before ends in such a state, and the segment is passed again
// in this thread otherwise, as is every other segment. Output and failures are as the one pass
// gives them.
SegmentsOutcome PassRestInSegments(PassState& state, FILE* input_file, SearchKind search);

}  // namespace rewriter

#endif
