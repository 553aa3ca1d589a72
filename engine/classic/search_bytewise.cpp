// search_bytewise.cpp: the scan of a block with the search a byte at a time, the one every build
// has and the one the wider searches are tested against.
#include "engine/classic/block_scan.h"
#include "engine/classic/search_widths.h"

namespace rewriter {

ZOLVANE_FLATTEN bool ScanBlockByteAtATime(PassState& state) { return ScanBlock<ByteAtATime>(state); }

}  // namespace rewriter
