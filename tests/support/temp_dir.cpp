// temp_dir.cpp: scratch directories for tests, through std::filesystem.
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {
#ifndef _WIN32
// True when every user may search every directory down to path: a test that runs its code under
// another user id must be able to reach its scratch tree.
bool SearchableByAll(const fs::path& path) {
  fs::path at;
  for (const fs::path& part : fs::absolute(path)) {
    at /= part;
    struct stat info;
    if (stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}
#endif

// The system's folder for temporary files, or /tmp where that is a private one.
fs::path ScratchBase() {
  fs::path base = fs::temp_directory_path();
#ifndef _WIN32
  if (!SearchableByAll(base) && SearchableByAll("/tmp")) base = "/tmp";
#endif
  return base;
}
}  // namespace

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path base = ScratchBase();
  for (;;) {
    fs::path candidate = base / ("zolvane-test-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  // Restore rights a test took away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path, error);
}

std::string TempDir::Join(const std::string& relative) const {
  std::string joined = path + kPlatSeparator;
  for (char c : relative) joined += (c == '/' || c == '\\') ? kPlatSeparator : c;
  return joined;
}

void TempDir::Write(const std::string& relative, const std::string& bytes) const {
  fs::path file = Join(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(Join(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& relative) const {
  std::error_code error;
  return fs::exists(Join(relative), error);
}

std::map<std::string, std::string> TempDir::Tree() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), path).generic_string();
    files[relative] = Read(relative);
  }
  return files;
}

// Changed past the platform layer, which is told so: it keeps the name of the process's directory.
ScopedCurrentDir::ScopedCurrentDir(const std::string& path) {
  saved = fs::current_path().string();
  fs::current_path(path);
  PlatDirectoryChangedElsewhere();
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code error;
  fs::current_path(saved, error);
  PlatDirectoryChangedElsewhere();
}

std::string Sep(std::string path) {
  for (char& c : path)
    if (c == '/') c = kPlatSeparator;
  return path;
}
