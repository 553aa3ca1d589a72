// host_spelling.h: how the pages' links write the Base URL's host when it is given in capitals,
// for the summary's note on a host that no link writes as given.
#ifndef ZOLVANE_CLI_HOST_SPELLING_H
#define ZOLVANE_CLI_HOST_SPELLING_H

#include <cstddef>
#include <string>

// What the links of some text say of the host: whether one writes it byte for byte as given, and
// the first spelling in another letter case.
struct HostSpellings {
  bool exact = false;
  std::string other;
};

// The host part of a Base URL: up to its first '/'.
std::string HostOfBaseUrl(const std::string& base_url);

// Looks through text for "//" followed by host in any letter case and ending there (not followed
// by a letter, digit, '.' or '-'), and adds what it finds to seen.
void FindHostSpellings(const char* text, size_t length, const std::string& host, HostSpellings* seen);

// The spelling the links of the pages (the files below starting_dir whose names match filter, in
// its subdirectories too when include_subdirs) write the Base URL's host in, when the host as given
// has a capital letter, no link writes it so and some link writes it in another case; empty
// otherwise, and at once for a host without capitals, whose pages are then not read.
std::string OtherHostSpelling(const std::string& starting_dir, const std::string& filter, bool include_subdirs,
                              const std::string& base_url);

#endif
