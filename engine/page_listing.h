// page_listing.h: what a pass tells of the links it read, for the link report: the converted
// page and where in it each value stands that the pass considered as a link.
#ifndef ZOLVANE_ENGINE_PAGE_LISTING_H
#define ZOLVANE_ENGINE_PAGE_LISTING_H

#include <cstddef>
#include <string>
#include <vector>

// [begin, end) of PageListing::text: a value as it stands after the conversion, quotes excluded.
struct ListedValue {
  size_t begin;
  size_t end;
};

// Filled by the pass of one page (emptied at its start). Only values the pass would convert are
// listed, converted or not: the seven names' double-quoted values, or with the extension every
// URL it converts; a value too long to convert is listed as it stands.
struct PageListing {
  std::string text;
  std::vector<ListedValue> values;
};

#endif
