// dense_page_generator.cpp: URL-dense pages: tables of contents, index tables, breadcrumbs and
// sitemap lists, with a few short anchors and foreign links among the site's own URLs.
#include "bench/dense_page_generator.h"

#include <vector>

namespace {

const std::vector<std::string>* Usable(const std::vector<std::string>* paths) {
  return paths && !paths->empty() ? paths : nullptr;
}

const std::string& Pick(BenchRng& rng, const std::vector<std::string>& paths) {
  return paths[RandomBelow(rng, static_cast<uint32_t>(paths.size()))];
}

struct DenseWriter {
  BenchRng& rng;
  const PageRecipe& spec;
  std::string& out;
  PageStats& page;
  std::string eol;

  // A root-relative path of the site: the recipe's own, or a short one of the kind generated
  // documentation has ("/api/index42.html"), sometimes with a fragment.
  std::string SitePath(bool embedded) {
    std::string path;
    const std::vector<std::string>* targets = embedded && Usable(spec.asset_paths) ? spec.asset_paths : spec.site_paths;
    if (Usable(targets)) {
      path = Pick(rng, *targets);
    } else {
      path = "/" + std::string(RandomWord(rng));
      if (RandomChance(rng, 0.3)) path += "/" + std::string(RandomWord(rng));
      path += "/" + std::string(RandomWord(rng));
      path += embedded ? ".gif" : std::to_string(RandomBelow(rng, 100)) + ".html";
    }
    if (!embedded && RandomChance(rng, 0.15)) path += "#" + std::string(RandomWord(rng));
    return path;
  }

  // Most links of such pages are root-relative; a few name the host.
  std::string SiteUrl(bool embedded) {
    std::string path = SitePath(embedded);
    return RandomChance(rng, 0.12) ? "http://" + spec.host + path : path;
  }

  // A value the converter must leave alone: an anchor on the page, a page beside it, another site.
  std::string OtherUrl() {
    switch (RandomBelow(rng, 8)) {
      case 0:
      case 1:
      case 2:
      case 3: return "#" + std::string(RandomWord(rng)) + std::to_string(RandomBelow(rng, 20));
      case 4:
      case 5:
        if (Usable(spec.relative_pages)) return Pick(rng, *spec.relative_pages);
        return std::string(RandomWord(rng)) + std::to_string(RandomBelow(rng, 50)) + ".html";
      case 6: return "http://www.elsewhere.org/" + std::string(RandomWord(rng)) + ".html";
      default: return "mailto:" + std::string(RandomWord(rng)) + "@example.org";
    }
  }

  // One recognised attribute with its double-quoted value.
  void Value(const char* name, const std::string& value, bool site) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
    page.value_bytes += value.size();
    page.values += 1;
    if (site) page.site_values += 1;
  }

  void Words(int count) { AppendRandomWords(rng, out, count); }

  // A block whose main content is a site URL (two in the icon link).
  void SiteBlock() {
    switch (RandomBelow(rng, 10)) {
      case 0:
      case 1:
      case 2:
      case 3:
        out += "<li class=\"toc\"><a";
        Value("href", SiteUrl(false), true);
        out += ">" + std::to_string(1 + RandomBelow(rng, 12)) + "." + std::to_string(1 + RandomBelow(rng, 30)) + " ";
        Words(2);
        out += "</a></li>" + eol;
        break;
      case 4:
      case 5:
        out += "<tr><td><a";
        Value("href", SiteUrl(false), true);
        out += "><code>" + std::string(RandomWord(rng)) + "_" + RandomWord(rng) + "</code></a></td><td>";
        Words(1 + static_cast<int>(RandomBelow(rng, 2)));
        out += "</td></tr>" + eol;
        break;
      case 6:
        out += "<a";
        Value("href", SiteUrl(false), true);
        out += ">";
        Words(1);
        out += "</a> &gt; ";
        break;
      case 7:
        out += "<a";
        Value("href", SiteUrl(false), true);
        out += "><img";
        Value("src", SiteUrl(true), true);
        out += " alt=\"\" width=\"16\" height=\"16\"> ";
        Words(1);
        out += "</a>" + eol;
        break;
      default:
        out += "<dt><a";
        Value("href", SiteUrl(false), true);
        out += " title=\"";
        Words(1);
        out += "\">";
        Words(1);
        out += "</a></dt><dd>";
        AppendRandomProse(rng, out, 10 + RandomBelow(rng, 20), eol);
        out += "</dd>" + eol;
        break;
    }
  }

  void OtherValueBlock() {
    out += "<li><a";
    Value("href", OtherUrl(), false);
    out += ">";
    Words(1);
    out += "</a></li>" + eol;
  }

  // Markup and text without recognised values.
  void TextBlock() {
    switch (RandomBelow(rng, 4)) {
      case 0:
        out += "<h3 id=\"" + std::string(RandomWord(rng)) + "\">";
        Words(3);
        out += "</h3>" + eol;
        break;
      case 1: out += "</ul>" + eol + "<ul class=\"toc\">" + eol; break;
      default:
        out += "<p>";
        AppendRandomProse(rng, out, 30 + RandomBelow(rng, 90), eol);
        out += "</p>" + eol;
        break;
    }
  }
};

}  // namespace

void GenerateDensePage(BenchRng& rng, const PageRecipe& spec, std::string& out, PageStats& stats) {
  const size_t start = out.size();
  PageStats page;
  DenseWriter writer{rng, spec, out, page, RandomChance(rng, 0.2) ? "\r\n" : "\n"};
  const std::string& eol = writer.eol;

  out += "<!DOCTYPE html>" + eol + "<html lang=\"en\">" + eol + "<head>" + eol + "<title>";
  writer.Words(3);
  out += "</title>" + eol + "<link rel=\"stylesheet\"";
  writer.Value("href", writer.SiteUrl(true), true);
  out += ">" + eol + "</head>" + eol + "<body>" + eol;
  for (const std::string& link : spec.required_links) {
    out += "<p class=\"nav\"><a";
    writer.Value("href", link, false);
    out += ">";
    writer.Words(1);
    out += "</a></p>" + eol;
  }
  out += "<ul class=\"toc\">" + eol;

  // Each block goes where the page falls short: a site URL when the last ones are too far apart,
  // another value when the values are too few, text otherwise.
  const std::string tail = "</ul>" + eol + "</body>" + eol + "</html>" + eol;
  while (out.size() - start + tail.size() < spec.target_bytes) {
    const double bytes = static_cast<double>(out.size() - start);
    if (bytes > static_cast<double>(page.site_values) * kDenseSiteUrlSpacing) {
      writer.SiteBlock();
    } else if (static_cast<double>(page.value_bytes) < kDenseValueShare * bytes) {
      writer.OtherValueBlock();
    } else {
      writer.TextBlock();
    }
  }
  out += tail;
  page.bytes = out.size() - start;

  stats.bytes += page.bytes;
  stats.value_bytes += page.value_bytes;
  stats.values += page.values;
  stats.site_values += page.site_values;
}
