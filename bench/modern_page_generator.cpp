// modern_page_generator.cpp: pages as sites are written today: https, protocol-relative and
// other-address links, single-quoted and unquoted values, srcset candidates, lazy-loading
// attributes, style sheets, and URL-like text in scripts and comments that must stay as it is.
#include "bench/modern_page_generator.h"

namespace {

// Builds one page at a time, mixing the site's own URLs in many spellings with foreign URLs and
// with decoys, which name the site where a converter must not touch them. GenerateModernPage
// writes the head, then picks blocks by feedback: a link block while URL values hold too small a
// share of the page, a text block otherwise. The helper functions make the URLs, and PageWriter
// places them and counts them as it goes. The counts must match the text exactly, since tests
// compare them with what a conversion finds. Every choice draws from the one generator passed in,
// so adding, dropping or reordering a draw changes all later output for a seed.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The site's address spelled one of the ways today's pages spell it, before a root-relative path.
std::string SiteAddress(BenchRng& rng, const ModernPageRecipe& recipe) {
  // The weights are in twelfths: 0 to 2 make plain https on the host the commonest form with a
  // quarter of the draws, and 10 and 11 fall to the root-relative default.
  switch (RandomBelow(rng, 12)) {
    case 0:
    case 1:
    case 2: return "https://" + recipe.host;
    case 3: return "http://" + recipe.host;
    case 4:
    case 5: return "//" + recipe.host;
    case 6: return "https://" + recipe.alias;
    case 7: return "//" + recipe.alias;
    // Scheme and host are case-insensitive, so this is still the same site.
    case 8: return "HTTPS://" + Upper(recipe.host);
    // 443 and 80 are the default ports of https and http, so naming them does not make another
    // server.
    case 9: return RandomChance(rng, 0.5) ? "https://" + recipe.host + ":443" : "http://" + recipe.alias + ":80";
    default: return "";  // root-relative
  }
}

// The fragment draw happens only when the caller allows a fragment, so changing that argument also
// shifts the random sequence.
std::string SiteUrl(BenchRng& rng, const ModernPageRecipe& recipe, bool fragment) {
  std::string url = SiteAddress(rng, recipe) + RandomSitePath(rng, true);
  if (fragment && RandomChance(rng, 0.1)) url += "#" + std::string(RandomWord(rng));
  return url;
}

// URLs that are not the site's: the extended pass must leave every one alone.
std::string OtherUrl(BenchRng& rng, const ModernPageRecipe& recipe) {
  const std::string word = RandomWord(rng);
  switch (RandomBelow(rng, 9)) {
    case 0: return "https://cdn.elsewhere.org/lib/" + word + ".js";
    case 1: return "//cdn.elsewhere.org/" + word + ".css";
    case 2: return word + std::to_string(RandomBelow(rng, 50)) + ".html";
    case 3: return "../" + word + "/" + RandomWord(rng) + ".png";
    case 4: return "#" + word;
    case 5: return "mailto:" + word + "@example.org";
    // A longer host and another port are other servers.
    case 6: return "https://" + recipe.host + ".elsewhere.org/" + word + ".html";
    case 7: return "https://" + recipe.host + ":8443/" + word;
    default: return "images/" + word + ".webp";
  }
}

// Holds references only, so the generator, recipe, output and counts must outlive it. It is filled
// by position from a braced list, which makes the field order matter.
struct PageWriter {
  BenchRng& rng;
  const ModernPageRecipe& recipe;
  std::string& out;
  ModernPageStats& stats;
  std::string eol;

  // A URL for a value: the site's a third of the time.
  std::string Url(bool fragment) {
    // Counts the URL but not its bytes, which are added once it is written. Each result must
    // therefore be put on the page exactly once.
    stats.values += 1;
    if (RandomBelow(rng, 3) != 0) return OtherUrl(rng, recipe);
    stats.site_values += 1;
    return SiteUrl(rng, recipe, fragment);
  }

