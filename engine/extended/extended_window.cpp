// extended_window.cpp: the extended pass over a page bigger than its window. The page is read
// into a window of a fixed size that slides on as the reading goes; whatever lies before the
// markup being read is final and leaves the window (into the output, which goes to the file in
// pieces when nothing else needs it whole). Each piece of markup is read only once the window
// holds half its size past the markup's '<', so every tag, comment, script or raw text shorter
// than that is read exactly as the whole-page reading reads it.
//
// The whole-page reading looks back in two places, which the window does without:
// - the open HTML elements around the first SVG or MathML element are followed from the start
//   instead of being read again at that element;
// - a <base href> met after a converted link has the page read again with that base known: here
//   the page is first read for its base alone, then read converting up to that base (its output
//   dropped) to learn whether a link comes before it, and then converted once, as the whole-page
//   reading would convert it in the end.
#include "engine/extended/extended_window.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "engine/extended/extended_pass.h"
#include "engine/extended/extended_scan.h"
#include "engine/page_listing.h"
#include "engine/placement_errors.h"

using namespace extended;

namespace {

std::atomic<size_t> window_size{kExtendedWindowDefault};

// The output goes out in pieces of about this size when it goes to a file.
constexpr size_t kLongestPiece = 1u << 20;

// Bytes [start, start + filled) of the page, the first filled bytes of bytes; at_end once the
// page's end is among them. The storage keeps its size as the window moves, so that the room read
// into is not cleared again for every move.
struct PageWindow {
  FILE* file;
  std::string& bytes;
  size_t size;  // the most it holds
  size_t start;
  size_t filled;
  bool at_end;
};

// Where the converted text goes as the window moves: into file, dropped, or kept whole. What
// goes to the file streams through the listing on its way, when there is one.
struct Sink {
  FILE* file;
  bool drop;
  size_t piece;
  PageListing* listing;
};

// The bytes go to the sink's file, through its listing.
bool WriteOut(const Sink& sink, const char* bytes, size_t length) {
  if (sink.listing) sink.listing->TakeOutput(bytes, length);
  return fwrite(bytes, 1, length, sink.file) == length;
}

enum Reading { kReadAll, kReadStopped, kReadFailed, kWriteFailed, kReadTooLong };

// Drops the bytes before from and reads on until the window is full or the page ends; false
// when reading failed.
bool MoveWindow(PageWindow& window, size_t from) {
  // The page's offsets are sizes: a page whose offsets pass what a size holds (beyond 4 GiB in a
  // 32-bit build) is not read on, rather than read at offsets that wrap.
  if (from > SIZE_MAX - 2 * window.size) {
    errno = EFBIG;
    return false;
  }
  if (window.bytes.size() < window.size) window.bytes.resize(window.size);
  const size_t dropped = from - window.start;
  size_t have = window.filled - dropped;
  if (dropped > 0 && have > 0) memmove(&window.bytes[0], &window.bytes[dropped], have);
  window.start = from;
  while (have < window.size && !window.at_end) {
    const size_t room = window.size - have;
    const size_t got = fread(&window.bytes[have], 1, room, window.file);
    have += got;
    if (got < room) window.at_end = true;
  }
  window.filled = have;
  return !ferror(window.file);
}

bool StartWindow(PageWindow& window) {
  rewind(window.file);
  window.start = 0;
  window.filled = 0;
  window.at_end = false;
  return MoveWindow(window, 0);
}

// The scan reads the page's offsets where the window holds them: scan.page[offset] is the byte at
// offset for every offset in the window. The address is made as a number: it lies before the
// window's storage and is only ever used with an offset of the window added.
void PointScan(Scan& scan, const PageWindow& window) {
  scan.page = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(window.bytes.data()) - window.start);
  scan.length = window.start + window.filled;
}

// The output so far goes out once it makes a piece, unless it is kept whole.
bool Deliver(Scan& scan, const Sink& sink) {
  if (sink.drop) {
    scan.output->clear();
    return true;
  }
  if (!sink.file || scan.output->empty() || scan.output->size() < sink.piece) return true;
  if (!WriteOut(sink, scan.output->data(), scan.output->size())) return false;
  scan.output->clear();
  return true;
}

