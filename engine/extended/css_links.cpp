// css_links.cpp: the URLs of a style sheet, found the way the CSS tokenizer finds them. Only what
// decides where a token begins and ends is read: comments, strings with their escapes, names (so
// that "xurl(" or "#url(" never counts as url()), at-keywords for @import, and the url token with
// its bad-url recovery. Every byte outside a converted URL is copied as it is.
#include "engine/extended/css_links.h"

#include <string.h>

namespace extended {
namespace {

// CSS reads "\r\n", '\r' and '\f' as a line feed.
bool IsNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }
bool IsCssSpace(char c) { return IsNewline(c) || c == ' ' || c == '\t'; }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A character of a name; a zero byte reads as U+FFFD, which is one too.
bool IsNameChar(char c) {
  return IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80 ||
         c == '\0';
}

// Characters that make an unquoted url() a bad url.
bool IsNonPrintable(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 0x01 && u <= 0x08) || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

struct Sheet {
  Scan& scan;
  const char* page;
  size_t end;
};

bool ValidEscapeAt(const Sheet& sheet, size_t at) {
  return at + 1 < sheet.end && sheet.page[at] == '\\' && !IsNewline(sheet.page[at + 1]);
}

// Just past the escape whose backslash is at at (a valid one): up to six hex digits and one blank
// after them, or the one character escaped.
size_t EscapeEnd(const Sheet& sheet, size_t at) {
  const char* page = sheet.page;
  size_t q = at + 1;
  if (!IsHexDigit(page[q])) return q + 1;
  const size_t last = q + 6;
  while (q < sheet.end && q < last && IsHexDigit(page[q])) ++q;
  if (q < sheet.end && IsCssSpace(page[q])) {
    if (page[q] == '\r' && q + 1 < sheet.end && page[q + 1] == '\n') ++q;
    ++q;
  }
  return q;
}

// Just past the comment whose text begins at at; one left open runs to the end.
size_t CommentEnd(const Sheet& sheet, size_t at) {
  for (; at + 1 < sheet.end; ++at) {
    const void* star = memchr(sheet.page + at, '*', sheet.end - at);
    if (!star) break;
    at = static_cast<size_t>(static_cast<const char*>(star) - sheet.page);
    if (at + 1 < sheet.end && sheet.page[at + 1] == '/') return at + 2;
  }
  return sheet.end;
}

// Just past the name that begins at at.
size_t NameEnd(const Sheet& sheet, size_t at) {
  while (at < sheet.end) {
    if (IsNameChar(sheet.page[at])) ++at;
    else if (ValidEscapeAt(sheet, at)) at = EscapeEnd(sheet, at);
    else break;
  }
  return at;
}

struct Token {
  size_t text;      // the URL's bytes, quotes and blanks excluded
  size_t text_end;
  size_t next;      // where the reading goes on
  bool usable;      // neither a bad string or url nor written with escapes
  bool unquoted;    // the bytes of a url token, which a parenthesis would end or spoil
};

// The string whose opening quote is at at. A line break ends it as a bad string (the break is
// not part of it); the end of the text ends it as it is.
Token ReadString(const Sheet& sheet, size_t at) {
  const char* page = sheet.page;
  const char quote = page[at];
  Token token{at + 1, sheet.end, sheet.end, true, false};
  size_t q = at + 1;
  while (q < sheet.end) {
    const char c = page[q];
    if (c == quote) {
      token.text_end = q;
      token.next = q + 1;
      return token;
    }
    if (IsNewline(c)) {
      token.text_end = token.next = q;
      token.usable = false;
      return token;
    }
    if (c == '\\') {
      token.usable = false;
      if (q + 1 >= sheet.end) break;
      if (IsNewline(page[q + 1])) {
        q += page[q + 1] == '\r' && q + 2 < sheet.end && page[q + 2] == '\n' ? 3 : 2;
      } else {
        q = EscapeEnd(sheet, q);
      }
      continue;
    }
    ++q;
  }
  return token;
}

// Just past the ')' that ends a bad url, escapes skipped.
size_t BadUrlEnd(const Sheet& sheet, size_t at) {
  while (at < sheet.end) {
    if (sheet.page[at] == ')') return at + 1;
    if (ValidEscapeAt(sheet, at)) at = EscapeEnd(sheet, at);
    else ++at;
  }
  return sheet.end;
}

// The argument of url( that begins at at: a string, or the bytes of an unquoted url token.
Token ReadUrl(const Sheet& sheet, size_t at) {
  const char* page = sheet.page;
  while (at < sheet.end && IsCssSpace(page[at])) ++at;
  if (at < sheet.end && (page[at] == '"' || page[at] == '\'')) return ReadString(sheet, at);
  Token token{at, sheet.end, sheet.end, true, true};
  size_t q = at;
  while (q < sheet.end) {
    const char c = page[q];
    if (c == ')') {
      token.text_end = q;
      token.next = q + 1;
      return token;
    }
    if (IsCssSpace(c)) {
      token.text_end = q;
      while (q < sheet.end && IsCssSpace(page[q])) ++q;
      if (q >= sheet.end) return token;
      if (page[q] == ')') {
        token.next = q + 1;
        return token;
      }
      break;
    }
    if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(c)) break;
    if (c == '\\') {
      if (!ValidEscapeAt(sheet, q)) break;
      token.usable = false;
      q = EscapeEnd(sheet, q);
      continue;
    }
    ++q;
  }
  if (q >= sheet.end) return token;
  token.usable = false;
  token.next = BadUrlEnd(sheet, q);
  return token;
}

