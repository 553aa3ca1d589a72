// page_generator.cpp: builds pages out of the parts real site copies are made of: markup, prose,
// comments, server-side directives and links of every kind, a third of them to the site itself.
#include "bench/page_generator.h"

#include <cstdio>

BenchRng MakeRng(uint64_t seed) { return BenchRng{seed ^ 0x5a17e5eedULL}; }

// splitmix64: tiny, fast, and fully specified.
uint64_t NextRandom(BenchRng& rng) {
  uint64_t z = (rng.state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint32_t RandomBelow(BenchRng& rng, uint32_t n) {
  return static_cast<uint32_t>((NextRandom(rng) >> 32) * n >> 32);
}

bool RandomChance(BenchRng& rng, double probability) {
  return static_cast<double>(NextRandom(rng) >> 11) * (1.0 / 9007199254740992.0) < probability;
}

namespace {

const char* const kWords[] = {
    "the",     "site",    "copy",     "of",       "and",      "page",    "links",    "a",
    "to",      "in",      "local",    "server",   "directory", "is",     "for",      "with",
    "archive", "mirror",  "document", "chapter",  "section",  "index",   "release",  "notes",
    "user",    "guide",   "manual",   "reference", "history", "changes", "download", "contact",
    "project", "members", "meeting",  "minutes",  "report",   "summer",  "winter",   "photos",
    "gallery", "river",   "valley",   "library",  "catalogue", "entries", "forum",   "thread",
    "reply",   "posted",  "by",       "on",       "at",       "from",    "this",     "that",
    "which",   "will",    "can",      "not",      "be",       "are",     "was",      "has",
};
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

const char* Word(BenchRng& rng) { return kWords[RandomBelow(rng, kWordCount)]; }

void AppendWords(BenchRng& rng, std::string& out, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += Word(rng);
  }
}

// Prose of about n bytes. It holds the punctuation real prose has, double quotes and '>' among
// it, but never a bare '<' (pages write that as an entity).
void AppendProse(BenchRng& rng, std::string& out, size_t n, const std::string& eol) {
  size_t start = out.size();
  int since_break = 0;
  while (out.size() - start < n) {
    out += Word(rng);
    uint32_t r = RandomBelow(rng, 100);
    if (r < 6) {
      out += ", ";
    } else if (r < 10) {
      out += ". ";
    } else if (r < 11) {
      out += " &amp; ";
    } else if (r < 12) {
      out += " \"";
      out += Word(rng);
      out += "\" ";
    } else if (r < 13) {
      out += " -> ";
    } else if (r < 14) {
      out += " &lt;";
      out += Word(rng);
      out += "&gt; ";
    } else {
      out += ' ';
    }
    if (++since_break > 12 && RandomChance(rng, 0.15)) {
      out += eol;
      since_break = 0;
    }
  }
}

std::string MadeUpPath(BenchRng& rng, bool allow_queries) {
  std::string path;
  int depth = static_cast<int>(RandomBelow(rng, 5));
  for (int i = 0; i < depth; ++i) {
    path += '/';
    path += Word(rng);
    if (RandomChance(rng, 0.1)) path[path.size() - 1] = static_cast<char>(path.back() - 32);
  }
  path += '/';
  uint32_t kind = RandomBelow(rng, 10);
  if (kind == 0) return path;  // a directory link
  path += Word(rng);
  path += std::to_string(RandomBelow(rng, 100));
  static const char* const kSuffixes[] = {".html", ".html", ".htm", ".gif", ".jpg", ".css", ".js", ".cgi"};
  path += kSuffixes[RandomBelow(rng, 8)];
  if (allow_queries && RandomChance(rng, 0.08)) path += "?id=" + std::to_string(RandomBelow(rng, 1000)) + "&v=/a/b";
  return path;
}

// A target of the site. In a served tree, what a page embeds (images, scripts, style sheets) is
// one of the tree's other files and every link is a page: a crawler fetches an embedded file
// without reading links from it, so a page first met that way would cut the walk short.
std::string SitePath(BenchRng& rng, const PageRecipe& spec, bool embedded) {
  const std::vector<std::string>* targets = embedded && spec.asset_paths && !spec.asset_paths->empty()
                                                ? spec.asset_paths
                                                : spec.site_paths;
  std::string path;
  if (targets && !targets->empty()) {
    path = (*targets)[RandomBelow(rng, static_cast<uint32_t>(targets->size()))];
  } else {
    path = MadeUpPath(rng, spec.allow_queries);
  }
  if (!embedded && RandomChance(rng, 0.1)) path += "#" + std::string(Word(rng));
  return path;
}

std::string SiteUrl(BenchRng& rng, const PageRecipe& spec, bool embedded) {
  std::string path = SitePath(rng, spec, embedded);
  if (RandomChance(rng, 0.5)) return "http://" + spec.host + path;
  return path;
}

// Values that are not URLs of the site: the converter must leave every one of them alone. In a
// served tree the relative ones name pages of the same directory, so that a crawler finds them.
std::string OtherUrl(BenchRng& rng, const PageRecipe& spec, bool embedded) {
  uint32_t kind = RandomBelow(rng, 10);
  const bool relative = kind <= 3 || kind == 9;
  if (relative && embedded && spec.asset_paths && !spec.asset_paths->empty()) {
    return "http://www.elsewhere.org/img/" + std::string(Word(rng)) + ".gif";
  }
  if (relative && spec.relative_pages && !spec.relative_pages->empty()) {
    return (*spec.relative_pages)[RandomBelow(rng, static_cast<uint32_t>(spec.relative_pages->size()))];
  }
  switch (kind) {
    case 0:
    case 1:
    case 2: return std::string(Word(rng)) + std::to_string(RandomBelow(rng, 50)) + ".html";
    case 3: return "../" + std::string(Word(rng)) + "/" + Word(rng) + ".gif";
    case 4: return "#" + std::string(Word(rng));
    case 5: return "mailto:" + std::string(Word(rng)) + "@example.org";
    case 6: return "http://www.elsewhere.org/" + std::string(Word(rng)) + "/" + Word(rng) + ".html";
    case 7: return "https://secure.example.net/" + std::string(Word(rng));
    // The scheme in capitals: not the site's for the converter.
    case 8: return "HTTP://" + spec.host + SitePath(rng, spec, embedded);
    default: return "images/" + std::string(Word(rng)) + ".png";
  }
}

// Writes one recognised attribute with its double-quoted value, spelled the ways pages spell it.
void AppendValue(BenchRng& rng, std::string& out, const char* name, const std::string& value, bool site,
                 PageStats& stats) {
  out += ' ';
  if (RandomChance(rng, 0.05)) {
    for (const char* p = name; *p; ++p) out += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  } else {
    out += name;
  }
  out += RandomChance(rng, 0.04) ? " = " : "=";
  out += '"';
  out += value;
  out += '"';
  stats.value_bytes += value.size();
  stats.values += 1;
  if (site) stats.site_values += 1;
}

// embedded: the value names something the page embeds rather than links to.
void AppendLinkValue(BenchRng& rng, std::string& out, const char* name, bool embedded, const PageRecipe& spec,
                     PageStats& stats) {
  bool site = RandomBelow(rng, 3) == 0;
  AppendValue(rng, out, name, site ? SiteUrl(rng, spec, embedded) : OtherUrl(rng, spec, embedded), site, stats);
}

// A block whose main content is one or two recognised links.
void AppendLinkBlock(BenchRng& rng, std::string& out, const PageRecipe& spec, const std::string& eol, PageStats& stats) {
  switch (RandomBelow(rng, 12)) {
    case 0:
    case 1:
    case 2:
      out += "<li><a";
      AppendLinkValue(rng, out, "href", false, spec, stats);
      out += " class=\"nav\">";
      AppendWords(rng, out, 2);
      out += "</a></li>" + eol;
      break;
    case 3:
      out += "<p>";
      AppendProse(rng, out, 120, eol);
      out += " <a";
      AppendLinkValue(rng, out, "href", false, spec, stats);
      out += ">";
      AppendWords(rng, out, 3);
      out += "</a>. ";
      AppendProse(rng, out, 80, eol);
      out += "</p>" + eol;
      break;
    case 4:
      out += "<img";
      AppendLinkValue(rng, out, "src", true, spec, stats);
      out += " alt=\"";
      AppendWords(rng, out, 3);
      out += "\" width=\"120\" height=\"80\">" + eol;
      break;
    case 5:
      out += "<form";
      AppendLinkValue(rng, out, "action", false, spec, stats);
      out += " method=\"post\">" + eol + "<input type=\"text\" name=\"q\" size=\"20\">" + eol + "</form>" + eol;
      break;
    case 6:
      out += "<img";
      AppendLinkValue(rng, out, "src", true, spec, stats);
      AppendValue(rng, out, "usemap", "#map" + std::to_string(RandomBelow(rng, 9)), false, stats);
      out += " border=\"0\">" + eol;
      break;
    case 7:
      out += "<!--#exec";
      AppendLinkValue(rng, out, "cgi", true, spec, stats);
      out += " -->" + eol;
      break;
    case 8:
      out += "<object";
      AppendLinkValue(rng, out, "codebase", true, spec, stats);
      out += " classid=\"clsid:0002\" width=\"200\"></object>" + eol;
      break;
    case 9:
      // Two links in one tag, the second after a line break inside the tag.
      out += "<a";
      AppendLinkValue(rng, out, "href", false, spec, stats);
      out += eol + "   ";
      AppendValue(rng, out, "lowsrc", SitePath(rng, spec, true), true, stats);
      out += ">";
      AppendWords(rng, out, 2);
      out += "</a>" + eol;
      break;
    case 10:
      // Quotes the converter does not recognise: single quotes and none.
      out += "<a href='" + SiteUrl(rng, spec, false) + "'>";
      AppendWords(rng, out, 2);
      out += "</a> <a href=" + OtherUrl(rng, spec, false) + ">";
      AppendWords(rng, out, 1);
      out += "</a>" + eol;
      break;
    default:
      out += "<td><script type=\"text/javascript\"";
      AppendLinkValue(rng, out, "src", true, spec, stats);
      out += "></script></td>" + eol;
      break;
  }
}

// A block of markup and text without recognised values.
void AppendTextBlock(BenchRng& rng, std::string& out, const std::string& eol) {
  switch (RandomBelow(rng, 10)) {
    case 0:
      out += "<!-- ";
      AppendWords(rng, out, 6);
      out += " -->" + eol;
      break;
    case 1:
      // A link commented out stays as it is.
      out += "<!-- <a href=\"/old/" + std::string(Word(rng)) + ".html\">old</a> -->" + eol;
      break;
    case 2:
      out += "<!--#include virtual=\"/inc/" + std::string(Word(rng)) + ".html\" -->" + eol;
      break;
    case 3:
      out += "<h2 id=\"" + std::string(Word(rng)) + "\">";
      AppendWords(rng, out, 4);
      out += "</h2>" + eol;
      break;
    case 4:
      out += "<table border=\"1\" cellpadding=\"2\">" + eol;
      for (int row = 0; row < 3; ++row) {
        out += "<tr><td class=\"k\">";
        AppendWords(rng, out, 2);
        out += "</td><td>";
        AppendWords(rng, out, 5);
        out += "</td></tr>" + eol;
      }
      out += "</table>" + eol;
      break;
    case 5:
      out += "<pre>" + eol + "\t";
      AppendProse(rng, out, 200, eol + "\t");
      out += eol + "</pre>" + eol;
      break;
    default: {
      bool div = RandomChance(rng, 0.3);
      out += div ? "<div class=\"text\" style=\"margin: 0 1em\">" : "<p>";
      AppendProse(rng, out, 200 + RandomBelow(rng, 700), eol);
      out += div ? "</div>" + eol : "</p>" + eol;
      break;
    }
  }
}

}  // namespace

const char* RandomWord(BenchRng& rng) { return Word(rng); }
void AppendRandomWords(BenchRng& rng, std::string& out, int count) { AppendWords(rng, out, count); }
void AppendRandomProse(BenchRng& rng, std::string& out, size_t n, const std::string& eol) {
  AppendProse(rng, out, n, eol);
}
std::string RandomSitePath(BenchRng& rng, bool allow_queries) { return MadeUpPath(rng, allow_queries); }

void GeneratePage(BenchRng& rng, const PageRecipe& spec, std::string& out, PageStats& stats) {
  const size_t start = out.size();
  const std::string eol = RandomChance(rng, 0.2) ? "\r\n" : "\n";
  PageStats page;

  out += "<!DOCTYPE html>" + eol + "<html lang=\"en\">" + eol + "<head>" + eol;
  out += "<meta charset=\"utf-8\">" + eol + "<title>";
  AppendWords(rng, out, 4);
  out += "</title>" + eol + "<link rel=\"stylesheet\"";
  AppendLinkValue(rng, out, "href", true, spec, page);
  out += ">" + eol + "</head>" + eol;
  if (RandomChance(rng, 0.1)) {
    out += "<body";
    AppendLinkValue(rng, out, "background", true, spec, page);
    out += ">" + eol;
  } else {
    out += "<body>" + eol;
  }
  for (const std::string& link : spec.required_links) {
    out += "<p class=\"nav\"><a";
    AppendValue(rng, out, "href", link, false, page);
    out += ">";
    AppendWords(rng, out, 2);
    out += "</a></p>" + eol;
  }

  const std::string tail = "<p class=\"foot\">&copy; the site</p>" + eol + "</body>" + eol + "</html>" + eol;
  while (out.size() - start + tail.size() < spec.target_bytes) {
    page.bytes = out.size() - start;
    double share = static_cast<double>(page.value_bytes) / static_cast<double>(page.bytes);
    if (share < kTargetValueShare) {
      AppendLinkBlock(rng, out, spec, eol, page);
    } else {
      AppendTextBlock(rng, out, eol);
    }
  }
  out += tail;
  page.bytes = out.size() - start;

  stats.bytes += page.bytes;
  stats.value_bytes += page.value_bytes;
  stats.values += page.values;
  stats.site_values += page.site_values;
}