// The page's bytes from scan.copied to upto go out as they are: written straight from the window
// when the output goes to a file, not copied into it first.
bool PassOn(Scan& scan, const Sink& sink, size_t upto) {
  if (scan.copied >= upto) return true;
  const char* from = scan.page + scan.copied;
  const size_t length = upto - scan.copied;
  scan.converted_before = ConvertedAny(scan);
  scan.copied = scan.passed = upto;
  if (sink.drop) return true;
  if (!sink.file) {
    scan.output->append(from, length);
    return true;
  }
  if (!scan.output->empty()) {
    if (!WriteOut(sink, scan.output->data(), scan.output->size())) return false;
    scan.output->clear();
  }
  return WriteOut(sink, from, length);
}

// The window moves on to keep the page from at (the next markup to read, or where the search for
// it goes on): the bytes before it are final and go out. A <noscript> whose end was
// not in the window is looked for again in the bytes that came in, from where a name cut by the
// window's end could begin.
Reading Slide(Scan& scan, PageWindow& window, const Sink& sink, size_t at) {
  const size_t old_end = scan.length;
  const bool noscript_open = scan.noscript_end == old_end;
  constexpr size_t kNoscriptCut = 10;  // "</noscript" less the byte that must follow it
  size_t resume = 0;
  size_t keep = at;
  if (noscript_open) {
    resume = std::max(scan.noscript_from, old_end > kNoscriptCut ? old_end - kNoscriptCut : 0);
    keep = std::min(keep, resume);
  }
  if (!PassOn(scan, sink, keep)) return kWriteFailed;
  if (!MoveWindow(window, keep)) return kReadFailed;
  PointScan(scan, window);
  if (noscript_open) scan.noscript_end = RawTextEnd(scan, resume, "noscript");
  return kReadAll;
}

// The text from scan.copied to the page's end, as it is.
Reading CopyRest(Scan& scan, PageWindow& window, const Sink& sink) {
  for (;;) {
    if (!PassOn(scan, sink, scan.length)) return kWriteFailed;
    if (window.at_end) return kReadAll;
    if (!MoveWindow(window, scan.length)) return kReadFailed;
    PointScan(scan, window);
  }
}

// Whether the markup at at is a comment without a server directive whose first byte the window
// shows: nothing of such a comment is read but where it ends.
bool PlainCommentAt(const Scan& scan, size_t at) {
  if (at + 4 > scan.length || memcmp(scan.page + at, "<!--", 4) != 0) return false;
  size_t body = at + 4;
  while (body < scan.length && IsAsciiSpace(scan.page[body])) ++body;
  return body < scan.length && scan.page[body] != '#';
}

// Passes on the comment whose text begins at body (its short forms were in the window), the
// window moving on as the search for its end does; *end is just past it, or the page's end.
Reading PassLongComment(Scan& scan, PageWindow& window, const Sink& sink, size_t body, size_t* end) {
  constexpr size_t kCloseCut = 4;  // "--!>" less the bytes past the window, which decide it
  size_t from = body;
  for (;;) {
    const size_t found = CommentCloseFrom(scan, from);
    // Not in the window, or ending just at its end: a close that begins in its last bytes is
    // looked for again with more of the page.
    if (found < scan.length || window.at_end) {
      *end = found;
      return kReadAll;
    }
    from = std::max(from, scan.length - kCloseCut);
    const Reading slid = Slide(scan, window, sink, from);
    if (slid != kReadAll) return slid;
  }
}

// Passes on the text of the script or raw text element whose start tag was just read (its text
// begins at scan.text_from), the window moving on as the search for its end does; *end is where
// its end tag begins, or the page's end.
Reading PassLongText(Scan& scan, PageWindow& window, const Sink& sink, size_t* end) {
  const bool script = scan.raw_text[0] == '\0';
  // An end tag's name and the byte after it decide it: a '<' closer than that to the window's end
  // is read again with more of the page.
  const size_t undecided = script ? 9 : strlen(scan.raw_text) + 3;
  ScriptState state = kScriptData;
  size_t from = scan.text_from;
  for (;;) {
    const size_t decided = window.at_end ? scan.length : scan.length - std::min(scan.length, undecided);
    const size_t found = script ? ScriptEnd(scan, from, &state, decided) : RawTextEnd(scan, from, scan.raw_text);
    if (window.at_end || found < decided) {
      *end = found;
      return kReadAll;
    }
    // A script's reading goes on where it stopped, in the state it was in there; raw text's from
    // where a cut end tag could begin.
    from = script ? found : std::max(from, decided);
    const Reading slid = Slide(scan, window, sink, std::min(from, decided));
    if (slid != kReadAll) return slid;
  }
}

