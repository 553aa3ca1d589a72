// extended_pass.h: the page pass of the extended link forms: attribute values as an HTML
// tokenizer reads them, in every quoting, with the modern URL attributes, srcset lists and the
// refresh's url=. Used only when the run's link forms turn the extension on.
#ifndef ZOLVANE_ENGINE_EXTENDED_PASS_H
#define ZOLVANE_ENGINE_EXTENDED_PASS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/page_context.h"
#include "engine/rewrite_types.h"

// RewritePage's contract with the extended forms: the page is read whole, converted in memory and
// written in one piece; a page bigger than the pass's window (64 MiB) is read through the window
// instead, its converted text written as it is made, and kept whole only where it goes into
// memory or into the link report's listing. The outcome, url_count and byte_count are as RewritePage gives them; on a
// failure neither count is touched.
RewriteOutcome RewritePageExtended(const PageContext& context, FILE* input_file, const RewriteTarget& target,
                                   int64_t& url_count, int64_t& byte_count);

// The conversion of the length bytes at page into output (replaced); the number of URLs converted.
// Every byte outside a converted URL is copied as it is.
int64_t RewriteTextExtended(const PageContext& context, const char* page, size_t length, std::string* output);

// How the extended pass reads an attribute's value, by the attribute's name in any case: one link,
// a list of links (srcset candidates, ping), a style sheet's declarations (links in url()), or
// none of these (data on <object> and a refresh's content are read only on their own elements).
enum LinkAttributeRole { kNotALinkAttribute, kOneLink, kLinkList, kStyleLinks };
LinkAttributeRole ExtendedAttributeRole(const char* name, size_t length);

// As above (ValueSpan, rewrite_types.h), and adds to considered the value of every attribute of every start tag the pass read
// as markup, a duplicate attribute left out as the tokenizer leaves it out. For the tests, which
// compare that reading with another tokenizer's.
int64_t RewriteTextExtended(const PageContext& context, const char* page, size_t length, std::string* output,
                            std::vector<ValueSpan>* considered);

// Where the href value (quotes excluded) of the document's first <base href> lies in the length
// bytes at page, as a browser finds it and this pass takes it: not a <base> in a comment, raw text,
// SVG or MathML, a <template> or a <noscript>. False when there is none.
bool FirstBaseHref(const char* page, size_t length, size_t* href, size_t* href_end);

// Tests: the window of the extended pass (extended_window.h) is bytes (at least 1 KiB; 0 for the
// default), so that pages of a few windows can be compared with the whole-page reading.
void RewriteSetExtendedWindow(size_t bytes);

#endif
