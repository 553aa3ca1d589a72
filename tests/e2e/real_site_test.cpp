// real_site_test.cpp: a documentation tree installed from a Debian package, its relative links turned
// into the absolute, protocol-relative and root-relative forms of a site copied today, converted by
// zolvane-cli: every link must lead to its old target again, and no other byte may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string CliPath() { return NativeBuildPath(ZOLVANE_CLI_PATH); }

// A Sphinx tree with its _static folder: real pages of the kind a site copy holds.
const char kTree[] = "/usr/share/developers-reference";
const char kTreePackage[] = "developers-reference";

// The tree stands for http://www.example.com/docs/ on the server.
const char kSiteOrigin[] = "http://www.example.com";
const char kTreeUrl[] = "http://www.example.com/docs/";

// A small fixed generator: the same seed gives the same spread with every library.
struct Rng {
  uint64_t state;
  uint32_t Below(uint32_t n) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<uint32_t>(((state * 0x2545F4914F6CDD1DULL) >> 33) % n);
  }
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), Lower);
  return text;
}
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t length = strlen(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// --- URL resolution as a browser does it: split, merge, remove dot segments ---

struct UrlParts {
  bool has_scheme = false, has_authority = false, has_query = false, has_fragment = false;
  std::string scheme, authority, path, query, fragment;
};

// Length of a scheme and its ':' at the start of url, or 0 when there is none.
size_t SchemeLength(const std::string& url) {
  if (url.empty() || !isalpha(static_cast<unsigned char>(url[0]))) return 0;
  size_t at = 1;
  while (at < url.size() && (isalnum(static_cast<unsigned char>(url[at])) || strchr("+-.", url[at]))) ++at;
  return at < url.size() && url[at] == ':' ? at + 1 : 0;
}

UrlParts SplitUrl(const std::string& url) {
  UrlParts parts;
  size_t at = SchemeLength(url);
  if (at > 0) {
    parts.has_scheme = true;
    parts.scheme = url.substr(0, at - 1);
  }
  if (url.compare(at, 2, "//") == 0) {
    const size_t end = std::min(url.find_first_of("/?#", at + 2), url.size());
    parts.has_authority = true;
    parts.authority = url.substr(at + 2, end - at - 2);
    at = end;
  }
  const size_t path_end = std::min(url.find_first_of("?#", at), url.size());
  parts.path = url.substr(at, path_end - at);
  at = path_end;
  if (at < url.size() && url[at] == '?') {
    const size_t end = std::min(url.find('#', at), url.size());
    parts.has_query = true;
    parts.query = url.substr(at + 1, end - at - 1);
    at = end;
  }
  if (at < url.size()) {
    parts.has_fragment = true;
    parts.fragment = url.substr(at + 1);
  }
  return parts;
}

std::string RemoveDotSegments(std::string in) {
  std::string out;
  auto drop_last_segment = [&out] {
    const size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (StartsWith(in, "../")) in.erase(0, 3);
    else if (StartsWith(in, "./")) in.erase(0, 2);
    else if (StartsWith(in, "/./")) in.replace(0, 3, "/");
    else if (in == "/.") in = "/";
    else if (StartsWith(in, "/../")) in.replace(0, 4, "/"), drop_last_segment();
    else if (in == "/..") in = "/", drop_last_segment();
    else if (in == "." || in == "..") in.clear();
    else {
      const size_t next = std::min(in.find('/', in[0] == '/' ? 1 : 0), in.size());
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// The absolute URL that reference, found in the document at base, leads to.
std::string Resolve(const std::string& base, const std::string& reference) {
  const UrlParts b = SplitUrl(base), r = SplitUrl(reference);
  UrlParts t;
  if (r.has_scheme) {
    t = r;
    t.path = RemoveDotSegments(r.path);
  } else {
    if (r.has_authority) {
      t.has_authority = true;
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.has_query = r.has_query, t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = b.path;
        t.has_query = r.has_query || b.has_query;
        t.query = r.has_query ? r.query : b.query;
      } else {
        std::string merged = r.path;
        if (r.path[0] != '/') {
          merged = (b.has_authority && b.path.empty()) ? "/" + r.path
                                                       : b.path.substr(0, b.path.rfind('/') + 1) + r.path;
        }
        t.path = RemoveDotSegments(merged);
        t.has_query = r.has_query, t.query = r.query;
      }
      t.has_authority = b.has_authority;
      t.authority = b.authority;
    }
    t.has_scheme = b.has_scheme;
    t.scheme = b.scheme;
  }
  t.has_fragment = r.has_fragment, t.fragment = r.fragment;
  std::string url;
  if (t.has_scheme) url += t.scheme + ":";
  if (t.has_authority) url += "//" + t.authority;
  url += t.path;
  if (t.has_query) url += "?" + t.query;
  if (t.has_fragment) url += "#" + t.fragment;
  return url;
}

TEST(RealSite, UrlResolutionOfTheChecker) {
  // The cases of RFC 3986, section 5.4, that the converted links can take.
  const char base[] = "http://a/b/c/d;p?q";
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"g", "http://a/b/c/g"},         {"./g", "http://a/b/c/g"},      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},            {"//g", "http://g"},            {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},     {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"},
      {"", "http://a/b/c/d;p?q"},      {".", "http://a/b/c/"},         {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},           {"../g", "http://a/b/g"},       {"../..", "http://a/"},
      {"../../g", "http://a/g"},       {"../../../g", "http://a/g"},   {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},    {"..//x", "http://a/b//x"},   {"HTTPS://X/y", "HTTPS://X/y"},
  };
  for (const auto& [reference, expected] : cases) EXPECT_EQ(Resolve(base, reference), expected) << reference;
}

// --- The modernised tree: each file as its bytes outside the links, and the links between them ---

// How the double-quoted pass, which the run without the extension is, treats a form.
enum class PlainPass {
  kLeavesAlone,    // not a URL of the site to it
  kResolvesAgain,  // "http://" + Base URL, or root-relative: converted to the same target
};

struct Form {
  const char* prefix;  // put in front of the target's path
  PlainPass plain;
};

// The spellings of the site's address: the Base URL's host, its alias (example.com), their
// default ports, letter case, and the root-relative form (no prefix at all).
const Form kForms[] = {
    {"https://www.example.com", PlainPass::kLeavesAlone},
    {"http://www.example.com", PlainPass::kResolvesAgain},
    // A link to a host is converted as "http:" and it would be: the Base URL's host exactly.
    {"//www.example.com", PlainPass::kResolvesAgain},
    {"HTTPS://WWW.EXAMPLE.COM", PlainPass::kLeavesAlone},
    {"HTTP://Www.Example.Com", PlainPass::kLeavesAlone},
    {"http://www.example.com:80", PlainPass::kLeavesAlone},
    {"https://www.example.com:443", PlainPass::kLeavesAlone},
    {"//www.example.com:443", PlainPass::kLeavesAlone},
    {"https://example.com", PlainPass::kLeavesAlone},
    {"http://EXAMPLE.com:80", PlainPass::kLeavesAlone},
    {"//example.com", PlainPass::kLeavesAlone},
    {"", PlainPass::kResolvesAgain},
};
constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

struct Link {
  std::string target;       // the absolute URL the original relative link led to
  std::string modern;       // the value the modernised tree holds
  std::string terminators;  // the bytes that end the converted value
  std::string attribute;    // the attribute's name, "url()" in a style sheet
  const Form* form = nullptr;
  bool seen_by_plain_pass = false;  // the whole double-quoted value of one of the seven names
};

// literals[0], links[0], literals[1], ... literals[links.size()]: the file's bytes in order.
struct ModernFile {
  std::string url;  // what the file's own links are resolved against
  std::vector<std::string> literals{std::string()};
  std::vector<Link> links;
  void Text(const std::string& bytes) { literals.back() += bytes; }
  void Add(Link link) {
    links.push_back(std::move(link));
    literals.emplace_back();
  }
  std::string Bytes() const {
    std::string bytes = literals[0];
    for (size_t i = 0; i < links.size(); ++i) bytes += links[i].modern + literals[i + 1];
    return bytes;
  }
};

// A link of the tree that leads into the site: relative, neither absolute nor root-relative.
bool IsRelativeLink(const std::string& value) {
  return !value.empty() && value[0] != '/' && !IsBlank(value[0]) && SchemeLength(value) == 0;
}

// The names of the double-quoted pass, matched by their ending as that pass matches them.
bool IsPlainPassName(const std::string& name) {
  for (const char* ending : {"href", "src", "usemap", "cgi", "codebase", "action", "background"})
    if (EndsWith(name, ending)) return true;
  return false;
}

// One attribute value as the modernising takes it apart: text and links in turn.
struct ValuePart {
  bool is_link;
  std::string bytes;  // text, or the original relative link
  const char* terminators;
};

std::vector<ValuePart> LinksOfAttribute(const std::string& tag, const std::string& name, const std::string& value,
                                        bool refresh) {
  static const char kBlanksAndComma[] = " \t\n\f\r,";
  std::vector<ValuePart> parts;
  if (name == "srcset" || name == "imagesrcset") {
    // Each candidate: its URL, then its descriptors up to the comma.
    size_t at = 0;
    while (at < value.size()) {
      size_t start = at;
      while (at < value.size() && (IsBlank(value[at]) || value[at] == ',')) ++at;
      parts.push_back({false, value.substr(start, at - start), ""});
      start = at;
      while (at < value.size() && !IsBlank(value[at]) && value[at] != ',') ++at;
      if (at > start) parts.push_back({IsRelativeLink(value.substr(start, at - start)),
                                       value.substr(start, at - start), kBlanksAndComma});
      start = at;
      while (at < value.size() && value[at] != ',') ++at;
      parts.push_back({false, value.substr(start, at - start), ""});
    }
  } else if (tag == "meta" && name == "content" && refresh) {
    const size_t url = LowerText(value).find("url=");
    if (url != std::string::npos) {
      parts.push_back({false, value.substr(0, url + 4), ""});
      parts.push_back({IsRelativeLink(value.substr(url + 4)), value.substr(url + 4), ""});
    }
  } else if (IsPlainPassName(name) && IsRelativeLink(value)) {
    parts.push_back({true, value, ""});
  }
  return parts;
}

struct Attribute {
  std::string name;  // lower case
  size_t value_begin, value_end;
  char quote;  // 0 when unquoted
};

// Reads the attributes of the tag whose name ends at at, as the HTML tokenizer does; returns the
// offset after the tag's '>'.
size_t ReadAttributes(const std::string& page, size_t at, std::vector<Attribute>& attributes) {
  const size_t n = page.size();
  std::set<std::string> seen;
  while (at < n) {
    while (at < n && (IsBlank(page[at]) || page[at] == '/')) ++at;
    if (at >= n) break;
    if (page[at] == '>') return at + 1;
    const size_t name_start = at;
    do ++at;
    while (at < n && !IsBlank(page[at]) && page[at] != '/' && page[at] != '>' && page[at] != '=');
    const std::string name = LowerText(page.substr(name_start, at - name_start));
    while (at < n && IsBlank(page[at])) ++at;
    if (at >= n || page[at] != '=') continue;
    ++at;
    while (at < n && IsBlank(page[at])) ++at;
    Attribute attribute{name, at, at, 0};
    if (at < n && (page[at] == '"' || page[at] == '\'')) {
      attribute.quote = page[at];
      attribute.value_begin = at + 1;
      attribute.value_end = std::min(page.find(attribute.quote, at + 1), n);
      at = std::min(attribute.value_end + 1, n);
    } else {
      while (at < n && !IsBlank(page[at]) && page[at] != '>') ++at;
      attribute.value_end = at;
    }
    // A duplicate attribute is dropped, as the tokenizer drops it.
    if (seen.insert(name).second) attributes.push_back(attribute);
  }
  return n;
}

size_t FindNoCase(const std::string& text, const std::string& word, size_t from) {
  const std::string lower = LowerText(text.substr(from));
  const size_t found = lower.find(word);
  return found == std::string::npos ? text.size() : from + found;
}

// Turns the links of one attribute into modern forms with a seeded choice, re-quotes the value
// (double, single or, where the value and what follows allow, unquoted) and adds it to file.
void ModerniseAttribute(const std::string& page, const Attribute& attribute, const std::vector<ValuePart>& parts,
                        Rng& rng, ModernFile& file) {
  std::vector<Link> links;
  std::string value;
  for (const ValuePart& part : parts) {
    if (!part.is_link) {
      value += part.bytes;
      continue;
    }
    Link link;
    link.target = Resolve(file.url, part.bytes);
    link.form = &kForms[rng.Below(kFormCount)];
    link.modern = link.form->prefix + link.target.substr(strlen(kSiteOrigin));
    link.terminators = part.terminators;
    link.attribute = attribute.name;
    value += link.modern;
    links.push_back(link);
  }
  const size_t after = attribute.value_end + (attribute.quote ? 1 : 0);
  const bool unquoted_fits = !value.empty() && value.find_first_of(" \t\n\f\r\"'=<>`") == std::string::npos &&
                             (after >= page.size() || IsBlank(page[after]) || page[after] == '>');
  std::vector<char> quotes;
  if (value.find('"') == std::string::npos) quotes.push_back('"');
  if (value.find('\'') == std::string::npos) quotes.push_back('\'');
  if (unquoted_fits) quotes.push_back(0);
  const char quote = quotes[rng.Below(static_cast<uint32_t>(quotes.size()))];
  const std::string quote_text = quote ? std::string(1, quote) : std::string();

  if (quote) file.Text(quote_text);
  size_t next_link = 0;
  for (const ValuePart& part : parts) {
    if (!part.is_link) {
      file.Text(part.bytes);
      continue;
    }
    Link link = links[next_link++];
    if (link.terminators.empty()) link.terminators = quote ? quote_text : std::string(" \t\n\f\r>");
    else link.terminators += quote ? quote_text : std::string(">");
    link.seen_by_plain_pass = quote == '"' && parts.size() == 1 && IsPlainPassName(attribute.name);
    file.Add(link);
  }
  file.Text(quote_text);
}

const char* const kRawTextElements[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"};

// Walks the page as the HTML tokenizer does (comments, end tags and raw text passed over) and
// modernises the links of its tags.
void ModernisePage(const std::string& page, Rng& rng, ModernFile& file) {
  size_t copied = 0, at = 0;
  const size_t n = page.size();
  while ((at = page.find('<', at)) != std::string::npos) {
    if (page.compare(at, 4, "<!--") == 0) {
      const size_t end = page.find("-->", at + 4);
      at = end == std::string::npos ? n : end + 3;
      continue;
    }
    if (at + 1 < n && (page[at + 1] == '!' || page[at + 1] == '?' || page[at + 1] == '/')) {
      at = std::min(page.find('>', at), n);
      continue;
    }
    if (at + 1 >= n || !isalpha(static_cast<unsigned char>(page[at + 1]))) {
      ++at;
      continue;
    }
    size_t name_end = at + 1;
    while (name_end < n && !IsBlank(page[name_end]) && page[name_end] != '/' && page[name_end] != '>') ++name_end;
    const std::string tag = LowerText(page.substr(at + 1, name_end - at - 1));
    std::vector<Attribute> attributes;
    const size_t tag_end = ReadAttributes(page, name_end, attributes);
    bool refresh = false;
    for (const Attribute& a : attributes)
      refresh = refresh || (a.name == "http-equiv" &&
                            LowerText(page.substr(a.value_begin, a.value_end - a.value_begin)) == "refresh");
    for (const Attribute& a : attributes) {
      const std::string value = page.substr(a.value_begin, a.value_end - a.value_begin);
      const auto parts = LinksOfAttribute(tag, a.name, value, refresh);
      if (std::none_of(parts.begin(), parts.end(), [](const ValuePart& p) { return p.is_link; })) continue;
      const size_t value_start = a.value_begin - (a.quote ? 1 : 0);
      file.Text(page.substr(copied, value_start - copied));
      ModerniseAttribute(page, a, parts, rng, file);
      copied = a.value_end + (a.quote ? 1 : 0);
    }
    at = tag_end;
    for (const char* raw : kRawTextElements)
      if (tag == raw) at = FindNoCase(page, std::string("</") + raw, at);
  }
  file.Text(page.substr(copied));
}

// The url() links of a style sheet, outside its comments.
void ModerniseStyleSheet(const std::string& sheet, Rng& rng, ModernFile& file) {
  size_t copied = 0, at = 0;
  while (at < sheet.size()) {
    if (sheet.compare(at, 2, "/*") == 0) {
      const size_t end = sheet.find("*/", at + 2);
      at = end == std::string::npos ? sheet.size() : end + 2;
      continue;
    }
    if (LowerText(sheet.substr(at, 4)) != "url(") {
      ++at;
      continue;
    }
    size_t begin = at + 4;
    const char quote = (sheet[begin] == '"' || sheet[begin] == '\'') ? sheet[begin] : 0;
    if (quote) ++begin;
    const size_t end =
        std::min(quote ? sheet.find(quote, begin) : sheet.find_first_of(") \t\n\f\r", begin), sheet.size());
    const std::string url = sheet.substr(begin, end - begin);
    at = end;
    if (!IsRelativeLink(url)) continue;
    file.Text(sheet.substr(copied, begin - copied));
    Link link;
    link.target = Resolve(file.url, url);
    link.form = &kForms[rng.Below(kFormCount)];
    link.modern = link.form->prefix + link.target.substr(strlen(kSiteOrigin));
    link.terminators = quote ? std::string(1, quote) : std::string(") \t\n\f\r");
    link.attribute = "url()";
    link.seen_by_plain_pass = false;
    file.Add(link);
    copied = end;
  }
  file.Text(sheet.substr(copied));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.flush()) << path;
}

// Some pages get what the tree lacks: a refresh in the head, and images with srcset candidates
// and their descriptors at the start of the body.
std::string WithModernElements(std::string page, Rng& rng) {
  if (rng.Below(2) == 0) {
    const size_t head = page.find("<head>");
    if (head != std::string::npos)
      page.insert(head + 6, "\n<meta http-equiv=\"refresh\" content=\"3600; url=index.html#top\">");
  }
  if (rng.Below(2) == 0) {
    const size_t body = page.find("<body>");
    if (body != std::string::npos)
      page.insert(body + 6,
                  "\n<img src=\"_static/file.png\" srcset=\"_static/plus.png 1x, _static/minus.png 2x\" alt=\"\">"
                  "<picture><source srcset=\"_static/swirl.png 480w,_static/file.png?v=2 800w\" sizes=\"50vw\">"
                  "<img src=\"_sources/index.rst.txt\" srcset=\"_static/swirl.png\"></picture>");
  }
  return page;
}

// The installed tree, its relative links made modern: every regular file (symbolic links followed,
// as a copy of the site holds the files themselves), by path below the tree with '/'.
std::map<std::string, ModernFile> ModernisedTree(uint64_t seed) {
  Rng rng{seed * 0x9E3779B97F4A7C15ULL + 1};
  std::map<std::string, ModernFile> tree;
  for (const auto& entry : fs::recursive_directory_iterator(kTree)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(kTree).generic_string();
    ModernFile& file = tree[name];
    file.url = kTreeUrl + name;
    const std::string bytes = ReadFile(entry.path());
    if (EndsWith(name, ".html")) ModernisePage(WithModernElements(bytes, rng), rng, file);
    else if (EndsWith(name, ".css")) ModerniseStyleSheet(bytes, rng, file);
    else file.Text(bytes);
  }
  return tree;
}

enum class Pass { kExtended, kPlain };

// Whether the run converts link, and so counts it.
bool Converts(Pass pass, const Link& link) {
  return pass == Pass::kExtended || (link.seen_by_plain_pass && link.form->plain != PlainPass::kLeavesAlone);
}

// Walks the converted file beside the modernised one: every byte outside the links must be the
// same, and each link what the pass makes of it. Problems go to problems, at most a few per file.
void CheckFile(const std::string& name, const ModernFile& file, const std::string& converted, Pass pass,
               std::vector<std::string>& problems) {
  size_t at = 0;
  for (size_t i = 0;; ++i) {
    const std::string& literal = file.literals[i];
    if (converted.compare(at, literal.size(), literal) != 0) {
      size_t differs = 0;
      while (at + differs < converted.size() && differs < literal.size() && converted[at + differs] == literal[differs])
        ++differs;
      problems.push_back(name + ": a byte outside the links changed at offset " + std::to_string(at + differs) +
                         ": expected \"" + literal.substr(differs, 40) + "\", got \"" +
                         converted.substr(at + differs, 40) + "\"");
      return;
    }
    at += literal.size();
    if (i == file.links.size()) break;
    const Link& link = file.links[i];
    const size_t end = std::min(converted.find_first_of(link.terminators, at), converted.size());
    const std::string value = converted.substr(at, end - at);
    at = end;
    const std::string what = name + ": \"" + link.modern + "\" became \"" + value + "\"";
    if (!Converts(pass, link)) {
      if (value != link.modern) problems.push_back(what + ", which this pass leaves alone");
    } else if (SchemeLength(value) != 0 || StartsWith(value, "/")) {
      problems.push_back(what + ": not relative");
    } else if (Resolve(file.url, value) != link.target) {
      problems.push_back(what + ", which leads to " + Resolve(file.url, value) + ", not " + link.target);
    }
  }
  if (at != converted.size())
    problems.push_back(name + ": " + std::to_string(converted.size() - at) + " bytes too many");
}

struct Layout {
  const char* what;
  const char* base_url;
  const char* alias;
  const char* web_root;  // below the run's folder; the tree is always its docs folder
  uint64_t seed;
};

// The same server two ways: the Base URL names the tree's own path and the web root is the tree, or
// the Base URL is the host alone and the tree is the docs folder of the web root.
const Layout kLayouts[] = {
    {"the tree as the web root of www.example.com/docs", "www.example.com/docs", "example.com/docs", "docs", 1},
    {"the tree as the docs folder of www.example.com", "www.example.com", "example.com", ".", 2},
};

int64_t UrlsConverted(const std::string& summary) {
  std::smatch match;
  return std::regex_search(summary, match, std::regex("URLs converted: ([0-9]+)")) ? std::stoll(match[1]) : -1;
}

TEST(RealSite, ModernLinksOfAnInstalledTreeLeadBackToTheirTargets) {
  ASSERT_TRUE(fs::is_directory(std::string(kTree) + "/_static"))
      << kTree << " is missing: scripts/setup.sh installs it (Debian package " << kTreePackage << ")";
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    const std::map<std::string, ModernFile> tree = ModernisedTree(layout.seed);

    // The spread reached every form in every quoting, so the runs below try them all.
    std::set<std::pair<const Form*, char>> tried;
    size_t srcset_links = 0, refresh_links = 0;
    for (const auto& [name, file] : tree)
      for (const Link& link : file.links) {
        const char ending = link.terminators.back();
        tried.insert({link.form, ending == '"' || ending == '\'' ? ending : 0});
        srcset_links += link.attribute == "srcset";
        refresh_links += link.attribute == "content";
      }
    EXPECT_EQ(tried.size(), kFormCount * 3);
    EXPECT_GT(srcset_links, 0u);
    EXPECT_GT(refresh_links, 0u);

    for (Pass pass : {Pass::kExtended, Pass::kPlain}) {
      SCOPED_TRACE(pass == Pass::kExtended ? "with --extended" : "without --extended");
      TempDir temp;
      int64_t expected_count = 0;
      for (const auto& [name, file] : tree) {
        WriteFile(temp.Join("run/docs/" + name), file.Bytes());
        for (const Link& link : file.links) expected_count += Converts(pass, link) ? 1 : 0;
      }
      std::vector<std::string> args = {"--base-url", layout.base_url, "--web-root", layout.web_root, "--no-backups"};
      if (pass == Pass::kExtended) args.insert(args.end(), {"--extended", "--alias", layout.alias});
      const ProcessRun run = RunProcess(CliPath(), args, "", temp.Join("run"), temp.path);
      ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
      EXPECT_EQ(UrlsConverted(run.out), expected_count) << run.out;

      std::vector<std::string> problems;
      std::set<std::string> found;
      for (const auto& entry : fs::recursive_directory_iterator(temp.Join("run/docs"))) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().lexically_relative(temp.Join("run/docs")).generic_string();
        found.insert(name);
        const auto file = tree.find(name);
        if (file == tree.end()) problems.push_back("unexpected file " + name);
        else CheckFile(name, file->second, ReadFile(entry.path()), pass, problems);
      }
      for (const auto& entry : tree)
        if (!found.count(entry.first)) problems.push_back("missing file " + entry.first);
      std::string report;
      for (size_t i = 0; i < problems.size() && i < 20; ++i) report += problems[i] + "\n";
      EXPECT_EQ(problems.size(), 0u) << report;
    }
  }
}

}  // namespace
