// copy_files.h: the copy's files as the fitting of links asks about them (engine/site_files.h),
// answered from folder listings read once each and from the canonical links of the copy's pages,
// read once per run and only when some link asks for them.
#ifndef ZOLVANE_JOB_COPY_FILES_H
#define ZOLVANE_JOB_COPY_FILES_H

#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/site_files.h"

// The room the listings and the canonical links may take together; the oldest folders are
// dropped (and read again when asked for) beyond it.
constexpr size_t kCopyFilesBudget = 64u << 20;

class CopyFiles : public SiteFiles {
 public:
  // web_root_dir: a full path ending in a separator; base_url and aliases as the run has them.
  CopyFiles(std::string web_root_dir, std::string base_url, std::vector<std::string> aliases,
            size_t budget = kCopyFilesBudget);
  Kind KindOf(const std::string& path) override;
  std::vector<std::string> PagesNaming(const std::string& key) override;
  std::string CanonicalKeyOfPage(const std::string& path) override;

  // What the cache did so far, for the tests of its bounds.
  size_t FoldersRead() const;
  size_t BytesHeld() const;
  size_t PagesReadForCanonicalLinks() const;

 private:
  struct Folder {
    // Each entry under its own spelling and under its UTF-8 one: a link names a file in UTF-8,
    // which on Windows the listing spells in the ANSI code page. On Windows also without case.
    std::unordered_map<std::string, std::pair<std::string, Kind>> entries;
    size_t bytes = 0;
    std::list<std::string>::iterator age;
  };
  // The folder at path (below the web root, as links spell it) and its name on disk; listed on
  // first use. Held under lock_.
  const Folder& FolderAt(const std::string& path, const std::string& disk_path);
  // The folder at full_path as its listing gives it.
  static Folder ReadFolder(const std::string& full_path);
  Kind KindFromListings(const std::string& path);
  // The entry of name in folder, or nullptr.
  const std::pair<std::string, Kind>* EntryOf(const Folder& folder, const std::string& name) const;
  void ReadCanonicalLinks();
  // The files below disk_path that may be pages, by link spelling and full path.
  void PagesBelow(const std::string& link_path, const std::string& disk_path, int depth,
                  std::vector<std::pair<std::string, std::string>>* pages);
  // The key of the page's canonical link ("/" for the home page), "" when it has none; on any thread.
  std::string CanonicalKeyInPage(const std::string& full_path);
  void KeepCanonicalLink(const std::string& link_path, std::string key);
  // Reads the heads of the pages (link spelling, full path) and keeps their canonical links;
  // pages is empty afterwards.
  void ReadHeadsOf(std::vector<std::pair<std::string, std::string>>* pages);

  const std::string web_root_dir_;
  const std::string base_url_;
  const std::vector<std::string> aliases_;
  const size_t budget_;

  // Every link asks: the answers already given are read under shared locks, by every thread at
  // once; only a path not asked about before takes the listings' lock.
  // They are kept in parts by the path's hash, each with a lock of its own, so that threads asking
  // about different paths do not wait on one another.
  static constexpr size_t kKnownParts = 64;
  struct KnownPart {
    mutable std::shared_mutex lock;
    std::unordered_map<std::string, Kind> kinds;
    size_t bytes = 0;
  };
  KnownPart known_[kKnownParts];

  mutable std::mutex lock_;
  std::unordered_map<std::string, Folder> folders_;
  std::list<std::string> ages_;  // the folders' paths, the one used last first
  size_t bytes_ = 0;
  size_t folders_read_ = 0;

  // Not a std::once_flag: where call_once is made of pthread_once, a reading that throws would
  // leave every later caller waiting for ever.
  std::mutex canonical_lock_;
  std::atomic<bool> canonical_read_{false};
  std::unordered_map<std::string, std::vector<std::string>> pages_naming_;
  std::unordered_map<std::string, std::string> key_of_page_;
  std::atomic<size_t> canonical_bytes_{0};  // written by the walk for canonical links alone
  std::atomic<size_t> pages_read_{0};
};

#endif
