// temp_dir.h: a scratch directory for one test, removed with everything in it at the end.
#ifndef ZOLVANE_TESTS_SUPPORT_TEMP_DIR_H
#define ZOLVANE_TESTS_SUPPORT_TEMP_DIR_H

#include <map>
#include <string>

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // path ends without a separator; Join uses the file system's separator.
  std::string path;
  std::string Join(const std::string& relative) const;
  void Write(const std::string& relative, const std::string& bytes) const;  // creates parents
  std::string Read(const std::string& relative) const;                       // "" when missing
  bool Exists(const std::string& relative) const;
  // Every regular file below the directory, by relative path with '/', and its bytes.
  std::map<std::string, std::string> Tree() const;
};

// path with each '/' as the file system's separator.
std::string Sep(std::string path);

// The process's current directory for the life of the object, then back.
struct ScopedCurrentDir {
  explicit ScopedCurrentDir(const std::string& path);
  ~ScopedCurrentDir();
  std::string saved;
};

#endif
