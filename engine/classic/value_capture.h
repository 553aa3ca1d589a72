// value_capture.h: holding an attribute value from its opening quote to its closing one, and
// placing it converted when it is a whole text, as read otherwise.
#ifndef ZOLVANE_ENGINE_VALUE_CAPTURE_H
#define ZOLVANE_ENGINE_VALUE_CAPTURE_H

#include <cstring>

#include "engine/classic/output_area.h"
#include "engine/url/relative_url.h"
#include "engine/classic/rewrite_pass.h"

namespace rewriter {
namespace {

// While a value is held, bytes [from, to) of the block join value_buffer. The first byte that
// does not fit makes the value too long: what was held goes out unchanged, and so does the rest
// as it comes.
inline bool HoldBytes(PassState& state, size_t from, size_t to) {
  const size_t length = to - from;
  const size_t room = static_cast<size_t>(kValueMax - state.value_length);
  if (length <= room) {
    memcpy(state.value_buffer + state.value_length, state.block + from, length);
    state.value_length += static_cast<int>(length);
    state.pending = to;
    return true;
  }
  memcpy(state.value_buffer + state.value_length, state.block + from, room);
  state.value_length = kValueMax;
  const size_t first_over = from + room;
  if (!Place(state, state.value_buffer, static_cast<size_t>(kValueMax),
             state.base + static_cast<int64_t>(first_over), false))
    return false;
  state.value_too_long = true;
  state.pending = first_over;  // this byte and the rest of the value are a run
  return true;
}

// The link report lists the value of length bytes just placed.
inline void ListValue(PassState& state, size_t length) {
  if (!state.listing) return;
  const int64_t end = state.listing->streamed() + static_cast<int64_t>(state.output_used);
  state.listing->AddValue(end - static_cast<int64_t>(length), end, state.value_page_begin);
}

// A value's text as it goes out (converted or as read): length bytes at value, placed by the
// closing quote at page offset source, and listed.
inline bool PlaceValue(PassState& state, const char* value, size_t length, int64_t source) {
  if (!Place(state, value, length, source, false)) return false;
  ListValue(state, length);
  return true;
}

// A value whose links end in an index file where one exists: ConvertUrl converts it in
// value_buffer (length bytes of it, at value), which is then placed.
inline bool ConvertWithIndexFile(PassState& state, const char* value, size_t length, int64_t source) {
  if (value != state.value_buffer) memcpy(state.value_buffer, value, length);
  state.value_buffer[length] = '\0';
  const int64_t converted_before = *state.url_count;
  ConvertUrl(*state.context, state.value_buffer, *state.url_count);
  // A value that was not converted is as it was read.
  const size_t out_length = *state.url_count != converted_before ? strlen(state.value_buffer) : length;
  return PlaceValue(state, state.value_buffer, out_length, source);
}

// At the closing quote (position): the value goes out converted when it is a whole text, as read
// otherwise; the quote itself starts the next run. The value's bytes of this block are still in
// the block (StepInValue leaves them there); only a value begun in an earlier block has some in
// value_buffer.
inline bool FinishValue(PassState& state, size_t position) {
  const size_t held = static_cast<size_t>(state.value_length);
  const bool too_long = state.value_too_long;
  const bool has_zero = state.value_has_zero;
  state.capture_state = kCopying;
  state.value_length = 0;
  state.value_too_long = false;
  state.value_has_zero = false;
  if (state.listing) state.listing->Release();
  if (too_long) {
    // Its bytes go out as read, so it ends in the output as far from its start as in the page.
    if (state.listing) {
      const int64_t end = state.value_output_begin + (state.base + static_cast<int64_t>(position) - state.value_page_begin);
      state.listing->AddValue(state.value_output_begin, end, state.value_page_begin);
    }
    return true;  // already going out as read; the run goes on
  }
  const char* value = reinterpret_cast<const char*>(state.block + state.pending);
  size_t length = position - state.pending;
  state.pending = position;
  if (held > 0) {
    // StepInValue left room for the rest.
    memcpy(state.value_buffer + held, value, length);
    value = state.value_buffer;
    length += held;
  }
  const int64_t failing = state.base + static_cast<int64_t>(position);
  // A zero byte would cut the text that ConvertUrl sees; such a value stays as it was read.
  if (has_zero) return Place(state, value, length, failing, false);
  if (!state.page.plain_links) return ConvertWithIndexFile(state, value, length, failing);
  // The result goes straight into the output area when any result fits there without a write;
  // otherwise it is made in value_buffer and placed, which writes first as Place decides.
  if (Byte* room = RoomWithoutFlush(state, static_cast<size_t>(kValueSize))) {
    const int converted = ConvertValueInto(state.page, value, length, reinterpret_cast<char*>(room), *state.url_count);
    if (converted < 0) return PlaceValue(state, value, length, failing);
    TakeRoom(state, static_cast<size_t>(converted), failing, false);
    ListValue(state, static_cast<size_t>(converted));
    return true;
  }
  const int converted = ConvertValueInto(state.page, value, length, state.value_buffer, *state.url_count);
  if (converted < 0) return PlaceValue(state, value, length, failing);
  return PlaceValue(state, state.value_buffer, static_cast<size_t>(converted), failing);
}

// At an opening quote (position): the quote goes out with the run before it, and the value after
// it is held.
inline bool OpenValue(PassState& state, size_t position) {
  state.capture_state = kOpeningQuote;
  if (!EmitRun(state, state.pending, position + 1)) return false;
  state.capture_state = kCapturing;
  state.pending = position + 1;
  if (state.listing) {
    // A value too long to hold goes out as it is read: the listing keeps its bytes from here.
    state.value_output_begin = state.listing->streamed() + static_cast<int64_t>(state.output_used);
    state.value_page_begin = state.base + static_cast<int64_t>(position) + 1;
    state.listing->Hold(state.value_output_begin);
  }
  return true;
}

}  // namespace
}  // namespace rewriter

#endif
