// host_spelling.cpp: the letter case the pages' links give the Base URL's host.
#include "cli/host_spelling.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "job/file_filter.h"

namespace {

// Pages are read in pieces of this size, each overlapping the last by one spelling's length.
constexpr size_t kPieceSize = 1 << 20;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContinuesHost(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool HasCapital(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool SameIgnoringCase(const char* text, const std::string& host) {
  for (size_t i = 0; i < host.size(); ++i)
    if (Lower(text[i]) != Lower(host[i])) return false;
  return true;
}

// One page, piece by piece; stops as soon as a link writes the host as given.
void ReadPage(const std::filesystem::path& page, const std::string& host, HostSpellings* seen) {
  std::ifstream in(page, std::ios::binary);
  if (!in) return;
  const size_t keep = host.size() + 2;
  std::vector<char> piece(kPieceSize + keep);
  size_t held = 0;
  while (!seen->exact && in) {
    in.read(piece.data() + held, static_cast<std::streamsize>(kPieceSize));
    const size_t length = held + static_cast<size_t>(in.gcount());
    if (length == held) break;
    FindHostSpellings(piece.data(), length, host, seen);
    held = std::min(keep, length);
    std::copy(piece.data() + length - held, piece.data() + length, piece.data());
  }
}

}  // namespace

std::string HostOfBaseUrl(const std::string& base_url) { return base_url.substr(0, base_url.find('/')); }

void FindHostSpellings(const char* text, size_t length, const std::string& host, HostSpellings* seen) {
  if (host.empty()) return;
  const size_t spelling = host.size() + 2;
  for (size_t at = 0; at + spelling <= length; ++at) {
    if (text[at] != '/' || text[at + 1] != '/') continue;
    const char* found = text + at + 2;
    if (!SameIgnoringCase(found, host)) continue;
    if (at + spelling < length && ContinuesHost(text[at + spelling])) continue;
    if (std::equal(host.begin(), host.end(), found)) {
      seen->exact = true;
      return;
    }
    if (seen->other.empty()) seen->other.assign(found, host.size());
  }
}

std::string OtherHostSpelling(const std::string& starting_dir, const std::string& filter, bool include_subdirs,
                              const std::string& base_url) {
  const std::string host = HostOfBaseUrl(base_url);
  if (!HasCapital(host)) return "";
  namespace fs = std::filesystem;
  HostSpellings seen;
  std::error_code error;
  auto look_at = [&](const fs::directory_entry& entry) {
    std::error_code type_error;
    if (!entry.is_regular_file(type_error)) return;
    try {
      const std::string name = entry.path().filename().string();
      if (MatchesFilter(name.c_str(), filter.c_str())) ReadPage(entry.path(), host, &seen);
    } catch (const std::exception&) {
      // A name the narrow character set cannot spell is no page the run reads either.
    }
  };
  // Directories that cannot be read are passed over: the run itself names them.
  if (include_subdirs) {
    for (fs::recursive_directory_iterator it(starting_dir, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end && !seen.exact; it.increment(error))
      look_at(*it);
  } else {
    for (fs::directory_iterator it(starting_dir, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end && !seen.exact; it.increment(error))
      look_at(*it);
  }
  return seen.exact ? "" : seen.other;
}
