// link_resolution.cpp: a link's text resolved as a browser resolves it against its page, for the
// link report. Every link of every page comes through here, so a path is one string worked on in
// place rather than a list of names.
#include "job/link_resolution.h"

#include <algorithm>
#include <cstring>

#include "engine/url/network_path.h"
#include "engine/url/site_address.h"
#include "engine/text_helpers.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether text is lower (lower case) without regard to case.
bool SameNoCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (LowerAscii(text[i]) != lower[i]) return false;
  return true;
}

// Dot segments as a browser reads them, escaped dots included.
bool IsDot(std::string_view part) { return part == "." || SameNoCase(part, "%2e"); }
bool IsDotDot(std::string_view part) {
  return part == ".." || SameNoCase(part, ".%2e") || SameNoCase(part, "%2e.") || SameNoCase(part, "%2e%2e");
}

// Appends a name of a URL's path, decoded, and its '/'. A byte that cannot stand in a file name
// (an escaped separator, a zero byte) becomes a zero byte, which no name on disk holds: such a
// path names nothing, and the name still counts as one should a later ".." drop it.
void AppendName(std::string_view part, std::string* names) {
  for (size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == '%' && i + 2 < part.size() && HexValue(part[i + 1]) >= 0 && HexValue(part[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(part[i + 1]) * 16 + HexValue(part[i + 2]));
      i += 2;
    }
    names->push_back(c == '/' || c == '\\' ? '\0' : c);
  }
  names->push_back('/');
}

// Cuts the last name (and its '/') off names.
void DropLastName(std::string* names) {
  if (names->size() < 2) {
    names->clear();
    return;
  }
  const size_t before = names->rfind('/', names->size() - 2);
  names->resize(before == std::string::npos ? 0 : before + 1);
}

// A link to a host: "//host/...", or a spelling a browser reads so ("/\\host", "/&#47;host").
bool IsNetworkPath(const std::string& link) { return NetworkPathHost(link.data(), link.size()) != 0; }

// The path part of a link: up to its query or fragment.
std::string_view PathOf(std::string_view link) { return link.substr(0, link.find_first_of("?#")); }

// Takes the names of path onto *names (from the host's root) as a browser takes them, and leaves
// there the result below the web root; *folder tells that it names a folder. False when it lies
// outside the Base URL's path.
bool ResolvePath(const LinkSite& site, std::string_view path, std::string* names, bool* folder) {
  *folder = false;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    const std::string_view part = path.substr(start, i - start);
    const bool last = i == path.size();
    start = i + 1;
    if (part.empty() || IsDot(part)) {
      *folder = last || *folder;
    } else if (IsDotDot(part)) {
      DropLastName(names);
      *folder = last || *folder;
    } else {
      AppendName(part, names);
      *folder = false;
    }
  }
  if (names->compare(0, site.base_path.size(), site.base_path) != 0) return false;
  names->erase(0, site.base_path.size());
  if (names->empty()) *folder = true;
  return true;
}

// Resolves a link's path against its page's base into *names; false when it lies outside the copy.
bool ResolveLinkPath(const LinkSite& site, std::string_view path, const PageBase& where, std::string* names,
                     bool* folder) {
  if (IsSeparator(path[0])) {
    names->clear();
    return ResolvePath(site, path.substr(1), names, folder);
  }
  *names = where.folder;
  return ResolvePath(site, path, names, folder);
}

// What a browser makes of a URL's text: leading and trailing blanks and control bytes dropped,
// tabs and line ends inside removed.
std::string Cleaned(std::string_view link) {
  size_t begin = 0, end = link.size();
  while (begin < end && static_cast<unsigned char>(link[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(link[end - 1]) <= ' ') --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i)
    if (link[i] != '\t' && link[i] != '\n' && link[i] != '\r') out += link[i];
  return out;
}

}  // namespace

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

LinkSite LinkSiteOf(const std::string& base_url, const std::vector<std::string>& aliases) {
  LinkSite site;
  site.base_url = base_url;
  site.aliases = aliases;
  const char* slash = strchr(base_url.c_str(), '/');
  if (!slash) return site;
  std::string_view path(slash + 1);
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (i > start) AppendName(path.substr(start, i - start), &site.base_path);
    start = i + 1;
  }
  return site;
}

bool ResolveLink(const LinkSite& site, std::string_view value, const PageBase& where, LinkTarget* out) {
  const std::string link = Cleaned(value);
  if (link.empty()) return false;
  if (ExtendedSitePath(link.c_str(), site.base_url.c_str(), site.aliases) ||
      NetworkSitePath(link.c_str(), site.base_url.c_str(), site.aliases)) {
    out->known = kAbsolute;
    return true;
  }
  // Other hosts (also "//host/..." in any spelling a browser reads so), and every other scheme,
  // lead outside the copy; so does every relative link under a base that leads elsewhere.
  if (BeginsWithScheme(link) || IsNetworkPath(link) || where.elsewhere) return false;

  const size_t hash = link.find('#');
  out->has_fragment = hash != std::string::npos;
  if (out->has_fragment) out->fragment = PercentDecoded(std::string_view(link).substr(hash + 1));
  const std::string_view path = PathOf(link);
  out->known = kNoProblem;
  if (path.empty()) {
    // The page itself (or its base); without a fragment to find in it, it is there.
    if (!out->has_fragment || out->fragment.empty()) return false;
    out->path = where.self;
    out->folder = where.self_folder;
    out->of_page = true;
    return true;
  }
  // Outside the Base URL's path lies no file of the copy, and a name holding a separator or a
  // zero byte names nothing on disk.
  if (!ResolveLinkPath(site, path, where, &out->path, &out->folder) || out->path.find('\0') != std::string::npos)
    out->known = kMissing;
  return true;
}

PageBase PageWithoutBase(const LinkSite& site, const std::string& page_folder, const std::string& page_name) {
  PageBase where;
  where.folder = site.base_path + page_folder;
  where.self = page_folder + page_name + '/';
  return where;
}

PageBase PageBaseOf(const LinkSite& site, const std::string& page_folder, const std::string& page_name,
                    const std::string* base_href) {
  PageBase where = PageWithoutBase(site, page_folder, page_name);
  if (!base_href) return where;
  const std::string href = Cleaned(*base_href);
  if (href.empty()) return where;
  std::string below;
  bool folder = false;
  bool inside;
  const char* site_path = ExtendedSitePath(href.c_str(), site.base_url.c_str(), site.aliases);
  if (!site_path) site_path = NetworkSitePath(href.c_str(), site.base_url.c_str(), site.aliases);
  if (site_path) {
    const std::string_view path = PathOf(site_path);
    below = site.base_path;
    inside = ResolvePath(site, path.empty() ? path : path.substr(1), &below, &folder);
  } else if (BeginsWithScheme(href) || IsNetworkPath(href)) {
    where.elsewhere = true;
    return where;
  } else {
    const std::string_view path = PathOf(href);
    if (path.empty()) return where;
    inside = ResolveLinkPath(site, path, where, &below, &folder);
  }
  if (!inside) {
    where.elsewhere = true;  // a folder of the host outside the copy: nothing to look up there
    return where;
  }
  where.self = below;
  where.self_folder = folder;
  where.self_is_page = false;
  if (!folder) DropLastName(&below);  // the base's file name is not its folder
  where.folder = site.base_path + below;
  return where;
}
