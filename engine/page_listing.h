// page_listing.h: what a pass tells of the links it read, for the link report: each value that
// the pass considered as a link, as the converted text has it and on which of its lines, the
// page's first <base href>, and the page's own anchors. The converted text itself streams through
// as the pass puts it out; only the bytes of values not yet whole in it are held, and the values
// go to their taker in batches as the pass goes on, so that what a listing holds does not grow
// with the page.
#ifndef ZOLVANE_ENGINE_PAGE_LISTING_H
#define ZOLVANE_ENGINE_PAGE_LISTING_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/markup_anchors.h"

// A value as it stands after the conversion, quotes excluded: its text in the listing and the
// line of the converted text on which it begins (the first is 1).
struct ListedValue {
  size_t text_at;
  size_t length;
  uint32_t line;
};

// Filled by the pass of one page. Only values the pass would convert are listed, converted or
// not: the seven names' double-quoted values, or with the extension every URL it converts; a
// value too long to convert is listed as it stands.
class PageListing {
 public:
  // --- the pass's side ------------------------------------------------------------------------
  // A new page: everything of the last one dropped.
  void Start();
  // The pass begins its text anew (a page read again): its values and its text so far are
  // dropped; the base stays.
  void Restart();
  // The page's first <base href>: its value begins at page offset page_at, and href is its text
  // as the page has it (which is its text in the converted page too unless a value says otherwise).
  void SetBase(int64_t page_at, std::string href);
  // A value at [begin, end) of the converted text, whose bytes stream through now or later;
  // page_at is where it begins in the page.
  void AddValue(int64_t begin, int64_t end, int64_t page_at);
  // A value begins at begin of the converted text and is not listed yet: its bytes are held
  // from there until Release.
  void Hold(int64_t begin);
  void Release();
  // The next bytes of the converted text, in order.
  void TakeOutput(const char* bytes, size_t length);
  // The converted text has ended; calling it again does nothing.
  void Finish();
  // How much of the converted text has streamed through.
  int64_t streamed() const { return streamed_; }

  // --- the taker's side -----------------------------------------------------------------------
  // Called with the listing whenever it holds a batch of values and the page's base is known;
  // the taker reads values() (base_href() and base_value() are final) and the listing then drops
  // them. What is listed after the last call is there once the pass is done. The taker stays
  // for the pages after until another is set; nullptr takes none.
  using Taker = void (*)(void* context, const PageListing& listing);
  void SetTaker(Taker taker, void* context);
  // The number in the page of values()[0]: the values before it went to the taker.
  size_t first_number() const { return first_number_; }

  // --- the report's side, once finished -------------------------------------------------------
  const std::vector<ListedValue>& values() const { return values_; }
  std::string_view TextOf(const ListedValue& value) const {
    return std::string_view(texts_).substr(value.text_at, value.length);
  }
  bool has_base() const { return has_base_; }
  // The base's href as the converted page has it.
  const std::string& base_href() const { return base_href_; }
  // The number in the page (as first_number counts) of the base's own href, or npos when it is
  // not listed.
  size_t base_value() const { return base_value_; }
  // The ids, and the names of <a> and <map> elements, of the converted text.
  const std::set<std::string>& anchors() const { return anchors_.names(); }

  // Everything dropped and its room given back.
  void Clear();
  // The room it holds for its values.
  size_t Room() const { return texts_.capacity() + values_.capacity() * sizeof(ListedValue) + held_.capacity(); }

 private:
  struct Pending {
    int64_t begin;
    int64_t end;
    int64_t page_at;
    bool base;
    bool lined;
    uint32_t line;
  };
  void CountLinesTo(int64_t upto, const char* piece, int64_t piece_at);
  void TakeWhole(const char* piece, int64_t piece_at);
  void KeepFrom(int64_t from, const char* piece, int64_t piece_at, size_t piece_length);
  void CopyRange(int64_t begin, int64_t end, const char* piece, int64_t piece_at, std::string& out) const;
  void HandOver();

  Taker taker_ = nullptr;
  void* taker_context_ = nullptr;
  size_t first_number_ = 0;
  bool base_passed_ = false;  // a value after the base's place was listed: its href is final
  std::vector<ListedValue> values_;
  std::string texts_;  // the listed values' texts, one after another
  bool has_base_ = false;
  int64_t base_at_ = -1;
  std::string base_href_;
  size_t base_value_ = std::string::npos;
  MarkupAnchors anchors_;

  std::vector<Pending> pending_;   // in the order of their begins
  size_t pending_done_ = 0;        // pending_[0, pending_done_) are listed
  int64_t hold_ = -1;
  int64_t streamed_ = 0;
  std::string held_;               // the converted text from held_at_ to streamed_
  int64_t held_at_ = 0;
  int64_t counted_ = 0;            // line ends are counted before this offset
  uint32_t line_ = 1;
  char last_byte_ = 0;             // the byte at streamed_ - 1
  bool finished_ = false;
};

#endif
