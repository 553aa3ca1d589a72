// page_rewriter.h: one pass over a page, copying it and converting recognised attribute values.
#ifndef ZOLVANE_ENGINE_PAGE_REWRITER_H
#define ZOLVANE_ENGINE_PAGE_REWRITER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/page_context.h"
#include "engine/rewrite_tuning.h"
#include "engine/rewrite_types.h"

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

// RewritePage into memory: text (replaced) gets the converted page, or nothing when it is nullptr.
// Nothing is written anywhere, so the outcome is kRewriteEndReached or kRewriteReadFailed, or
// kRewriteWriteFailed with ENOMEM when the text outgrows the memory.
RewriteOutcome RewritePageToText(const PageContext& context, FILE* input_file, std::string* text,
                                 int64_t& url_count, int64_t& byte_count);

#endif
