// extended_page.cpp: the extended pass over one page file: read whole and converted in memory, or,
// for a page bigger than the pass's window, read through the window (extended_window.cpp); the
// converted text then goes to its target, and a copy to the run's guides where they ask for one.
#include "engine/extended/extended_pass.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/extended/extended_window.h"
#include "engine/page_listing.h"
#include "engine/spare_areas.h"

namespace {

// The page's bytes and the converted text, held by one pass at a time and kept for later ones
// (spare_areas.h), so that their room is not asked for anew for every page.
struct ExtendedTexts {
  std::string page_text;
  std::string converted_text;
};
// The room kept for the next page; a bigger page gives its room back once it is done.
constexpr size_t kKeptRoom = 128u << 20;

// Whether input_file is bigger than the window, or too big for its size to be told (a long of 32
// bits tells no more than 2 GiB): such a page is read through the window.
bool BiggerThanWindow(FILE* input_file) {
  if (fseek(input_file, 0, SEEK_END) != 0) return true;
  const long size = ftell(input_file);
  return size < 0 || static_cast<unsigned long>(size) > ExtendedWindow();
}

// Reads the whole of input_file from its beginning into page_text; false when reading failed.
bool ReadWholePage(FILE* input_file, std::string& page_text) {
  // The room is taken once for the size the page has now, and one byte more to see it end there;
  // a page that grows meanwhile, or whose size cannot be told, is read on in growing steps.
  page_text.clear();
  if (fseek(input_file, 0, SEEK_END) == 0) {
    const long size = ftell(input_file);
    if (size > 0) page_text.resize(static_cast<size_t>(size) + 1);
  }
  rewind(input_file);
  size_t have = 0;
  // Growing steps double up to 64 MiB and stay there: the room past a big page's known size only
  // has to show its end, and a doubled gigabyte would not fit a 32-bit build's strings.
  constexpr size_t kLongestStep = 64u << 20;
  for (;;) {
    if (page_text.size() - have < 64 * 1024)
      page_text.resize(page_text.size() + std::min(page_text.size(), kLongestStep) + 64 * 1024);
    const size_t room = page_text.size() - have;
    const size_t got = fread(&page_text[have], 1, room, input_file);
    have += got;
    if (got < room) break;
  }
  page_text.resize(have);
  return !ferror(input_file);
}

}  // namespace

RewriteOutcome RewritePageExtended(const PageContext& context, FILE* input_file, const RewriteTarget& target,
                                   int64_t& url_count, int64_t& byte_count) {
  const HeldAreas<ExtendedTexts> held;
  if (!held.areas) {
    errno = ENOMEM;
    return kRewriteReadFailed;
  }
  std::string& page_text = held.areas->page_text;
  std::string& converted_text = held.areas->converted_text;
  int64_t urls = 0;
  // A page too big for memory, or for a string (a 32-bit build's), is not converted; the page
  // itself stays as it is.
  const auto no_memory = [&] {
    std::string().swap(page_text);
    std::string().swap(converted_text);
    errno = ENOMEM;
    return kRewriteReadFailed;
  };
  int64_t bytes = 0;
  // What goes to a file goes there as the window moves; a text kept in memory stays whole.
  FILE* const written_as_made = target.in_memory ? nullptr : target.file;
  bool through_window = false;
  try {
    through_window = !context.style_sheet && BiggerThanWindow(input_file);
    if (through_window) {
      const RewriteOutcome outcome =
          RewriteExtendedWindowed(context, input_file, page_text, converted_text, written_as_made, &urls, &bytes);
      if (outcome != kRewriteEndReached) return outcome;
    } else {
      if (!ReadWholePage(input_file, page_text)) return kRewriteReadFailed;
      urls = RewriteTextExtended(context, page_text.data(), page_text.size(), &converted_text);
      bytes = static_cast<int64_t>(page_text.size());
    }
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::length_error&) {
    return no_memory();
  }
  if (context.output_copy &&
      ((through_window && written_as_made) || converted_text.size() > kOutputCopyLimit)) {
    // The text went to the file as it was made, or is too long to keep twice: no copy of it is whole.
    context.output_copy->whole = false;
    std::string().swap(context.output_copy->text);
  } else if (context.output_copy) {
    try {
      context.output_copy->text.assign(converted_text);
      context.output_copy->whole = true;
    } catch (const std::bad_alloc&) {
      context.output_copy->whole = false;  // the caller reads the output itself
      std::string().swap(context.output_copy->text);
    }
  }
  // The rest of the text made through the window streams through the listing too; a page read
  // whole did so as it was made.
  if (through_window && context.listing) context.listing->TakeOutput(converted_text.data(), converted_text.size());
  bool write_failed = false;
  if (target.in_memory) {
    // Handed over whole (a second copy of a big page is its size again).
    if (target.text) target.text->swap(converted_text);
  } else {
    FILE* output_file = target.file;
    const size_t written = fwrite(converted_text.data(), 1, converted_text.size(), output_file);
    write_failed = written != converted_text.size() || fflush(output_file) != 0 || ferror(output_file);
  }
  const int write_error = errno;
  // The room of an unusually big page is given back rather than kept for the rest of the run.
  if (page_text.capacity() > kKeptRoom) {
    std::string().swap(page_text);
    std::string().swap(held.areas->converted_text);
  }
  errno = write_error;  // the write's reason, for the report
  if (write_failed) return kRewriteWriteFailed;
  url_count += urls;
  byte_count = bytes;
  return kRewriteEndReached;
}
