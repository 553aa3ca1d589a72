// segmented_pass.cpp: a long page's pass in segments on several threads.
//
// The pass carries little from byte to byte: the look-behind (the last ten non-blank bytes, which
// the bytes alone decide), in_tag, in_comment and a value being held. Where a segment begins with
// '<' and the pass before it is neither in a comment nor in a value, in_tag no longer matters
// either ('<' sets it), so the segment's pass from that state is its pass within the whole page.
// The segments are read (on a thread of their own), cut just before a '<', and handed to the
// helpers; the pass's own thread takes them in order: a helper's output stands when the state the
// pass reached before the segment is such a state, and otherwise (or when no helper has begun the
// segment yet) the pass's own thread passes the segment from the state it reached. Where the
// output file takes writes at offsets, a helper's output that stands is written at its place in
// the file by a helper while the pass's own thread goes on; the pass's own writes wait for those
// handed before them. A write that fails within a helper's output is traced back to its input
// byte by passing that segment once more in memory, up to the failing byte.
#include "engine/classic/segmented_pass.h"

#include <errno.h>
#include <string.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/classic/output_area.h"
#include "engine/pass_helpers.h"
#include "engine/classic/segment_threads.h"
#include "engine/classic/segments.h"
#include "engine/spare_areas.h"

namespace rewriter {
namespace {

// Helpers one page takes at most: with them, the reading and writing set the pace.
constexpr int kHelpersMax = 7;

// The segment's pass from the guessed state (or from the state start, where given) into output
// (replaced), counting into url_count; output_fails_at as in PassState. False once its output
// failed.
bool PassGuessed(const PageContext& context, SearchKind search, PassAreas& areas, const Segment& segment,
                 std::string* output, int64_t& url_count, int64_t output_fails_at, PassState& state,
                 const CarriedState* start = nullptr) {
  RewriteTarget target;
  target.text = output;
  target.in_memory = true;
  output->clear();
  // The page's own copy of its converted text is not a segment's to keep: helpers pass at once.
  PageContext segment_context = context;
  segment_context.output_copy = nullptr;
  StartPass(state, segment_context, target, url_count);
  StartOutput(state, areas);
  if (start) static_cast<CarriedState&>(state) = *start;
  else memcpy(state.look_behind, segment.look_behind, sizeof state.look_behind);
  state.byte_counter = segment.base;
  state.output_fails_at = output_fails_at;
  return PassBytes(state, segment.bytes.data(), segment.length, search) && FlushOutput(state);
}

// A helper's pass of segment, in work areas of its own; a segment it cannot pass (no memory) is
// left to the pass's own thread.
void PassForHelper(const PageContext& context, SearchKind search, Segment& segment) {
  const HeldAreas<PassAreas> held;
  PassState state;
  segment.url_count = 0;
  segment.passed = held.areas &&
                   PassGuessed(context, search, *held.areas, segment, &segment.output, segment.url_count, -1, state);
  if (segment.passed) segment.end = static_cast<const CarriedState&>(state);
}

// Whether the pass, as it stands before segment, is in the state the segment's helper started
// from (in_tag aside: the segment's first '<' sets it).
bool StartsAsGuessed(const PassState& state, const Segment& segment) {
  return state.capture_state == kCopying && !state.in_comment &&
         memcmp(state.look_behind, segment.look_behind, kLookBehindLength) == 0;
}

// The write of a helper's output failed at its byte failing: the segment is passed again in
// memory up to that byte, which sets where the pass stops and url_count then.
void TraceFailedWrite(PassState& state, const Segment& segment, SearchKind search, size_t failing,
                      const CarriedState* start = nullptr) {
  const int write_error = errno;
  state.failed_after = segment.base + static_cast<int64_t>(segment.length);  // unless traced
  const HeldAreas<PassAreas> held;
  if (held.areas) {
    try {
      std::string output;
      PassState again;
      int64_t url_count = *state.url_count;
      if (!PassGuessed(*state.context, search, *held.areas, segment, &output, url_count,
                       static_cast<int64_t>(failing), again, start) &&
          again.failed_after > 0) {
        state.failed_after = again.failed_after;
        *state.url_count = url_count;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  errno = write_error;
}

// A helper's output takes its place after what the pass put out before it; false once the write
// failed.
bool PutHelpersOutput(PassState& state, const Segment& segment, SearchKind search) {
  if (!FlushOutput(state)) return false;
  const size_t size = segment.output.size();
  if (size > 0) {
    const size_t written = fwrite(segment.output.data(), 1, size, state.output_file);
    if (written < size || ferror(state.output_file)) {
      TraceFailedWrite(state, segment, search, written < size ? written : size - 1);
      return false;
    }
  }
  *state.url_count += segment.url_count;
  static_cast<CarriedState&>(state) = segment.end;
  state.byte_counter = segment.base + static_cast<int64_t>(segment.length);
  return true;
}

// Where the helpers' outputs go in the output file: positional when the file takes writes at
// offsets; next is where the next output byte goes while known (the stream's own writes make it
// unknown until it is told again); handed while writes were handed since the stream last stood
// where the next byte goes.
struct OutputPlace {
  bool positional;
  bool known;
  bool handed;
  long long next;
};

// Before the stream writes again: every write handed is done, and the stream is moved to where
// the next byte goes. False when a write handed failed.
bool StreamWritesNext(PassState& state, SegmentCrew& crew, OutputPlace& place) {
  if (!place.handed) return true;
  if (!crew.AwaitWrites(nullptr)) return false;
  place.handed = false;
  if (const int error = PlatSeekFile(state.output_file, place.next)) {
    errno = error;
    state.failed_after = state.byte_counter;
    return false;
  }
  return true;
}

enum HandingOn { kHandedOn, kPlaceKnown, kNotHanded, kStreamWriteFailed, kHandedWriteFailed };

// Where the next output byte goes is known: where the stream wrote since it was last told, or
// still has bytes of the pass to write, those go out first and it is told again.
HandingOn SettlePlace(PassState& state, SegmentCrew& crew, OutputPlace& place) {
  if (place.known && state.output_used == 0) return kPlaceKnown;
  if (!StreamWritesNext(state, crew, place)) return place.handed ? kHandedWriteFailed : kStreamWriteFailed;
  if (!FlushOutput(state)) return kStreamWriteFailed;
  if (fflush(state.output_file) != 0) {
    state.failed_after = state.byte_counter;
    return kStreamWriteFailed;
  }
  place.next = PlatWritingOffset(state.output_file);
  if (place.next < 0) {
    place.positional = false;  // the stream writes on, as for a stream without a file
    return kNotHanded;
  }
  place.known = true;
  return kPlaceKnown;
}

// The segment's output (the pass's state already past it) is handed to a helper to be written at
// its place in the file; start is the state the segment's pass began in, where not the guessed one.
HandingOn HandOnOutput(PassState& state, Segment& segment, SegmentCrew& crew, SegmentFeed& feed, OutputPlace& place,
                       int64_t url_count_before, const CarriedState* start) {
  SegmentWrite write{&segment, state.output_file, place.next, url_count_before, start != nullptr, {}};
  if (start) write.start = *start;
  place.next += static_cast<long long>(segment.output.size());
  place.handed = true;
  if (segment.output.empty()) {
    feed.GiveBack(&segment);
    return kHandedOn;
  }
  if (crew.HandWrite(write, &feed)) return kHandedOn;
  // No room to hand it on: written here, at its place all the same.
  size_t written = 0;
  const int error = PlatWriteAt(state.output_file, segment.output.data(), segment.output.size(), write.offset, &written);
  crew.NoteWrite(write, error, written);
  feed.GiveBack(&segment);
  return error == 0 ? kHandedOn : kHandedWriteFailed;
}

// A helper's output that stands goes to its place, and the segment's end becomes the pass's state.
HandingOn HandOnHelpersOutput(PassState& state, Segment& segment, SegmentCrew& crew, SegmentFeed& feed,
                              OutputPlace& place) {
  const HandingOn settled = SettlePlace(state, crew, place);
  if (settled != kPlaceKnown) return settled;
  const int64_t url_count_before = *state.url_count;
  *state.url_count += segment.url_count;
  static_cast<CarriedState&>(state) = segment.end;
  state.byte_counter = segment.base + static_cast<int64_t>(segment.length);
  return HandOnOutput(state, segment, crew, feed, place, url_count_before, nullptr);
}

// This thread passes the segment from the state it reached into the segment's own output, in
// memory, which then goes to its place as a helper's does: the stream does not write while
// writes are handed, which would have it wait for all of them.
HandingOn PassHereAndHandOn(PassState& state, Segment& segment, SearchKind search, SegmentCrew& crew,
                            SegmentFeed& feed, OutputPlace& place) {
  const HandingOn settled = SettlePlace(state, crew, place);
  if (settled != kPlaceKnown) return settled;
  const CarriedState start = state;
  const int64_t url_count_before = *state.url_count;
  state.output_in_memory = true;
  state.output_text = &segment.output;
  segment.output.clear();
  const bool passed = PassBytes(state, segment.bytes.data(), segment.length, search) && FlushOutput(state);
  state.output_in_memory = false;
  state.output_text = nullptr;
  if (!passed) return kStreamWriteFailed;  // no memory for the output
  return HandOnOutput(state, segment, crew, feed, place, url_count_before, &start);
}

// A write handed failed: the first such segment of the page is read again from input and passed
// once more up to its failing byte, which sets where the pass stops and url_count then; without
// its bytes, the pass stops at its end.
void TraceHandedWrite(PassState& state, FILE* input_file, const FailedSegmentWrite& failed, SearchKind search) {
  *state.url_count = failed.url_count_before;
  state.failed_after = failed.base + static_cast<int64_t>(failed.length);
  try {
    Segment again;
    again.bytes.resize(failed.length);
    again.length = failed.length;
    again.base = failed.base;
    memcpy(again.look_behind, failed.look_behind, sizeof again.look_behind);
    if (PlatSeekFile(input_file, failed.base) == 0 &&
        fread(again.bytes.data(), 1, failed.length, input_file) == failed.length) {
      errno = failed.error;
      TraceFailedWrite(state, again, search, failed.written < failed.output_size ? failed.written : failed.output_size - 1,
                       failed.from_start ? &failed.start : nullptr);
    }
  } catch (const std::bad_alloc&) {
  }
  errno = failed.error;
}

// Every write handed is done (however the pass ends) before the segments it writes from go.
struct HandedWritesAwaited {
  SegmentCrew& crew;
  ~HandedWritesAwaited() { crew.AwaitWrites(nullptr); }
};

// The helpers taken from the run's spares, given back however the pass ends.
struct TakenHelpers {
  PassHelpers& spares;
  const int count;
  TakenHelpers(PassHelpers& from, int wanted) : spares(from), count(from.Take(wanted)) {}
  ~TakenHelpers() { spares.GiveBack(count); }
  TakenHelpers(const TakenHelpers&) = delete;
  TakenHelpers& operator=(const TakenHelpers&) = delete;
};

}  // namespace

bool SegmentsWanted(const PassState& state, const RewriteTarget& target) {
  return state.context->pass_helpers && !target.in_memory && !state.listing && state.page.plain_links &&
         state.failed_after < 0 && static_cast<uint64_t>(state.byte_counter) >= SegmentsAfter();
}

SegmentsOutcome PassRestInSegments(PassState& state, FILE* input_file, SearchKind search) {
  const TakenHelpers taken(*state.context->pass_helpers, kHelpersMax);
  if (taken.count == 0) return kSegmentsNotTaken;
  // The segments' output goes to the file from their own areas: a copy of it would lack them.
  if (state.output_copy) {
    state.output_copy->whole = false;
    std::string().swap(state.output_copy->text);
  }
  // All the room the segments read into is had before anything is read, so that nothing read
  // can be lost to a lack of memory; a helper whose output outgrows its room leaves its segment
  // to this thread. The segments outlive the helpers that pass them.
  const size_t count = static_cast<size_t>(taken.count) + 3;
  std::vector<std::unique_ptr<Segment>> segments;
  SegmentReader reader{input_file, {}, state.byte_counter, {}};
  try {
    for (size_t i = 0; i < count; ++i) {
      segments.emplace_back(new Segment);
      segments.back()->bytes.reserve(SegmentSize() + SegmentSize() / 2);
      segments.back()->output.reserve(SegmentSize() + SegmentSize() / 4);
    }
    reader.tail.reserve(SegmentSize() / 2);
  } catch (const std::bad_alloc&) {
    return kSegmentsNotTaken;
  }
  // With two threads or more, one of them reads.
  const bool reading_beside = taken.count >= 2;
  SegmentCrew crew(*state.context, search, PassForHelper, reading_beside ? taken.count - 1 : taken.count);
  if (crew.helpers() == 0) return kSegmentsNotTaken;

  memcpy(reader.look_behind, state.look_behind, sizeof reader.look_behind);
  OutputPlace place{PlatWritingOffset(state.output_file) >= 0, false, false, 0};
  bool handed_write_failed = false;
  {
    SegmentFeed feed(reader, crew, segments, reading_beside);
    const HandedWritesAwaited awaited{crew};
    while (Segment* const segment = feed.Next()) {
      const bool by_helper = segment->handed && crew.Await(segment);
      if (by_helper && segment->passed && StartsAsGuessed(state, *segment)) {
        const HandingOn handing =
            place.positional ? HandOnHelpersOutput(state, *segment, crew, feed, place) : kNotHanded;
        if (handing == kStreamWriteFailed) return kSegmentsWriteFailed;
        if (handing == kHandedWriteFailed) {
          handed_write_failed = true;
          break;
        }
        if (handing == kHandedOn) {
          // The segment goes back to the feed once written; a failed write ends the pass early.
          if (crew.WriteFailed()) {
            handed_write_failed = true;
            break;
          }
          continue;
        }
        if (!PutHelpersOutput(state, *segment, search)) return kSegmentsWriteFailed;
      } else if (place.positional) {
        const HandingOn handing = PassHereAndHandOn(state, *segment, search, crew, feed, place);
        if (handing == kStreamWriteFailed) return kSegmentsWriteFailed;
        if (handing == kHandedWriteFailed || crew.WriteFailed()) {
          handed_write_failed = true;
          break;
        }
        if (handing == kHandedOn) continue;
        if (!PassBytes(state, segment->bytes.data(), segment->length, search)) return kSegmentsWriteFailed;
        place.known = false;
      } else {
        if (!StreamWritesNext(state, crew, place)) {
          handed_write_failed = place.handed;
          if (!handed_write_failed) return kSegmentsWriteFailed;
          break;
        }
        if (!PassBytes(state, segment->bytes.data(), segment->length, search)) return kSegmentsWriteFailed;
        place.known = false;
      }
      feed.GiveBack(segment);
    }
  }
  // The reading is over, and every write handed is done.
  FailedSegmentWrite failed;
  if (handed_write_failed || !crew.AwaitWrites(&failed)) {
    crew.AwaitWrites(&failed);
    TraceHandedWrite(state, input_file, failed, search);
    return kSegmentsWriteFailed;
  }
  // What the pass writes next goes after the last output written at its place.
  if (!StreamWritesNext(state, crew, place)) return kSegmentsWriteFailed;
  return reader.read_failed ? kSegmentsReadFailed : kSegmentsEndReached;
}

}  // namespace rewriter
