// text_helpers.h: the small byte tests on texts that the engine, the job, the settings and the
// terminal share. Text is bytes: only ASCII letters have a case here, whatever the locale.
#ifndef ZOLVANE_ENGINE_TEXT_HELPERS_H
#define ZOLVANE_ENGINE_TEXT_HELPERS_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// The small letter of an ASCII capital; every other byte stands for itself. Inline: the rewriter
// and the URL arithmetic call it for every byte they compare.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// The name with ASCII letters in lower case; false when it has other bytes, whose letter case
// only the file system knows how to fold.
inline bool FoldAsciiName(const char* name, std::string& folded) {
  folded.clear();
  for (const char* c = name; *c; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) return false;
    folded += LowerAscii(*c);
  }
  return true;
}

// A separator of a URL or of relative_dir: '/' or '\', the same on every platform.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A matched Base URL or Base URL path counts only as a whole: the next character must end the
// value or be a separator. Otherwise http://example.com.other.org/ would pass for example.com,
// and a site path would not begin with a separator.
inline bool MatchesWhole(const char* text, const char* prefix, size_t length) {
  return strncmp(text, prefix, length) == 0 && (text[length] == '\0' || IsSeparator(text[length]));
}

// Copies length bytes from from to to (areas apart), as memcpy does; inline, for the short texts
// of the rewriter (runs between values, values, the parts of a converted one), which a call of
// the library's copy would cost more than copying. Each step copies a fixed size, within the bytes
// to copy; a long text goes to memcpy.
inline void CopyShortText(void* to, const void* from, size_t length) {
  unsigned char* const out = static_cast<unsigned char*>(to);
  const unsigned char* const in = static_cast<const unsigned char*>(from);
  if (length >= 16) {
    if (length > 256) {
      memcpy(out, in, length);
      return;
    }
    for (size_t i = 0; i + 16 < length; i += 16) memcpy(out + i, in + i, 16);
    memcpy(out + length - 16, in + length - 16, 16);
  } else if (length >= 8) {
    memcpy(out, in, 8);
    memcpy(out + length - 8, in + length - 8, 8);
  } else if (length >= 4) {
    memcpy(out, in, 4);
    memcpy(out + length - 4, in + length - 4, 4);
  } else {
    for (size_t i = 0; i < length; ++i) out[i] = in[i];
  }
}

// A separator of a file name on this platform: either slash on Windows, '/' elsewhere (where '\'
// is a character of a name).
inline bool IsPlatformSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// True when the text_length bytes at text end with suffix, compared byte for byte; a zero byte in
// the text is a byte like any other.
inline bool EndsWithIn(const char* text, size_t text_length, const char* suffix) {
  const size_t suffix_length = strlen(suffix);
  return suffix_length <= text_length && memcmp(text + (text_length - suffix_length), suffix, suffix_length) == 0;
}

// True when text ends with suffix, ASCII letters compared without case.
inline bool EndsWithNoCase(const char* text, const char* suffix) {
  const size_t text_length = strlen(text);
  const size_t suffix_length = strlen(suffix);
  if (suffix_length > text_length) return false;
  const char* tail = text + (text_length - suffix_length);
  for (size_t i = 0; i < suffix_length; ++i)
    if (LowerAscii(tail[i]) != LowerAscii(suffix[i])) return false;
  return true;
}

// True when link begins with a URL scheme ("mailto:", "http:", "Category:" too, as a browser
// reads it): a letter, then letters, digits, '+', '-' or '.', then ':' before any other byte.
inline bool BeginsWithScheme(std::string_view link) {
  if (link.empty() || !((link[0] >= 'a' && link[0] <= 'z') || (link[0] >= 'A' && link[0] <= 'Z'))) return false;
  for (size_t i = 1; i < link.size(); ++i) {
    const char c = link[i];
    if (c == ':') return true;
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                         c == '-' || c == '.';
    if (!allowed) return false;
  }
  return false;
}

// True when the text_length bytes at text begin with prefix, ASCII letters compared without case.
inline bool StartsWithNoCaseIn(const char* text, size_t text_length, const char* prefix) {
  const size_t prefix_length = strlen(prefix);
  if (prefix_length > text_length) return false;
  for (size_t i = 0; i < prefix_length; ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

#endif