// The reading of ReadPage over the window, from the page's start; with stop_at_base it ends where
// the page's first <base href> is read (or a base has the page read again).
Reading ReadWindowed(Scan& scan, PageWindow& window, const Sink& sink, bool stop_at_base) {
  if (!StartWindow(window)) return kReadFailed;
  PointScan(scan, window);
  const size_t lookahead = window.size / 2;
  size_t at = 0;
  for (;;) {
    if (!window.at_end && at + lookahead > scan.length) {
      const Reading slid = Slide(scan, window, sink, at);
      if (slid != kReadAll) return slid;
      continue;
    }
    const void* found = memchr(scan.page + at, '<', scan.length - at);
    if (!found) {
      if (window.at_end) break;
      at = scan.length;
      continue;
    }
    const size_t markup = static_cast<size_t>(static_cast<const char*>(found) - scan.page);
    if (!window.at_end && markup + lookahead > scan.length) {
      at = markup;  // the window moves first, for the markup to have its lookahead
      continue;
    }
    scan.text_from = 0;
    const size_t next = ReadMarkup(scan, markup);
    if (scan.restart || (stop_at_base && scan.base_known)) return kReadStopped;
    if (scan.rest_is_text) break;
    // The markup went on to the window's end: it is longer than the window can show. A comment's,
    // a script's or raw text's end is looked for on (nothing of them is read but their end);
    // anything else fails the page.
    if (!window.at_end && next >= scan.length) {
      Reading passed = kReadTooLong;
      if (PlainCommentAt(scan, markup)) passed = PassLongComment(scan, window, sink, markup + 4, &at);
      else if (scan.text_from > markup) passed = PassLongText(scan, window, sink, &at);
      if (passed != kReadAll) return passed;
      continue;
    }
    at = next;
    if (!Deliver(scan, sink)) return kWriteFailed;
  }
  return CopyRest(scan, window, sink);
}

Scan ScanOf(const PageContext& context, std::string* output, BaseContext* base) {
  Scan scan{nullptr, 0, &context, output, 0, 0, {}, {}, nullptr, {}};
  scan.page_context = &context;
  scan.base_context = base;
  scan.follow_html = true;
  return scan;
}

// Whether "<base" stands in bytes [0, length), in any case: eight bytes at a time, each word
// tested at once for a '<' followed by 'b' or 'B', and only such a word compared byte by byte.
bool HoldsBaseOpening(const char* bytes, size_t length) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // 0x80 in each byte of v that is zero, and only there.
  const auto zero_bytes = [](uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
  const auto opens_base = [&](size_t at) {
    return at + 5 <= length && bytes[at] == '<' && SameNoCase(bytes + at + 1, 4, "base", 4);
  };
  size_t at = 0;
  for (; at + 9 <= length; at += 8) {
    uint64_t here, next;
    memcpy(&here, bytes + at, 8);
    memcpy(&next, bytes + at + 1, 8);
    // A word with a flagged byte has its eight bytes compared, whatever order the machine
    // keeps a word's bytes in.
    if (zero_bytes(here ^ (kOnes * '<')) & zero_bytes((next | (kOnes * 0x20)) ^ (kOnes * 'b')))
      for (size_t i = 0; i < 8; ++i)
        if (opens_base(at + i)) return true;
  }
  for (; at < length; ++at)
    if (opens_base(at)) return true;
  return false;
}

// Whether the page of file may have a <base>: a start tag named base begins with "<base", in any
// letter case, and most pages have none, which needs no reading as markup. The page is read in
// pieces of 64 KiB on the stack (or of the window, when that is smaller), which stay in the
// processor's cache for the search; a name cut by a piece's end is looked for again with the
// bytes that follow.
Reading MayHoldBase(FILE* file, size_t window_size, bool* may_hold) {
  *may_hold = false;
  rewind(file);
  constexpr size_t kPiece = 64u << 10;
  const size_t piece = std::min(kPiece, window_size);
  constexpr size_t kCut = 4;  // "<base" less its last byte
  char bytes[kPiece];
  size_t kept = 0;
  for (;;) {
    const size_t room = piece - kept;
    const size_t got = fread(&bytes[kept], 1, room, file);
    if (ferror(file)) return kReadFailed;
    const size_t have = kept + got;
    if (HoldsBaseOpening(bytes, have)) {
      *may_hold = true;
      return kReadAll;
    }
    if (got < room) return kReadAll;
    kept = std::min(kCut, have);
    memmove(&bytes[0], &bytes[have - kept], kept);
  }
}

