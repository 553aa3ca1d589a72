// network_path.cpp: the first characters of a value as a browser reads them, to tell a link to a
// host from a root-relative one.
#include "engine/url/network_path.h"

#include <string.h>

namespace {

// Past the end of Unicode: what an overlong numeric reference reads as here (no slash).
constexpr unsigned long kNoCharacter = 0x110000;

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The named references that read as a separator, drop out, or can change what a result's start
// is read as ('?', '#', ':'). Names are case-sensitive, and these need their ';'.
struct NamedReference {
  const char* text;
  char character;
};
const NamedReference kNamedReferences[] = {
    {"&sol;", '/'}, {"&bsol;", '\\'}, {"&Tab;", '\t'}, {"&NewLine;", '\n'},
    {"&quest;", '?'}, {"&num;", '#'}, {"&colon;", ':'},
};

// The character that the reference at value[at] (a '&') stands for, and how many bytes it takes;
// 0 bytes when no reference begins there (the '&' is then itself).
unsigned long ReadReference(const char* value, size_t length, size_t at, size_t* taken) {
  *taken = 0;
  const size_t rest = length - at;
  if (rest >= 3 && value[at + 1] == '#') {
    // A numeric reference: decimal, or hexadecimal after 'x'; its ';' may be left out.
    const bool hex = value[at + 2] == 'x' || value[at + 2] == 'X';
    size_t digits = at + (hex ? 3 : 2);
    unsigned long code = 0;
    const size_t first = digits;
    for (; digits < length && DigitValue(value[digits], hex) >= 0; ++digits) {
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(DigitValue(value[digits], hex));
      if (code >= kNoCharacter) code = kNoCharacter;
    }
    if (digits == first) return 0;
    if (digits < length && value[digits] == ';') ++digits;
    *taken = digits - at;
    return code;
  }
  for (const NamedReference& named : kNamedReferences) {
    const size_t named_length = strlen(named.text);
    if (rest >= named_length && memcmp(value + at, named.text, named_length) == 0) {
      *taken = named_length;
      return static_cast<unsigned char>(named.character);
    }
  }
  return 0;
}

bool DropsOut(unsigned long c) { return c == '\t' || c == '\n' || c == '\r'; }
bool ReadsAsSlash(unsigned long c) { return c == '/' || c == '\\'; }

}  // namespace

unsigned long ReferenceAt(const char* text, size_t length, size_t at, size_t* taken) {
  const unsigned long c = ReadReference(text, length, at, taken);
  if (*taken > 0) return c;
  *taken = 1;  // a '&' of its own
  return '&';
}

size_t NetworkPathHostAt(const char* value, size_t length) {
  int slashes = 0;
  size_t at = 0;
  while (at < length) {
    size_t taken;
    const unsigned long c = CharacterAt(value, length, at, &taken);
    at += taken;
    if (DropsOut(c)) continue;
    if (!ReadsAsSlash(c)) return 0;
    if (++slashes == 2) return at;
  }
  return 0;
}
