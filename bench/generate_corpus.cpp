// generate_corpus.cpp: command that writes the benchmarks' seeded data: one corpus file of pages
// (as the first corpus writes them, in today's forms, or URL-dense), one URL-dense page, or a whole
// site tree.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/tree_generator.h"

namespace {

// Turns a command line into seeded benchmark data on disk. The first argument picks the mode,
// which fixes how many positional arguments must follow; the options come after those. The corpus
// and page modes build all output in one string, write it through WriteCorpus and then print the
// counts, while tree mode fills a TreeShape and leaves the writing to WriteTree. Bad arguments end
// in the usage text and exit code 64, failed writes in exit code 1, so statistics are printed only
// for data that was written.
int Usage() {
  std::fprintf(stderr,
               "usage: zolvane-bench-generate corpus FILE BYTES [--seed N] [--host HOST]\n"
               "       zolvane-bench-generate modern-corpus FILE BYTES [--seed N] [--host HOST] [--alias ADDRESS]\n"
               "       zolvane-bench-generate dense-corpus FILE BYTES [--seed N] [--host HOST]\n"
               "       zolvane-bench-generate dense-page FILE BYTES [--seed N] [--host HOST]\n"
               "       zolvane-bench-generate tree DIR PAGES DIRECTORIES BYTES [--depth N] [--seed N] [--host HOST]\n"
               "                              [--url-dense]\n");
  return 64;
}

// Leaves out untouched on failure, so a caller's default survives until a whole decimal number has
// been read.
bool ParseNumber(const char* text, uint64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtoull reports overflow only through errno and does not clear it on success, so an old error
  // would otherwise reject a good number.
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  // A number with a tail such as "16k" stops end at the "k" and is refused. The minus check is
  // needed because strtoull accepts "-1" and wraps it to the largest value.
  if (errno != 0 || *end != '\0' || text[0] == '-') return false;
  out = value;
  return true;
}

// Each ratio has its own zero check, so empty counts print 0 and not a division by zero. With 1000
// bytes and 10 site URLs the last figure is 100.
void PrintStats(const PageStats& stats) {
  double bytes = static_cast<double>(stats.bytes);
  std::printf("bytes %llu, recognised values %llu (%.2f%% of bytes), site URLs %llu (%.1f%% of values, one every "
              "%.0f bytes)\n",
              static_cast<unsigned long long>(stats.bytes), static_cast<unsigned long long>(stats.values),
              bytes > 0 ? 100.0 * static_cast<double>(stats.value_bytes) / bytes : 0.0,
              static_cast<unsigned long long>(stats.site_values),
              stats.values ? 100.0 * static_cast<double>(stats.site_values) / static_cast<double>(stats.values) : 0.0,
              stats.site_values ? bytes / static_cast<double>(stats.site_values) : 0.0);
}

// Site URLs in style are counted apart from the URL values, so neither percentage includes them.
void PrintModernStats(const ModernPageStats& stats) {
  const double bytes = static_cast<double>(stats.bytes);
  std::printf("bytes %llu, URL values %llu (%.2f%% of bytes), site URLs %llu (%.1f%% of values), "
              "site URLs in style %llu, URLs that stay %llu\n",
              static_cast<unsigned long long>(stats.bytes), static_cast<unsigned long long>(stats.values),
              bytes > 0 ? 100.0 * static_cast<double>(stats.value_bytes) / bytes : 0.0,
              static_cast<unsigned long long>(stats.site_values),
              stats.values ? 100.0 * static_cast<double>(stats.site_values) / static_cast<double>(stats.values) : 0.0,
              static_cast<unsigned long long>(stats.style_site_values), static_cast<unsigned long long>(stats.decoys));
}

// Writes corpus to path whole, or removes what was written; 0 on success.
int WriteCorpus(const char* path, const std::string& corpus) {
  // Binary mode keeps the generated line endings as they are, so the file size equals the byte
  // count that is printed.
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "cannot create %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  bool ok = std::fwrite(corpus.data(), 1, corpus.size(), file) == corpus.size();
  // fclose comes first in the condition so that the file is closed after a short write too. It
  // also flushes buffered data, so a full disk may show up only here.
  if (std::fclose(file) != 0 || !ok) {
    std::fprintf(stderr, "cannot write %s\n", path);
    std::remove(path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string mode = argv[1];
  const bool single_file = mode == "corpus" || mode == "modern-corpus" || mode == "dense-corpus" || mode == "dense-page";
  // Counts the arguments after the mode; -1 marks an unknown mode. For tree it is 4, so argc must
  // be at least 6 and argv[5] can be read below.
  int positional = single_file ? 2 : mode == "tree" ? 4 : -1;
  if (positional < 0 || argc < 2 + positional) return Usage();

  uint64_t seed = 1, depth = 6;
  std::string host = "www.example.com", alias = "example.com";
  bool url_dense = false;
  // Options come as name and value pairs, hence the step of two. A repeated option overrides the
  // earlier one.
  for (int i = 2 + positional; i < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--url-dense" && mode == "tree") {
      url_dense = true;
      --i;  // a flag: nothing to step over
      continue;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return Usage();
    if (option == "--seed") {
      if (!ParseNumber(value, seed)) return Usage();
    } else if (option == "--depth") {
      if (!ParseNumber(value, depth)) return Usage();
    } else if (option == "--host") {
      host = value;
    } else if (option == "--alias" && mode == "modern-corpus") {
      alias = value;
    } else {
      return Usage();
    }
  }

  PageStats stats;
  if (mode == "corpus") {
    uint64_t bytes = 0;
    if (!ParseNumber(argv[3], bytes) || bytes == 0) return Usage();
    std::string corpus;
    GenerateCorpus(seed, bytes, 16384, host, corpus, stats);
    if (WriteCorpus(argv[2], corpus) != 0) return 1;
    PrintStats(stats);
    return 0;
  }
  if (mode == "dense-corpus" || mode == "dense-page") {
    uint64_t bytes = 0;
    if (!ParseNumber(argv[3], bytes) || bytes == 0) return Usage();
    std::string corpus;
    // For dense-page the page size equals the whole size asked for, which yields one large page;
    // dense-corpus fills the same size with pages of about 16 KB.
    GenerateDenseCorpus(seed, bytes, mode == "dense-page" ? static_cast<size_t>(bytes) : 16384, host, corpus, stats);
    if (WriteCorpus(argv[2], corpus) != 0) return 1;
    PrintStats(stats);
    return 0;
  }
  if (mode == "modern-corpus") {
    uint64_t bytes = 0;
    if (!ParseNumber(argv[3], bytes) || bytes == 0) return Usage();
    std::string corpus;
    ModernPageStats modern;
    GenerateModernCorpus(seed, bytes, 16384, host, alias, corpus, modern);
    if (WriteCorpus(argv[2], corpus) != 0) return 1;
    PrintModernStats(modern);
    return 0;
  }

  TreeShape spec;
  uint64_t pages = 0, dirs = 0, bytes = 0;
  // The limits are checked on the 64-bit values, before the casts below narrow them to 32 bits,
  // where a larger number would silently wrap.
  if (!ParseNumber(argv[3], pages) || !ParseNumber(argv[4], dirs) || !ParseNumber(argv[5], bytes) || pages > 100000000 ||
      dirs > 1000000 || depth > 40 || bytes == 0)
    return Usage();
  spec.pages = static_cast<uint32_t>(pages);
  spec.directories = static_cast<uint32_t>(dirs);
  spec.max_depth = static_cast<uint32_t>(depth);
  spec.total_bytes = bytes;
  spec.seed = seed;
  spec.host = host;
  spec.url_dense = url_dense;
  uint32_t largest = 0;
  if (WriteTree(spec, argv[2], stats, largest) != 0) return 1;
  PrintStats(stats);
  std::printf("pages %u in %u directories, at most %u in one directory\n", spec.pages, spec.directories, largest);
  return 0;
}
