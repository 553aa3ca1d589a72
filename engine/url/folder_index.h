// folder_index.h: the index file a converted link to a folder ends in, where that file exists,
// so that the copy works when opened from disk, where no server supplies the folder's index.
#ifndef ZOLVANE_ENGINE_FOLDER_INDEX_H
#define ZOLVANE_ENGINE_FOLDER_INDEX_H

#include <string>

#include "engine/page_context.h"

// A name that can end a link in any quoting: a bare file name with no byte that would end a
// value, start a query or fragment, or name another folder.
bool IndexFileNameUsable(const std::string& name);

// value (kValueSize bytes) is the converted form of site_path. When it links to a folder ("",
// ".", or a path ending in a separator, before any query or fragment) and that folder of the web
// root holds context.link_forms->index_file, the name is put after the folder, the query or
// fragment kept after it. Otherwise, or when the result would not fit, value stays as it is.
void AppendIndexFile(const PageContext& context, const char* site_path, char* value);

#endif
