// site_address.cpp: matching of the site's addresses in every spelling the extension accepts.
#include "engine/url/site_address.h"

#include <string.h>

#include "engine/url/link_fitting.h"
#include "engine/url/network_path.h"
#include "engine/url/relative_url.h"
#include "engine/text_helpers.h"

namespace {

enum Scheme { kSchemeHttp, kSchemeHttps, kSchemeRelative };

// The scheme in front of value (length: how many of its first 8 bytes come before its zero byte)
// and where the host begins; false for any other value.
bool SchemeOf(const char* value, size_t length, Scheme* scheme, const char** host) {
  if (StartsWithNoCaseIn(value, length, "http://")) {
    *scheme = kSchemeHttp;
    *host = value + 7;
  } else if (StartsWithNoCaseIn(value, length, "https://")) {
    *scheme = kSchemeHttps;
    *host = value + 8;
  } else if (value[0] == '/' && value[1] == '/') {
    *scheme = kSchemeRelative;
    *host = value + 2;
  } else {
    return false;
  }
  return true;
}

// Past a default port of the scheme at text (":80" after http, ":443" after https, either after
// "//"), or text itself when there is none; what follows is checked by the caller.
const char* PastDefaultPort(const char* text, Scheme scheme) {
  if (scheme != kSchemeHttps && strncmp(text, ":80", 3) == 0) return text + 3;
  if (scheme != kSchemeHttp && strncmp(text, ":443", 4) == 0) return text + 4;
  return text;
}

bool EndsAddress(char c) { return c == '\0' || IsSeparator(c); }

// The site path after host when it begins with address (host without case, an optional default
// port, then the address's path byte for byte, ending where a separator or the value ends).
const char* MatchAddress(const char* host, Scheme scheme, const char* address) {
  const char* slash = strchr(address, '/');
  const size_t host_length = slash ? static_cast<size_t>(slash - address) : strlen(address);
  if (host_length == 0) return nullptr;
  for (size_t i = 0; i < host_length; ++i)
    if (host[i] == '\0' || LowerAscii(host[i]) != LowerAscii(address[i])) return nullptr;
  const char* after = PastDefaultPort(host + host_length, scheme);
  if (slash) {
    const size_t path_length = strlen(slash);
    if (strncmp(after, slash, path_length) != 0) return nullptr;
    after += path_length;
  }
  return EndsAddress(*after) ? after : nullptr;
}

// ExtendedSitePath, the value's length known (of its first 8 bytes, at least).
const char* ExtendedSitePathIn(const char* value, size_t length, const char* base_url,
                               const std::vector<std::string>& aliases) {
  Scheme scheme;
  const char* host;
  if (!SchemeOf(value, length < 8 ? length : 8, &scheme, &host)) return nullptr;
  if (const char* site_path = MatchAddress(host, scheme, base_url)) return site_path;
  for (const std::string& alias : aliases)
    if (const char* site_path = MatchAddress(host, scheme, alias.c_str())) return site_path;
  return nullptr;
}

}  // namespace

const char* ExtendedSitePath(const char* value, const char* base_url, const std::vector<std::string>& aliases) {
  return ExtendedSitePathIn(value, strnlen(value, 8), base_url, aliases);
}

const char* NetworkSitePath(const char* value, const char* base_url, const std::vector<std::string>& aliases) {
  const size_t length = strlen(value);
  const size_t host = NetworkPathHost(value, length);
  if (host == 0) return nullptr;
  // The same link written with two plain slashes, which no longer than the value fits its area.
  char spelled[kValueSize];
  if (length - host + 2 >= sizeof spelled) return nullptr;
  spelled[0] = spelled[1] = '/';
  memcpy(spelled + 2, value + host, length - host + 1);
  const char* site_path = ExtendedSitePath(spelled, base_url, aliases);
  return site_path ? value + host + (site_path - (spelled + 2)) : nullptr;
}

void ConvertUrlExtended(const PageContext& context, const PageArithmetic& page, char* value, size_t length,
                        int64_t& url_count) {
  static const std::vector<std::string> kNoAliases;
  const std::vector<std::string>& aliases = context.link_forms ? context.link_forms->aliases : kNoAliases;
  // The site path lies in value: its length is what is left of value's.
  const auto rest = [value, length](const char* site_path) { return length - static_cast<size_t>(site_path - value); };
  if (const char* site_path = ExtendedSitePathIn(value, length, context.base_url, aliases)) {
    ReplaceWithSiteLink(context, page, value, site_path, rest(site_path), url_count);
    return;
  }
  // A link to another host stays as it is, in whatever spelling: it is not a root-relative one.
  if (NetworkPathHost(value, length)) {
    if (const char* site_path = NetworkSitePath(value, context.base_url, aliases))
      ReplaceWithSiteLink(context, page, value, site_path, rest(site_path), url_count);
    return;
  }
  // A relative link is right as it is, unless the copy saved its file under another name.
  if (FitRelativeLink(context, value, url_count)) return;
  ConvertUrl(context, page, value, length, url_count);
}

void ConvertUrlExtended(const PageContext& context, char* value, int64_t& url_count) {
  PageArithmetic page;
  LookAtPage(context, page);
  ConvertUrlExtended(context, page, value, strlen(value), url_count);
}
