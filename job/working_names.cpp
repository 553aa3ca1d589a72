// working_names.cpp: the working names, letter case ignored as Windows ignores it.
#include "job/working_names.h"

#include <ctype.h>
#include <stddef.h>

namespace {

// Whether name is prefix (lower case), letter case ignored, and then what rest allows.
bool NameIsNoCase(const char* name, const char* prefix, bool (*rest)(const char*)) {
  size_t i = 0;
  while (prefix[i] && tolower(static_cast<unsigned char>(name[i])) == prefix[i]) ++i;
  return !prefix[i] && rest(name + i);
}

bool IsEmpty(const char* text) { return !*text; }

// A thread's number, then ".$$$".
bool IsNumberedEnd(const char* text) {
  if (!isdigit(static_cast<unsigned char>(*text))) return false;
  while (isdigit(static_cast<unsigned char>(*text))) ++text;
  return NameIsNoCase(text, ".$$$", IsEmpty);
}

}  // namespace

bool IsConvertedTextName(const char* name) {
  return NameIsNoCase(name, "~tempfil.$$$", IsEmpty) || NameIsNoCase(name, "~tempfil.", IsNumberedEnd);
}

bool IsWorkingName(const char* name) {
  return IsConvertedTextName(name) || NameIsNoCase(name, "~tempold.$$$", IsEmpty) ||
         NameIsNoCase(name, "~tempcpy.$$$", IsEmpty);
}