  // " name=value" in double quotes, single quotes or none, as the value allows.
  void Attribute(const char* name, const std::string& value, bool url_valued) {
    out += ' ';
    out += RandomChance(rng, 0.05) ? Upper(name) : std::string(name);
    out += '=';
    // An unquoted value ends at a blank or ">", and HTML forbids the other characters listed in
    // it; an empty value needs quotes too.
    const bool bare = !value.empty() && value.find_first_of(" \t\r\n\"'=<>`") == std::string::npos;
    const uint32_t pick = RandomBelow(rng, 100);
    // A value that may stand bare is unquoted in 25 of 100 draws, single-quoted in 30 and
    // double-quoted in 45. One with blanks, such as a srcset list, skips the first branch and is
    // single-quoted in 55. A value holding a single quote falls through to double quotes.
    if (bare && pick < 25) out += value;
    else if (pick < 55 && value.find('\'') == std::string::npos) out += "'" + value + "'";
    else out += "\"" + value + "\"";
    // Adds the whole value. Callers whose value holds more than URLs pass false and add the URL
    // bytes themselves.
    if (url_valued) stats.value_bytes += value.size();
  }

  void UrlAttribute(const char* name, bool fragment) { Attribute(name, Url(fragment), true); }

  // "u1 1x, u2 2x" or with width descriptors.
  void SrcsetAttribute(const char* name) {
    std::string list;
    const uint32_t candidates = 1 + RandomBelow(rng, 3);
    // Drawn once for the list, because width and density descriptors may not be mixed in one
    // srcset.
    const bool widths = RandomChance(rng, 0.5);
    for (uint32_t i = 0; i < candidates; ++i) {
      if (i > 0) list += ", ";
      list += Url(false);
      // Three candidates get 320w, 640w and 960w, or 1x, 2x and 3x.
      list += widths ? " " + std::to_string(320 * (i + 1)) + "w" : " " + std::to_string(i + 1) + "x";
    }
    // Each candidate was counted as a value of its own, but the bytes are those of the whole list,
    // descriptors and commas included: "a.webp 1x, b.webp 2x" adds 20.
    Attribute(name, list, true);
  }

  void Words(int count) { AppendRandomWords(rng, out, count); }
  void Prose(size_t bytes) { AppendRandomProse(rng, out, bytes, eol); }

  // Decoys enter neither the value counts nor the value bytes, so they do not steer the choice of
  // blocks. The decoy path after the address lets a test find and count them in the text, before
  // and after conversion.
  std::string Decoy() {
    stats.decoys += 1;
    const std::string address = RandomChance(rng, 0.7) ? "https://" + recipe.host : "//" + recipe.alias;
    return address + kDecoyPath + RandomWord(rng) + ".html";
  }

  // A site URL inside CSS (of an image, or of a style sheet after @import). Inside a double-quoted
  // attribute a double quote would end the value, so there it is quoted otherwise.
  std::string StyleUrl(const char* folder, const char* suffix, bool in_double_quotes) {
    // Kept out of values and value_bytes, so style URLs do not raise the share that
    // GenerateModernPage watches.
    stats.style_site_values += 1;
    const std::string url = SiteAddress(rng, recipe) + folder + RandomWord(rng) + suffix;
    // A range of 2 leaves out the default case, the one that writes double quotes.
    switch (RandomBelow(rng, in_double_quotes ? 2 : 3)) {
      case 0: return "url(" + url + ")";
      case 1: return "url('" + url + "')";
      default: return "url(\"" + url + "\")";
    }
  }

