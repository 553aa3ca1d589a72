// rewrite_types.h: the vocabulary that the page rewriter, both passes and the URL arithmetic share:
// what a pass ends with, where it writes, the sizes of its work areas and what it knows of the page.
// It includes nothing of the engine but the page context, so that no two of them include each other.
#ifndef ZOLVANE_ENGINE_REWRITE_TYPES_H
#define ZOLVANE_ENGINE_REWRITE_TYPES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/page_context.h"

enum RewriteOutcome { kRewriteEndReached = 0, kRewriteReadFailed = 1, kRewriteWriteFailed = 2 };

// The pass reads the page in blocks of this many bytes (tests place patterns across its edges).
constexpr size_t kRewriteBlockSize = 128 * 1024;

// Where a pass puts the converted page: the stream file, or, in_memory, the string text (nullptr
// for a pass whose output is only counted, never kept).
struct RewriteTarget {
  FILE* file = nullptr;
  std::string* text = nullptr;
  bool in_memory = false;
};

// Work areas: a value or any intermediate text holds 1023 characters and a terminator; the part
// of a value compared with the Base URL or its path holds 126.
constexpr int kValueSize = 1024;
constexpr int kComparedPrefixMax = 126;

// What the conversion of every value of one page needs of the page and of the run, worked out
// once for the page by LookAtPage (relative_url.h): the lengths of the Base URL and of its path,
// and the shape of relative_dir (its length, depth, and where the way upward ends for each length
// of agreement). It belongs to the pass that made it: pages on other threads have their own.
struct PageArithmetic {
  const char* base_url;       // nullptr matches no absolute URL
  size_t base_url_length;
  const char* base_url_path;  // nullptr when the Base URL has no path
  size_t base_url_path_length;
  const char* relative_dir;
  size_t relative_length;
  size_t first_query;  // where relative_dir has its first '?', or kPageDirSize
  int depth;
  // The length of relative_dir's leading part up to each of its separators.
  unsigned separators;
  uint8_t leading_lengths[kPageDirSize];
  // With up_table (made for a whole page, not for one value): for a target that agrees with the
  // leading parts of relative_dir over its first m characters (m up to relative_length), the
  // deepest leading part that short, as the "../" steps up to it and its length (depth steps and
  // 0 when there is none).
  bool up_table;
  uint8_t up_steps[kPageDirSize];
  uint8_t up_length[kPageDirSize];
  // What an empty result is written as: "." (the folder), or "./" where the links resolve against
  // a base that names a file.
  const char* empty_result;
  // Set when a converted value is the rebased site path alone (no index file to append), which
  // ConvertValueInto gives.
  bool plain_links;
};

// Where an attribute value lies in the page: [begin, end), quotes excluded (the extended pass's
// reading of a page, as its tests compare it).
struct ValueSpan {
  size_t begin;
  size_t end;
};

#endif
