// full_path.cpp: the full path of a name, or the bare name when only that is known to fit.
#include "engine/placement/full_path.h"

#include <string.h>

#include "platform/platform.h"

bool FormFullPath(const char* name, char* out, size_t out_size) {
  if (out_size == 0) return false;
  size_t length = PlatFullPath(name, out, out_size);
  if (length > 0 && length < out_size) return true;
  length = strlen(name);
  if (length >= out_size) length = 0;
  memcpy(out, name, length);
  out[length] = '\0';
  return false;
}
