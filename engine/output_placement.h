// output_placement.h: the conversion of one page from opening to putting the result in place.
#ifndef ZOLVANE_ENGINE_OUTPUT_PLACEMENT_H
#define ZOLVANE_ENGINE_OUTPUT_PLACEMENT_H

#include <cstdint>

enum ConvertResult { kConvertDone = 0, kConvertAborted = 1, kConvertFailed = 2 };

// Converts the page name (a bare name in the current directory, which is the page's directory
// and relative_dir / tree_dir its place below the web root) in place or into the redirection tree.
ConvertResult ConvertFile(const char* name, int64_t& url_count, int64_t& byte_count);

// Creates the directory path and, where its parent is missing, every directory along it.
// 1 on success, 0 on failure (PlatLastError tells the cause).
int CreateDirectoryPath(const char* path);

#endif
