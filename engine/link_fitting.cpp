// link_fitting.cpp: the names a mirroring tool saves a URL under, tried in turn against the copy.
#include "engine/link_fitting.h"

#include <string.h>

#include <string>
#include <vector>

#include "engine/relative_url.h"
#include "engine/saved_names.h"
#include "engine/site_files.h"
#include "engine/text_helpers.h"

namespace {

// A site link taken apart as a browser reads it: its names decoded, its query, its fragment as
// written.
struct LinkParts {
  std::vector<std::string> names;  // percent-decoded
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
  for (const std::string& name : parts.names) names.push_back(SavedSpelling(name, scheme));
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
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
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

}  // namespace

bool FitSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count) {
  const LinkForms* forms = context.link_forms;
  SiteFiles* files = context.site_files;
  if (!forms || !forms->extended || !files) return false;
  LinkParts parts;
  if (!PartsOf(site_path, context.style_sheet, &parts)) return false;
  // A path naming a file opens it, whatever its query: the link stays as it is converted.
  if (!parts.folder_form && files->KindOf(Joined(parts.names)) == SiteFiles::kFile) return false;
  std::string taken;
  if (!SavedFileOf(parts, forms->index_file, *files, &taken)) {
    // A page reached through a redirect is saved under the URL asked for; its canonical link
    // names the URL it stands for.
    taken = PreferredPage(files->PagesNaming(CanonicalKeyOf(parts.key_path)));
    if (taken.empty()) return false;
  }
  taken = WithHtmlSuffixWhereThereIsOne(taken, *files);
  if (!WriteLink(context, taken, parts.fragment, value)) return false;
  ++url_count;
  return true;
}