// In a style sheet an empty URL names no resource at all, whatever its quoting: a link to the
// sheet's own folder is never written empty (the rebase makes it ".").
void ConvertToken(Sheet& sheet, const Token& token) {
  if (token.usable) ConvertSpan(sheet.scan, token.text, token.text_end, true, token.unquoted ? "()" : nullptr);
}

// Past the blanks and comments from at.
size_t SkipBlanks(const Sheet& sheet, size_t at) {
  while (at < sheet.end) {
    if (IsCssSpace(sheet.page[at])) ++at;
    else if (at + 1 < sheet.end && sheet.page[at] == '/' && sheet.page[at + 1] == '*') at = CommentEnd(sheet, at + 2);
    else break;
  }
  return at;
}

// After the at-keyword whose name begins at at: the string of an @import is a URL (its url()
// form is read as any other url()).
size_t ReadAtKeyword(Sheet& sheet, size_t at) {
  const size_t name_end = NameEnd(sheet, at);
  if (!SameNoCase(sheet.page + at, name_end - at, "import", 6)) return name_end;
  const size_t next = SkipBlanks(sheet, name_end);
  if (next >= sheet.end || (sheet.page[next] != '"' && sheet.page[next] != '\'')) return next;
  const Token token = ReadString(sheet, next);
  ConvertToken(sheet, token);
  return token.next;
}

}  // namespace

void ConvertStyleSheet(Scan& scan, size_t begin, size_t end) {
  Sheet sheet{scan, scan.page, end};
  const char* page = scan.page;
  size_t at = begin;
  while (at < end) {
    const char c = page[at];
    if (c == '/' && at + 1 < end && page[at + 1] == '*') {
      at = CommentEnd(sheet, at + 2);
    } else if (c == '"' || c == '\'') {
      at = ReadString(sheet, at).next;
    } else if (c == '@') {
      at = ReadAtKeyword(sheet, at + 1);
    } else if (c == '#') {
      at = NameEnd(sheet, at + 1);  // a hash's name is never a function
    } else if (IsNameChar(c) || ValidEscapeAt(sheet, at)) {
      const size_t name = at;
      at = NameEnd(sheet, at);
      if (at < end && page[at] == '(' && SameNoCase(page + name, at - name, "url", 3)) {
        const Token token = ReadUrl(sheet, at + 1);
        ConvertToken(sheet, token);
        at = token.next;
      }
    } else {
      ++at;
    }
  }
}

size_t ConvertSvgStyle(Scan& scan, size_t begin) {
  const char* page = scan.page;
  const size_t length = scan.length;
  size_t at = begin;
  for (;;) {
    const void* found = memchr(page + at, '<', length - at);
    const size_t markup = found ? static_cast<size_t>(static_cast<const char*>(found) - page) : length;
    ConvertStyleSheet(scan, at, markup);
    if (markup + 9 > length || memcmp(page + markup, "<![CDATA[", 9) != 0) return markup;
    const size_t text = markup + 9;
    size_t text_end = length;
    for (size_t q = text; q + 2 < length; ++q) {
      const void* bracket = memchr(page + q, ']', length - q);
      if (!bracket) break;
      q = static_cast<size_t>(static_cast<const char*>(bracket) - page);
      if (q + 2 < length && page[q + 1] == ']' && page[q + 2] == '>') {
        text_end = q;
        break;
      }
    }
    ConvertStyleSheet(scan, text, text_end);
    if (text_end >= length) return length;
    at = text_end + 3;
  }
}

}  // namespace extended
