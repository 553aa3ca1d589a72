// network_path.h: whether a value is a link to a host ("//host/..."), as a browser reads its first
// two characters, and the reading of one character that it rests on. Only the first characters of
// a value (and of a converted result, whose meaning must not change) are ever read so.
#ifndef ZOLVANE_ENGINE_NETWORK_PATH_H
#define ZOLVANE_ENGINE_NETWORK_PATH_H

#include <cstddef>

// Where the host of the length bytes at value begins when a browser reads their first two
// characters as slashes: character references decoded ("&#47;", "&#x2f;", "&sol;", and those of a
// tab, line feed or carriage return), '\' read as '/', and tab, line feed and carriage return
// dropped. 0 when the value is no such link (a root-relative one, for instance).
size_t NetworkPathHostAt(const char* value, size_t length);

// The character a browser reads at text[at] (at < length) of an attribute value: a character
// reference there decoded, any other byte itself; *taken is how many bytes that is.
unsigned long ReferenceAt(const char* text, size_t length, size_t at, size_t* taken);
inline unsigned long CharacterAt(const char* text, size_t length, size_t at, size_t* taken) {
  if (text[at] != '&') {
    *taken = 1;
    return static_cast<unsigned char>(text[at]);
  }
  return ReferenceAt(text, length, at, taken);
}

// A byte that can begin the reading of a slash, or drop out of it.
inline bool MayReadAsSlash(char c) {
  return c == '/' || c == '\\' || c == '&' || c == '\t' || c == '\n' || c == '\r';
}

// NetworkPathHostAt, with the common case (a value that cannot begin so) told at once: every
// converted value is asked.
inline size_t NetworkPathHost(const char* value, size_t length) {
  if (length < 2 || !MayReadAsSlash(value[0])) return 0;
  // After a plain slash the next byte must be able to begin one too ("/docs" is no such link).
  if ((value[0] == '/' || value[0] == '\\') && !MayReadAsSlash(value[1])) return 0;
  return NetworkPathHostAt(value, length);
}

#endif
