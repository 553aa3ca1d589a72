// system_words.cpp: a directory creation's system code in the system's own words (FormatMessageA).
#include <windows.h>

#include <string>

#include "cli/error_words.h"

std::string SystemCodeWords(int code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  // The system's text ends in a line end and often a full stop; the line goes on after it.
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.' ||
                        text[length - 1] == ' '))
    --length;
  if (length == 0) return "the directory could not be created (system code " + std::to_string(code) + ")";
  return std::string(text, length);
}
