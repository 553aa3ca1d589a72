// link_fitting.cpp: the names a mirroring tool saves a URL under, tried in turn against the copy.
#include "engine/url/link_fitting.h"

#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/url/site_rebase.h"
#include "engine/url/saved_names.h"
#include "engine/site_files.h"
#include "engine/text_helpers.h"

namespace {

// A site link taken apart as a browser reads it: its names decoded, its query, its fragment as
// written.
struct LinkParts {
  std::vector<std::string> names;  // percent-decoded
  // How many of the leading names are the page's own folders, already as the file system spells
  // them (a relative link's): no scheme spells them again.
  size_t names_as_saved = 0;
  bool folder_form = false;        // the path is empty or ends in a separator
  bool has_query = false;
  std::string query;     // percent-decoded
  std::string fragment;  // from its '#', as written
  std::string key_path;  // the site path without fragment, references decoded
};

// False when the link is nothing to fit: a dot segment, an empty name inside the path, or a
// name holding a byte no file name holds.
bool PartsOf(const char* site_path, bool style_sheet, LinkParts* parts) {
  std::string text(site_path);
  const size_t fragment_at = FragmentStart(text, !style_sheet);
  if (fragment_at != std::string::npos) {
    parts->fragment = text.substr(fragment_at);
    text.resize(fragment_at);
  }
  // Character references mean something in markup only; a style sheet's text is taken as it is.
  if (!style_sheet) text = WithReferencesDecoded(text);
  parts->key_path = text;
  const size_t query_at = text.find('?');
  if (query_at != std::string::npos) {
    parts->has_query = true;
    parts->query = PercentDecodedText(std::string_view(text).substr(query_at + 1));
    text.resize(query_at);
  }
  parts->folder_form = text.empty() || IsSeparator(text.back());
  size_t start = 0;
  while (start < text.size() && IsSeparator(text[start])) ++start;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string name = PercentDecodedText(std::string_view(text).substr(start, end - start));
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return false;
    parts->names.push_back(name);
    start = end + 1;
    if (end + 1 < text.size() && IsSeparator(text[end + 1])) return false;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    if (!path.empty()) path += '/';
    path += name;
  }
  return path;
}

bool IsHtmlName(const std::string& path) {
  return EndsWithNoCase(path.c_str(), ".html") || EndsWithNoCase(path.c_str(), ".htm");
}

// The names tried for the link in one name scheme, in the order they are tried.
struct Spelled {
  std::string path;        // P as saved
  std::string document;    // D: the folder's index file, or P; "" when there is none to try
  std::string query;       // Q as saved
  char query_joint = '?';  // what the name puts between D and Q
};

Spelled SpelledIn(NameScheme scheme, const LinkParts& parts, const std::string& index_file, SiteFiles& files) {
  Spelled spelled;
  std::vector<std::string> names;
  for (size_t i = 0; i < parts.names.size(); ++i)
    names.push_back(i < parts.names_as_saved ? parts.names[i] : SavedSpelling(parts.names[i], scheme));
  spelled.path = Joined(names);
  const bool folder = parts.folder_form || files.KindOf(spelled.path) == SiteFiles::kFolder;
  if (!folder) spelled.document = spelled.path;
  else if (!index_file.empty()) spelled.document = spelled.path.empty() ? index_file : spelled.path + '/' + index_file;
  if (parts.has_query) spelled.query = SavedSpelling(parts.query, scheme);
  if (scheme == kWindowsNames) spelled.query_joint = '@';
  return spelled;
}

// The names of one step of the order in each scheme (Unix first), the first that is a file to
// *taken.
bool TryEach(const std::vector<std::string>& candidates, SiteFiles& files, std::string* taken) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string& candidate = candidates[i];
    // A name both schemes spell alike is looked up once.
    if (candidate.empty() || (i > 0 && candidate == candidates[i - 1])) continue;
    if (files.KindOf(candidate) == SiteFiles::kFile) {
      *taken = candidate;
      return true;
    }
  }
  return false;
}

