// full_path.h: the full path of a name, as every report and log line of a run names a file.
#ifndef ZOLVANE_ENGINE_FULL_PATH_H
#define ZOLVANE_ENGINE_FULL_PATH_H

#include <cstddef>

// Puts the full path of name into out (out_size bytes) and returns true. When it cannot be had or
// does not fit, returns false and out holds the bare name where that fits, else "": a cut path
// would name another file.
bool FormFullPath(const char* name, char* out, size_t out_size);

#endif
