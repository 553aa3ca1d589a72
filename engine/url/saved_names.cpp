// saved_names.cpp: spellings of URLs as saved file names and of file names as links.
#include "engine/url/saved_names.h"

#include <string.h>

#include "engine/text_helpers.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Taking an unsigned char keeps both table indexes within 0 to 15 for bytes from 0x80 up: 0xE9
// gives "%E9".
void AppendEscaped(unsigned char byte, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += '%';
  *out += kHex[byte >> 4];
  *out += kHex[byte & 15];
}

// Expects a code point up to 0x10FFFF that is no surrogate; ReferenceAt checks this before
// calling. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(unsigned long code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The reference at text[at] ('&'): its length and what it stands for, or 0 when it is none.
size_t ReferenceAt(std::string_view text, size_t at, std::string* decoded) {
  // The ';' is part of each name, so "&amp" without it is no reference here, and the case must
  // match.
  static const struct {
    const char* name;
    char character;
  } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  const std::string_view rest = text.substr(at + 1);
  for (const auto& named : kNamed) {
    const size_t length = strlen(named.name);
    if (rest.size() >= length && rest.compare(0, length, named.name) == 0) {
      *decoded = std::string(1, named.character);
      return length + 1;
    }
  }
  if (rest.empty() || rest[0] != '#') return 0;
  const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  size_t i = hex ? 2 : 1;
  unsigned long code = 0;
  const size_t digits_from = i;
  // Eight digits at most keep code within 32 bits, even for FFFFFFFF. With a ninth digit the ';'
  // test below fails, and the text stays as written.
  for (; i < rest.size() && i < digits_from + 8; ++i) {
    const int digit = HexDigit(rest[i]);
    if (digit < 0 || (!hex && digit > 9)) break;
    code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
  }
  if (i == digits_from || i >= rest.size() || rest[i] != ';') return 0;
  // A reference to nothing a text may hold stays as it is written.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  decoded->clear();
  AppendUtf8(code, decoded);
  // i is the index of ';' in rest, which lacks the '&', so both are added: "&#038;" ends with i at
  // 4 and takes 6 bytes.
  return i + 2;
}

// What a link may hold as it is; every other byte is written %XX. Quotes, parentheses, commas and
// blanks are escaped too, so that the link means the same in any quoting, a srcset or a url().
bool StandsInLink(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out first.
  return c != 0 && strchr("-._~!$*+;=:@/", c) != nullptr;
}

}  // namespace

size_t FragmentStart(std::string_view text, bool references) {
  std::string decoded;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '#') return at;
    if (references && text[at] == '&') {
      // Skips the whole reference, less the one that the loop adds: in "&#35;x#top" the result is
      // 6, where without references it would be 1.
      if (const size_t length = ReferenceAt(text, at, &decoded)) at += length - 1;
    }
  }
  return std::string_view::npos;
}

// Works in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<".
std::string WithReferencesDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string decoded;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '&') {
      if (const size_t length = ReferenceAt(text, at, &decoded)) {
        out += decoded;
        at += length - 1;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

std::string PercentDecodedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it is kept as text, as in "100%".
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string SavedSpelling(std::string_view decoded, NameScheme scheme) {
  std::string out;
  out.reserve(decoded.size());
  for (char c : decoded) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    const bool windows_only = scheme == kWindowsNames && strchr("\\|:?\"*<>", c) != nullptr;
    if (control || c == '/' || windows_only) AppendEscaped(byte, &out);
    else out += c;
  }
  return out;
}

// A '%' in a file name is escaped too: the file "a%3Fb" is linked as "a%253Fb", which a browser
// decodes once, back to the name on disk.
std::string LinkSpellingOf(const std::string& path) {
  std::string out;
  out.reserve(path.size() + path.size() / 4);
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (StandsInLink(byte)) out += c;
    else AppendEscaped(byte, &out);
  }
  return out;
}

// Fragment and query are cut off before anything is decoded, so a %3F or %23 in the path stays
// part of the path. "/a/b/?x=%41" gives "/a/b?x=A".
std::string CanonicalKeyOf(std::string_view site_path) {
  site_path = site_path.substr(0, site_path.find('#'));
  const size_t query = site_path.find('?');
  std::string raw(site_path.substr(0, query));
  for (char& c : raw)
    if (IsSeparator(c)) c = '/';
  std::string path = PercentDecodedText(raw);
  // With the slash added, "docs" and "/docs" get the same key.
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The root's key is empty, or just '?' and the query: "/?p=1" gives "?p=1".
  if (path == "/") path.clear();
  if (query == std::string_view::npos) return path;
  return path + '?' + PercentDecodedText(site_path.substr(query + 1));
}
