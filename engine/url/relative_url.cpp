// relative_url.cpp: decides whether an attribute value is a URL of the site, and where its site
// path begins, and has it rebased onto the page's directory (site_rebase.h). What depends only on
// the page is worked out once for it (LookAtPage), by the pass that converts it.
#include "engine/url/relative_url.h"
#include "engine/url/folder_index.h"
#include "engine/url/link_fitting.h"
#include "engine/url/network_path.h"
#include "engine/url/site_rebase.h"
#include "engine/text_helpers.h"

#include <string.h>

#include <string>

namespace {

// Does the text of text_length characters begin with the length characters of prefix (no zero
// byte among them), as a whole (MatchesWhole)?
bool MatchesWholeIn(const char* text, size_t text_length, const char* prefix, size_t length) {
  return text_length >= length && memcmp(text, prefix, length) == 0 &&
         (text_length == length || IsSeparator(text[length]));
}

// Where the site path of a link to a host begins (the host at host, rest characters of it and
// what follows) when the host is the Base URL's, as "http:" and the link would be; nullptr when it
// is another host.
const char* SitePathOfHost(const PageArithmetic& page, const char* host, size_t rest) {
  if (page.base_url && MatchesWholeIn(host, rest, page.base_url, page.base_url_length))
    return host + page.base_url_length;
  return nullptr;
}

// Where the site path of a value of length characters (no zero byte among them) begins when it is
// a URL of the site, or nullptr when it stays as it is.
const char* SitePathOf(const PageArithmetic& page, const char* value, size_t length) {
  // A link to a host ("//host/...", in any spelling a browser reads so): of the site only when the
  // host is the Base URL's; never a root-relative one.
  if (const size_t host = NetworkPathHost(value, length)) return SitePathOfHost(page, value + host, length - host);
  // A root-relative URL: always converted, rebased from below the Base URL's path when it lies
  // there, else as if the web root were the server's root.
  if (length > 0 && value[0] == '/') {
    if (page.base_url_path &&
        MatchesWholeIn(value, length, page.base_url_path, page.base_url_path_length))
      return value + page.base_url_path_length;
    return value;
  }
  // An absolute URL in lower-case "http:".
  if (length >= 6 && memcmp(value, "http:/", 6) == 0) {
    // "http:" and a link to a host: "http://host/...", or a spelling a browser reads so.
    if (const size_t host = NetworkPathHost(value + 5, length - 5))
      return SitePathOfHost(page, value + 5 + host, length - 5 - host);
    // "http:" with one '/': a root-relative URL with the scheme in front, whatever the Base URL.
    return value + 5;
  }
  // Anything else stays as it is.
  return nullptr;
}

// The Base URL's lengths alone, for a conversion that rebases through ReplaceWithSiteLink.
void LookAtBaseUrl(const PageContext& context, PageArithmetic& page) {
  page.base_url = context.base_url;
  page.base_url_length = context.base_url ? strlen(context.base_url) : 0;
  page.base_url_path = context.base_url_path;
  page.base_url_path_length = context.base_url_path ? strlen(context.base_url_path) : 0;
}

}  // namespace

void LookAtPage(const PageContext& context, PageArithmetic& page) {
  LookAtBaseUrl(context, page);
  LookAtPageDirectory(context.relative_dir, page, true);
  if (context.base_names_file) page.empty_result = "./";
  page.plain_links = !context.link_forms || context.link_forms->index_file.empty();
}

int ConvertValueInto(const PageArithmetic& page, const char* value, size_t length, char* out, int64_t& url_count) {
  const char* site_path = SitePathOf(page, value, length);
  if (!site_path) return -1;
  const int converted = RebaseOnto(page, site_path, length - static_cast<size_t>(site_path - value), out);
  if (converted >= 0) ++url_count;
  return converted;
}

namespace {

// The rebase of a site path of site_length characters onto the page, terminated in value's area;
// false, value as it was, when it would not fit.
bool RebaseIntoValue(const PageArithmetic& page, const char* site_path, size_t site_length, char* value) {
  const int length = RebaseOnto(page, site_path, site_length, value);
  if (length < 0) return false;
  value[length] = '\0';
  return true;
}

// What one value's conversion needs of the page, without the table of the way upward, which pays
// only for a page's many values.
void LookAtPageForOneValue(const PageContext& context, PageArithmetic& page) {
  LookAtBaseUrl(context, page);
  LookAtPageDirectory(context.relative_dir, page, false);
  if (context.base_names_file) page.empty_result = "./";
  page.plain_links = !context.link_forms || context.link_forms->index_file.empty();
}

}  // namespace

void ReplaceWithSiteLink(const PageContext& context, const PageArithmetic& page, char* value, const char* site_path,
                         size_t site_length, int64_t& url_count) {
  if (FitSiteLink(context, value, site_path, url_count)) return;
  if (page.plain_links) {
    if (RebaseIntoValue(page, site_path, site_length, value)) ++url_count;
    return;
  }
  // The rebase overwrites the site path, which tells the folder that the index file is looked for in.
  const std::string target(site_path, site_length);
  if (!RebaseIntoValue(page, target.c_str(), site_length, value)) return;
  ++url_count;
  AppendIndexFile(context, target.c_str(), value);
}

void ReplaceWithSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count) {
  PageArithmetic page;
  LookAtPageForOneValue(context, page);
  ReplaceWithSiteLink(context, page, value, site_path, strlen(site_path), url_count);
}

void ConvertUrl(const PageContext& context, const PageArithmetic& page, char* value, size_t length,
                int64_t& url_count) {
  if (const char* site_path = SitePathOf(page, value, length))
    ReplaceWithSiteLink(context, page, value, site_path, length - static_cast<size_t>(site_path - value), url_count);
}

void ConvertUrl(const PageContext& context, char* value, int64_t& url_count) {
  PageArithmetic page;
  LookAtBaseUrl(context, page);
  const size_t length = strlen(value);
  if (const char* site_path = SitePathOf(page, value, length)) {
    LookAtPageForOneValue(context, page);
    ReplaceWithSiteLink(context, page, value, site_path, length - static_cast<size_t>(site_path - value), url_count);
  }
}
