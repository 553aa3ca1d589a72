// text.cpp: names on POSIX are UTF-8 bytes already; they are taken as they are.
#include <string>

#include "platform/platform.h"

void PlatNameToUtf8(const char* name, std::string* out) { out->assign(name); }
