// rewrite_tuning.h: the double-quoted pass's settings that tests change, to pass pages with each
// search and across the edges of segments. The pass defines them (block_pass.cpp, segments.cpp);
// page_rewriter.h hands them on to its callers.
#ifndef ZOLVANE_ENGINE_REWRITE_TUNING_H
#define ZOLVANE_ENGINE_REWRITE_TUNING_H

#include <cstddef>

// Tests: the widest search for the acting bytes the pass may use, in bytes at a time (32, 16 or
// 1; narrower where the build or processor lacks it), or 0 for the widest there is (the default).
// The output is the same whichever is used.
void RewriteLimitSearch(int widest);

// Tests: a page given threads to spare (PageContext::pass_helpers) goes on in segments once after
// bytes are passed, reading size bytes for each; the output is the same whatever they are.
// 2 MiB and 256 KiB unless set.
void RewriteSetSegments(size_t after, size_t size);

#endif
