// site_files.h: what the fitting of links to the copy's files asks of the copy. The job answers
// from folder listings it reads once; the engine names nothing above it.
#ifndef ZOLVANE_ENGINE_SITE_FILES_H
#define ZOLVANE_ENGINE_SITE_FILES_H

#include <string>
#include <vector>

// Paths here are below the web root, names as the file system spells them with '/' between
// them and at neither end; "" is the web root itself. Every call may come from any thread.
class SiteFiles {
 public:
  enum Kind { kMissing, kFile, kFolder };
  virtual ~SiteFiles() = default;
  // What path names: a regular file, a folder, or nothing (anything else counts as nothing).
  virtual Kind KindOf(const std::string& path) = 0;
  // The pages whose canonical link names the URL of key (CanonicalKeyOf in saved_names.h).
  virtual std::vector<std::string> PagesNaming(const std::string& key) = 0;
  // The key of the URL the page at path names as its canonical one; "" when it names none.
  virtual std::string CanonicalKeyOfPage(const std::string& path) = 0;
};

#endif
