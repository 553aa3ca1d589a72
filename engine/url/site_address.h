// site_address.h: the extended spellings of a URL of the site: "http://", "https://" or "//" in
// front of the Base URL or one of the site's other addresses, in any letter case, with or without
// the scheme's default port.
#ifndef ZOLVANE_ENGINE_SITE_ADDRESS_H
#define ZOLVANE_ENGINE_SITE_ADDRESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/page_context.h"
#include "engine/rewrite_types.h"

// Where the site path of value begins (a separator or the end of value) when value names the
// site in one of the extended spellings; nullptr otherwise. An address is a host, compared
// without case, and an optional path, compared byte for byte; the bytes after the match are left
// as they are.
const char* ExtendedSitePath(const char* value, const char* base_url, const std::vector<std::string>& aliases);

// Where the site path of value begins when it is a link to a host in any spelling a browser reads
// as "//" (network_path.h) and the host is the site's, as ExtendedSitePath matches "//" and the
// rest; nullptr otherwise.
const char* NetworkSitePath(const char* value, const char* base_url, const std::vector<std::string>& aliases);

// ConvertUrl with the extended spellings as well: a value in area (kValueSize bytes) that names
// the site is rebased onto the page and counted. A protocol-relative value ("//host/...") of
// another host, in any spelling a browser reads as "//", stays as it is: it is not a root-relative
// one.
void ConvertUrlExtended(const PageContext& context, char* value, int64_t& url_count);
// The same with what depends on the page alone worked out once for it, by LookAtPage on the same
// context (relative_url.h), and value's length up to its zero byte: a pass converting many values
// hands them to each.
void ConvertUrlExtended(const PageContext& context, const PageArithmetic& page, char* value, size_t length,
                        int64_t& url_count);

#endif
