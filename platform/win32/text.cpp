// text.cpp: names from the ANSI code page to UTF-8 on Win32, through UTF-16.
#include <windows.h>

#include <string>

#include "platform/platform.h"

void PlatNameToUtf8(const char* name, std::string* out) {
  out->assign(name);
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (wide_length <= 0) return;
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], wide_length) != wide_length) return;
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return;
  std::string converted(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &converted[0], length, nullptr, nullptr) != length) return;
  converted.resize(static_cast<size_t>(length - 1));  // without the terminator
  *out = converted;
}