  // Runs once, before any block. It gives each page a base stock of decoys, style URLs and counted
  // links, whatever its target size.
  void Head() {
    out += "<!DOCTYPE html>" + eol + "<html lang=en>" + eol + "<head>" + eol + "<meta charset=utf-8>" + eol;
    out += "<meta name=viewport content=\"width=device-width, initial-scale=1\">" + eol + "<title>";
    Words(4);
    out += "</title>" + eol;
    // Links that stay absolute on purpose.
    out += "<link rel=canonical href=\"" + Decoy() + "\">" + eol;
    out += "<meta property=\"og:url\" content=\"" + Decoy() + "\">" + eol;
    out += "<link rel=alternate type=\"application/rss+xml\" href='" + Decoy() + "'>" + eol;
    out += "<link rel=stylesheet";
    UrlAttribute("href", false);
    out += ">" + eol + "<link rel=preload as=image";
    UrlAttribute("href", false);
    SrcsetAttribute("imagesrcset");
    out += ">" + eol;
    if (RandomChance(rng, 0.1)) {
      out += "<meta http-equiv=refresh";
      // The URL is kept apart so that only its own bytes are counted, not the "300; url=" before
      // it. The blank in that prefix also means the attribute is always quoted.
      const std::string url = Url(false);
      Attribute("content", "300; url=" + url, false);
      stats.value_bytes += url.size();
      out += ">" + eol;
    }
    // A style element is not inside an attribute, so all three quotings may be used here.
    out += "<style>" + eol + "  .hero { background: " + StyleUrl("/img/", ".jpg", false) + " no-repeat; }" + eol;
    out += "  @import " + StyleUrl("/css/", ".css", false) + ";" + eol + "  /* " + Decoy() + " */" + eol + "</style>" + eol;
    // Written directly and not through Url, so this foreign address appears in no count.
    out += "<script src=\"" + std::string("https://cdn.elsewhere.org/lib/app.js") + "\" defer></script>" + eol;
    out += "</head>" + eol + "<body class=page>" + eol;
  }

  // A block whose main content is URL-valued attributes.
  void LinkBlock() {
    // Three of the 14 draws give the navigation item; each other form has one.
    switch (RandomBelow(rng, 14)) {
      case 0:
      case 1:
      case 2:
        out += "<li class=nav-item><a class=\"nav-link active\"";
        UrlAttribute("href", true);
        out += ">";
        Words(2);
        out += "</a></li>" + eol;
        break;
      case 3:
        out += "<p>";
        Prose(120);
        out += " <a";
        UrlAttribute("href", true);
        UrlAttribute("data-href", false);
        out += " rel=noopener>";
        Words(3);
        out += "</a>. ";
        Prose(80);
        out += "</p>" + eol;
        break;
      case 4:
        out += "<img";
        UrlAttribute("src", false);
        SrcsetAttribute("srcset");
        out += " loading=lazy decoding=async alt=\"";
        Words(3);
        out += "\" width=640 height=480>" + eol;
        break;
      case 5:
        out += "<picture>" + eol + "  <source type=image/webp";
        SrcsetAttribute("srcset");
        out += " sizes=\"(max-width: 600px) 100vw, 50vw\">" + eol + "  <img";
        UrlAttribute("src", false);
        out += " alt=\"\">" + eol + "</picture>" + eol;
        break;
      case 6:
        // The src is an inline data URL, written directly and left uncounted. The counted URLs are
        // in the data- attributes, where lazy-loading scripts look for them.
        out += "<img class=lazyload src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"";
        UrlAttribute("data-src", false);
        SrcsetAttribute("data-srcset");
        out += " alt=\"\">" + eol;
        break;
      case 7:
        out += "<video controls preload=none";
        UrlAttribute("poster", false);
        UrlAttribute("src", false);
        out += "></video>" + eol;
        break;
      case 8:
        out += "<form method=post";
        UrlAttribute("action", false);
        out += ">" + eol + "<input type=search name=q><button type=submit";
        UrlAttribute("formaction", false);
        out += ">Go</button></form>" + eol;
        break;
      case 9: {
        out += "<a";
        UrlAttribute("href", true);
        // ping takes a list of URLs separated by blanks. Both are counted as values, and their
        // bytes are added by hand to leave out the blank between them.
        const std::string first = Url(false), second = Url(false);
        Attribute("ping", first + " " + second, false);
        stats.value_bytes += first.size() + second.size();
        out += ">";
        Words(2);
        out += "</a>" + eol;
        break;
      }
      case 10:
        out += "<blockquote";
        UrlAttribute("cite", true);
        out += "><p>";
        Prose(160);
        out += "</p></blockquote>" + eol;
        break;
      case 11:
        out += "<svg class=icon width=16 height=16><use";
        UrlAttribute("xlink:href", true);
        out += "></use></svg>" + eol;
        break;
      case 12:
        // The style attribute is written in double quotes, so StyleUrl must avoid them. Only the
        // href in this block adds to the value bytes.
        out += "<div class=card style=\"background-image: " + StyleUrl("/img/", ".png", true) + "\"><a";
        UrlAttribute("href", true);
        out += ">";
        Words(3);
        out += "</a></div>" + eol;
        break;
      default:
        out += "<script";
        UrlAttribute("src", false);
        out += " async></script>" + eol;
        break;
    }
  }

