// system_words.cpp: a directory creation's system code in words on POSIX, where the platform layer
// has put mkdir's errno into the Win32 numbering; the errno's own text is given back.
#include <cerrno>
#include <cstring>
#include <string>

#include "cli/error_words.h"

std::string SystemCodeWords(int code) {
  switch (code) {
    case 3: return strerror(ENOENT);
    case 5: return strerror(EACCES);
    case 112: return strerror(ENOSPC);
    case 183: return strerror(EEXIST);
    case 206: return strerror(ENAMETOOLONG);
    default: return "the directory could not be created (system code " + std::to_string(code) + ")";
  }
}
