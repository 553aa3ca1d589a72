// extended_window.h: the extended pass over a page bigger than its window, holding a fixed
// window of the page whatever its size.
#ifndef ZOLVANE_ENGINE_EXTENDED_WINDOW_H
#define ZOLVANE_ENGINE_EXTENDED_WINDOW_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/page_context.h"
#include "engine/rewrite_types.h"

// The window unless a test sets another: 64 MiB.
constexpr size_t kExtendedWindowDefault = size_t{64} << 20;

// The window's size now; a page bigger than this is converted through the window.
size_t ExtendedWindow();

// The extended pass of the page of input_file through the window, whose bytes window_bytes holds.
// output gets the converted text; with output_file set, the text goes there in pieces as it is
// made and output keeps only what was not written yet. The output and counts are those of the
// whole-page pass, for every page whose every tag, style sheet and comment with a server directive
// is shorter than half the window (comments, scripts and other raw text may be of any length); a
// longer one may fail the page (kRewriteReadFailed, kErrorMarkupTooLong), and does from the
// window's size on.
// kRewriteReadFailed or kRewriteWriteFailed with errno as the stream left it; urls and bytes are
// set only when the end is reached.
RewriteOutcome RewriteExtendedWindowed(const PageContext& context, FILE* input_file, std::string& window_bytes,
                                       std::string& output, FILE* output_file, int64_t* urls, int64_t* bytes);

// The page's first <base href> as the extended pass finds it, read through the window from the
// file's start: where its value begins in the page and its text; false when it has none (or its
// markup is longer than the window can show). The file is rewound.
bool FirstBaseHrefOfFile(FILE* input_file, int64_t* href_at, std::string* href);

#endif