  // A block of markup and text holding no URL the pass may convert, now and then URL-like text.
  void TextBlock() {
    // Four of the 20 cases carry decoys, each in a place where an address is not a link: a
    // comment, a script, a textarea and running text. Fourteen draws reach the default and give
    // plain prose.
    switch (RandomBelow(rng, 20)) {
      case 0:
        out += "<!-- moved: <a href=\"" + Decoy() + "\">old</a> -->" + eol;
        break;
      case 1:
        // A script that writes markup: its "links" are text to the HTML tokenizer.
        out += "<script>" + eol + "  var api = \"" + Decoy() + "\";" + eol;
        // The comparison puts a bare "<" and ">" in the script, which a scanner that ignores
        // script elements could take for a tag.
        out += "  if (n < 2 && m > 1) el.innerHTML = '<a href=\"" + Decoy() + "\">' + label + '</a>';" + eol;
        out += "</script>" + eol;
        break;
      case 2:
        // Inside a textarea markup is plain text, so this img is no element and its src no
        // attribute.
        out += "<textarea name=note rows=3>see <img src=\"" + Decoy() + "\"></textarea>" + eol;
        break;
      case 3:
        out += "<h2 id=" + std::string(RandomWord(rng)) + ">";
        Words(4);
        out += "</h2>" + eol;
        break;
      case 4:
        out += "<p>The old address was " + Decoy() + ", and ";
        Prose(200);
        out += "</p>" + eol;
        break;
      case 5:
        out += "<pre><code>" + eol;
        Prose(200);
        out += eol + "</code></pre>" + eol;
        break;
      default:
        out += "<div class=\"text-block\" data-section=" + std::string(RandomWord(rng)) + "><p>";
        // Asks for 200 to 899 bytes, which pulls the share of URL values down again after link
        // blocks.
        Prose(200 + RandomBelow(rng, 700));
        out += "</p></div>" + eol;
        break;
    }
  }
};

}  // namespace

// Appends to out and adds to stats, so repeated calls build up a corpus and its totals.
void GenerateModernPage(BenchRng& rng, const ModernPageRecipe& recipe, std::string& out, ModernPageStats& stats) {
  const size_t start = out.size();
  // Counts for this page alone, so the share below is not swayed by earlier pages.
  ModernPageStats page;
  // About one page in five uses CRLF, and then does so throughout, because every block takes its
  // line ending from the writer.
  PageWriter writer{rng, recipe, out, page, RandomChance(rng, 0.2) ? "\r\n" : "\n"};
  writer.Head();
  // Built before the loop so that its length can be reserved in the size check. The page then ends
  // at the target or past it by less than one block, unless the head and tail alone exceed it.
  const std::string tail = "<footer><p>&copy; the site</p></footer>" + writer.eol + "</body>" + writer.eol +
                           "</html>" + writer.eol;
  while (out.size() - start + tail.size() < recipe.target_bytes) {
    // The head has already been written, so the divisor cannot be zero. With 400 value bytes in
    // 10000 the share is 0.04, and a link block follows if that is below kModernValueShare.
    const double share = static_cast<double>(page.value_bytes) / static_cast<double>(out.size() - start);
    if (share < kModernValueShare) writer.LinkBlock();
    else writer.TextBlock();
  }
  out += tail;
  page.bytes = out.size() - start;

  stats.bytes += page.bytes;
  stats.value_bytes += page.value_bytes;
  stats.values += page.values;
  stats.site_values += page.site_values;
  stats.style_site_values += page.style_site_values;
  stats.decoys += page.decoys;
}