// The file the copy saved the link's URL under by name alone.
bool SavedFileOf(const LinkParts& parts, const std::string& index_file, SiteFiles& files, std::string* taken) {
  const Spelled unix_names = SpelledIn(kUnixNames, parts, index_file, files);
  const Spelled windows_names = SpelledIn(kWindowsNames, parts, index_file, files);
  const Spelled* both[] = {&unix_names, &windows_names};
  if (parts.has_query) {
    for (const char* suffix : {"", ".html", ".css"}) {
      std::vector<std::string> candidates;
      for (const Spelled* spelled : both)
        if (!spelled->document.empty())
          candidates.push_back(spelled->document + spelled->query_joint + spelled->query + suffix);
      if (TryEach(candidates, files, taken)) return true;
    }
    return false;
  }
  if (TryEach({unix_names.document, windows_names.document}, files, taken)) return true;
  // A slash-less URL saved as a file before the folder of the same name was made.
  if (TryEach({unix_names.path, windows_names.path}, files, taken)) return true;
  // A page whose URL is also a folder, or is saved with the type's suffix added.
  if (unix_names.path.empty()) return false;
  return TryEach({unix_names.path + ".html", windows_names.path + ".html"}, files, taken);
}

// Of pages naming one URL, one saved with the ".html" or ".htm" suffix, else the first.
std::string PreferredPage(const std::vector<std::string>& pages) {
  for (const std::string& page : pages)
    if (IsHtmlName(page)) return page;
  return pages.empty() ? std::string() : pages.front();
}

// A page saved without a suffix opens from disk as text: a page with one that names the same
// canonical URL is taken instead.
std::string WithHtmlSuffixWhereThereIsOne(const std::string& taken, SiteFiles& files) {
  if (IsHtmlName(taken)) return taken;
  const std::string key = files.CanonicalKeyOfPage(taken);
  if (key.empty()) return taken;
  for (const std::string& page : files.PagesNaming(key))
    if (IsHtmlName(page)) return page;
  return taken;
}

// The link to the file at path (below the web root) from the page, fragment after it; false when
// it does not fit in value's area.
bool WriteLink(const PageContext& context, const std::string& path, const std::string& fragment, char* value) {
  const std::string site_link = '/' + LinkSpellingOf(path);
  if (site_link.size() >= static_cast<size_t>(kValueSize)) return false;
  char area[kValueSize];
  memcpy(area, site_link.c_str(), site_link.size() + 1);
  RebaseSitePath(context.relative_dir, area);
  // A rebase that does not fit leaves the site path as it was, which no relative link begins with.
  if (IsSeparator(area[0])) return false;
  std::string link(area);
  // A first name holding ':' would be read as a scheme.
  const size_t first_end = link.find('/');
  if (link.substr(0, first_end).find(':') != std::string::npos) link.insert(0, "./");
  link += fragment;
  if (link.size() >= static_cast<size_t>(kValueSize)) return false;
  memcpy(value, link.c_str(), link.size() + 1);
  return true;
}

// A folder's name as relative_dir writes it: small letters, a backslash or '?' inside it escaped.
std::string FormOfName(const std::string& name) {
  std::string form;
  for (char c : name) {
    if (c == '\\') form += "%5c";
    else if (c == '?') form += "%3f";
    else form += LowerAscii(c);
  }
  return form;
}

