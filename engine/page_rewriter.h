// page_rewriter.h: one pass over a page, copying it and converting recognised attribute values.
#ifndef ZOLVANE_ENGINE_PAGE_REWRITER_H
#define ZOLVANE_ENGINE_PAGE_REWRITER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/page_context.h"

enum RewriteOutcome { kRewriteEndReached = 0, kRewriteReadFailed = 1, kRewriteWriteFailed = 2 };

// The pass reads the page in blocks of this many bytes (tests place patterns across its edges).
constexpr size_t kRewriteBlockSize = 128 * 1024;

// Rewinds input_file and copies it to output_file, converting the double-quoted values of the
// recognised URL attributes with ConvertUrl for the page context describes. url_count is raised
// for each converted value; byte_count receives the bytes read, only when the end is reached.
// With the context's extended link forms on, the extended pass (extended_pass.h) does it instead.
// Pages on different threads may be rewritten at the same time: each pass holds work areas of
// its own for the page; kRewriteReadFailed with ENOMEM when there is no memory for them, before
// anything is written, or for what the pass keeps of the page (the listing of the link report, the
// extended pass's texts), url_count then as it was; the caller removes what was written.
RewriteOutcome RewritePage(const PageContext& context, FILE* input_file, FILE* output_file, int64_t& url_count,
                           int64_t& byte_count);

// Where a pass puts the converted page: the stream file, or, in_memory, the string text (nullptr
// for a pass whose output is only counted, never kept).
struct RewriteTarget {
  FILE* file = nullptr;
  std::string* text = nullptr;
  bool in_memory = false;
};

// RewritePage into memory: text (replaced) gets the converted page, or nothing when it is nullptr.
// Nothing is written anywhere, so the outcome is kRewriteEndReached or kRewriteReadFailed, or
// kRewriteWriteFailed with ENOMEM when the text outgrows the memory.
RewriteOutcome RewritePageToText(const PageContext& context, FILE* input_file, std::string* text,
                                 int64_t& url_count, int64_t& byte_count);

// Tests: the widest search for the acting bytes the pass may use, in bytes at a time (32, 16 or
// 1; narrower where the build or processor lacks it), or 0 for the widest there is (the default).
// The output is the same whichever is used.
void RewriteLimitSearch(int widest);

// Tests: a page given threads to spare (PageContext::pass_helpers) goes on in segments once after
// bytes are passed, reading size bytes for each; the output is the same whatever they are.
// 2 MiB and 256 KiB unless set.
void RewriteSetSegments(size_t after, size_t size);

#endif