// What the whole-page reading learns of the base before it converts: whether there is one, and,
// when a converted link comes before it, its href (the page is then converted with it known).
Reading LearnBase(const PageContext& context, PageWindow& window, bool* base_first, std::string* href) {
  *base_first = false;
  const PageContext quiet = [&] {
    PageContext copy = context;
    copy.listing = nullptr;  // these readings list nothing
    return copy;
  }();
  // Most pages have no <base> at all, which the search for its name tells faster than the
  // reading that looks for it.
  bool may_hold = false;
  Reading reading = MayHoldBase(window.file, window.size, &may_hold);
  if (reading != kReadAll || !may_hold) return reading;
  std::string dropped;
  BaseContext base;
  const Sink drop{nullptr, true, 0, nullptr};
  Scan finder = ScanOf(quiet, &dropped, &base);
  finder.reading_only = true;
  finder.finding_base = true;
  reading = ReadWindowed(finder, window, drop, true);
  if (reading != kReadStopped) return reading;
  Scan probe = ScanOf(quiet, &dropped, &base);
  reading = ReadWindowed(probe, window, drop, true);
  if (reading != kReadStopped) return reading;
  if (probe.restart) {
    *base_first = true;
    href->assign(probe.page + probe.base_href, probe.base_href_end - probe.base_href);
  }
  return kReadAll;
}

}  // namespace

bool FirstBaseHrefOfFile(FILE* input_file, int64_t* href_at, std::string* href) {
  bool found = false;
  bool may_hold = false;
  if (MayHoldBase(input_file, ExtendedWindow(), &may_hold) == kReadAll && may_hold) {
    std::string bytes;
    PageWindow window{input_file, bytes, ExtendedWindow(), 0, 0, false};
    const PageContext none{};
    std::string dropped;
    BaseContext base;
    const Sink drop{nullptr, true, 0, nullptr};
    Scan finder = ScanOf(none, &dropped, &base);
    finder.reading_only = true;
    finder.finding_base = true;
    if (ReadWindowed(finder, window, drop, true) == kReadStopped && finder.base_known) {
      *href_at = static_cast<int64_t>(finder.base_href);
      href->assign(finder.page + finder.base_href, finder.base_href_end - finder.base_href);
      found = true;
    }
  }
  rewind(input_file);
  return found;
}

size_t ExtendedWindow() { return window_size.load(); }

void RewriteSetExtendedWindow(size_t bytes) {
  window_size.store(bytes == 0 ? kExtendedWindowDefault : std::max<size_t>(bytes, 1024));
}

RewriteOutcome RewriteExtendedWindowed(const PageContext& context, FILE* input_file, std::string& window_bytes,
                                       std::string& output, FILE* output_file, int64_t* urls, int64_t* bytes) {
  PageWindow window{input_file, window_bytes, ExtendedWindow(), 0, 0, false};
  window_bytes.reserve(window.size);
  output.clear();
  if (context.listing) context.listing->Restart();
  const auto outcome_of = [](Reading reading) {
    if (reading == kWriteFailed) return kRewriteWriteFailed;
    if (reading == kReadTooLong) errno = kErrorMarkupTooLong;
    else if (reading == kReadStopped) errno = kErrorPageChanged;  // read differently than before
    return kRewriteReadFailed;
  };
  bool base_first = false;
  std::string href;
  Reading reading = LearnBase(context, window, &base_first, &href);
  if (reading != kReadAll) return outcome_of(reading);
  BaseContext base;
  Scan scan = ScanOf(context, &output, &base);
  if (base_first) {
    scan.base_known = true;
    ApplyBase(scan, href.data(), href.size());
  }
  const size_t piece = std::min(kLongestPiece, window.size / 4);
  reading = ReadWindowed(scan, window, Sink{output_file, false, piece, output_file ? context.listing : nullptr}, false);
  if (reading != kReadAll) return outcome_of(reading);
  *urls = scan.urls;
  *bytes = static_cast<int64_t>(scan.length);
  return kRewriteEndReached;
}