// The names of a folder's path, without the separators around them.
std::vector<std::string> NamesBetween(const char* text, bool (*separator)(char)) {
  std::vector<std::string> names;
  std::string name;
  for (const char* c = text; *c; ++c) {
    if (!separator(*c)) {
      name += *c;
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

bool IsFormSeparator(char c) { return c == '\\'; }

// The names of the folder a relative link resolves against, as the file system spells them: the
// page's own folder, or its base's. The base's folder is known only in the small letters of
// relative_dir, so the page's spelling is taken as far as the two agree.
std::vector<std::string> FolderNamesOf(const PageContext& context) {
  const std::vector<std::string> forms = NamesBetween(context.relative_dir, IsFormSeparator);
  const std::vector<std::string> spelled =
      context.tree_dir ? NamesBetween(context.tree_dir, IsPlatformSeparator) : std::vector<std::string>();
  std::vector<std::string> names;
  size_t agreed = 0;
  while (agreed < forms.size() && agreed < spelled.size() && FormOfName(spelled[agreed]) == forms[agreed])
    names.push_back(spelled[agreed++]);
  for (size_t i = agreed; i < forms.size(); ++i) {
    std::string name = forms[i];
    for (const char* escape : {"%5c", "%3f"})
      for (size_t at = name.find(escape); at != std::string::npos; at = name.find(escape, at + 1))
        name.replace(at, 3, escape[2] == 'c' ? "\\" : "?");
    names.push_back(name);
  }
  return names;
}

// A link relative to the page: not empty, with no scheme, not from the root, not the page itself
// with a query or a fragment alone (the page's own name is not known here), and without the
// blanks a browser strips first.
bool IsRelativeLink(std::string_view text) {
  if (text.empty() || static_cast<unsigned char>(text[0]) <= ' ') return false;
  if (IsSeparator(text[0]) || text[0] == '#' || text[0] == '?') return false;
  return !BeginsWithScheme(text);
}

// A relative link taken apart as PartsOf takes a site link, its path resolved against the page's
// folder: "." and ".." segments (also written %2E) as a browser resolves them. False when it is no
// relative link, climbs above the web root, or holds an empty name or a zero byte.
bool RelativePartsOf(const PageContext& context, const char* value, LinkParts* parts) {
  std::string text(value);
  const size_t fragment_at = FragmentStart(text, !context.style_sheet);
  if (fragment_at != std::string::npos) {
    parts->fragment = text.substr(fragment_at);
    text.resize(fragment_at);
  }
  if (!context.style_sheet) text = WithReferencesDecoded(text);
  // A reference can make the text something else to the browser ("&#47;" first).
  if (!IsRelativeLink(text)) return false;
  std::string query;
  const size_t query_at = text.find('?');
  if (query_at != std::string::npos) {
    parts->has_query = true;
    query = text.substr(query_at);
    parts->query = PercentDecodedText(std::string_view(text).substr(query_at + 1));
    text.resize(query_at);
  }
  parts->names = FolderNamesOf(context);
  parts->names_as_saved = parts->names.size();
  // The names as written, for the canonical key: the folders' own, then the link's.
  std::vector<std::string> written = parts->names;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const bool last = end == text.size();
    const std::string segment = text.substr(start, end - start);
    const std::string name = PercentDecodedText(segment);
    if (name == "..") {
      if (parts->names.empty()) return false;
      parts->names.pop_back();
      written.pop_back();
      if (parts->names_as_saved > parts->names.size()) parts->names_as_saved = parts->names.size();
    } else if (name.empty()) {
      if (!last) return false;
    } else if (name != ".") {
      if (name.find('\0') != std::string::npos) return false;
      parts->names.push_back(name);
      written.push_back(segment);
    }
    if (last) {
      parts->folder_form = name.empty() || name == "." || name == "..";
      break;
    }
    start = end + 1;
  }
  parts->key_path = '/' + Joined(written) + query;
  return true;
}

// The link taken apart fitted to the file the copy saved its URL under, as FitSiteLink says.
bool FitParts(const PageContext& context, const LinkParts& parts, char* value, int64_t& url_count) {
  SiteFiles& files = *context.site_files;
  // A path naming a file opens it, whatever its query.
  if (!parts.folder_form && files.KindOf(Joined(parts.names)) == SiteFiles::kFile) return false;
  std::string taken;
  if (!SavedFileOf(parts, context.link_forms->index_file, files, &taken)) {
    // A page reached through a redirect is saved under the URL asked for; its canonical link
    // names the URL it stands for.
    taken = PreferredPage(files.PagesNaming(CanonicalKeyOf(parts.key_path)));
    if (taken.empty()) return false;
  }
  taken = WithHtmlSuffixWhereThereIsOne(taken, files);
  if (!WriteLink(context, taken, parts.fragment, value)) return false;
  ++url_count;
  return true;
}

bool Fitting(const PageContext& context) {
  return context.link_forms && context.link_forms->extended && context.site_files;
}

}  // namespace

bool FitSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count) {
  if (!Fitting(context)) return false;
  LinkParts parts;
  return PartsOf(site_path, context.style_sheet, &parts) && FitParts(context, parts, value, url_count);
}

bool FitRelativeLink(const PageContext& context, char* value, int64_t& url_count) {
  if (!Fitting(context) || !IsRelativeLink(value)) return false;
  LinkParts parts;
  return RelativePartsOf(context, value, &parts) && FitParts(context, parts, value, url_count);
}
