// process.cpp: the program's command line on POSIX, made from the executable's own path.
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

const char* PlatCommandLine() {
  static std::string line;
  if (line.empty()) {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string("zolvane-cli");
    line = "\"" + self + "\"";
  }
  return line.c_str();
}
