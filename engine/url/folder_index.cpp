// folder_index.cpp: appends the chosen index file name to converted links to a folder.
#include "engine/url/folder_index.h"

#include <string.h>

#include "engine/rewrite_types.h"
#include "engine/text_helpers.h"
#include "platform/platform.h"

namespace {

// Where the path of a link ends: at its query or fragment, or at its end.
size_t PathLength(const char* link) { return strcspn(link, "?#"); }

// The file that stands for the folder site_path names, below the web root; empty when there is
// no web root, or the path climbs with ".." and could name a place outside it.
std::string IndexFileOf(const PageContext& context, const char* site_path, const std::string& index_file) {
  if (!context.web_root_dir || !context.web_root_dir[0]) return "";
  std::string folder(site_path, PathLength(site_path));
  if (folder.find("..") != std::string::npos) return "";
  size_t first = 0;
  while (first < folder.size() && IsSeparator(folder[first])) ++first;
  std::string file = context.web_root_dir;
  for (size_t i = first; i < folder.size(); ++i) file += IsSeparator(folder[i]) ? kPlatSeparator : folder[i];
  return file + index_file;
}

}  // namespace

bool IndexFileNameUsable(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 127 || strchr("\"'<>`=?#/\\", c)) return false;
  }
  return true;
}

void AppendIndexFile(const PageContext& context, const char* site_path, char* value) {
  if (!context.link_forms || !IndexFileNameUsable(context.link_forms->index_file)) return;
  const std::string& index_file = context.link_forms->index_file;
  const size_t path_length = PathLength(value);
  // "." and "./" (the lead a query or fragment alone gets) stand for the page's own folder.
  const bool own_folder = path_length == 0 || (path_length == 1 && value[0] == '.') ||
                          (path_length == 2 && value[0] == '.' && value[1] == '/');
  if (!own_folder && !IsSeparator(value[path_length - 1])) return;
  const std::string file = IndexFileOf(context, site_path, index_file);
  if (file.empty() || !PlatFileExists(file.c_str())) return;
  // In the page's own folder the index file alone names it, unless a ':' would make it read as a
  // scheme.
  std::string linked = !own_folder ? std::string(value, path_length)
                       : index_file.find(':') != std::string::npos ? std::string("./")
                                                                  : std::string();
  linked += index_file;
  linked += value + path_length;
  if (linked.size() >= static_cast<size_t>(kValueSize)) return;
  memcpy(value, linked.c_str(), linked.size() + 1);
}
