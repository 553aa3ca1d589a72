// markup_anchors.cpp: a page's anchors, read as a state machine over the text so that pieces may
// end anywhere. Text, comments and quoted values are searched for their next byte that matters,
// not stepped through byte by byte.
#include "engine/markup_anchors.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/text_helpers.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A letter, digit, '-' or ':' of a tag's name; ASCII only, whatever the C library's locale.
bool IsTagNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// Appends c, lowered, to name while the name is short enough to be one that matters.
void KeepShortName(std::string& name, size_t& length, char c, size_t longest) {
  if (length++ < longest) name += LowerAscii(c);
}

}  // namespace

void MarkupAnchors::Reset() {
  state_ = kText;
  comment_dashes_ = 0;
  tag_name_.clear();
  tag_name_length_ = 0;
  named_ = false;
  attribute_.clear();
  attribute_length_ = 0;
  wanted_ = false;
  quote_ = 0;
  value_.clear();
  names_.clear();
}

void MarkupAnchors::EndValue() {
  if (wanted_) names_.insert(value_);
  value_.clear();
  wanted_ = false;
}

// One byte in any state but those Feed searches through.
void MarkupAnchors::Step(char c) {
  for (;;) {
    switch (state_) {
      case kText:
        if (c == '<') state_ = kBang, tag_name_.clear(), tag_name_length_ = 0;
        return;
      case kBang:
        // After '<': "!" may open a comment; a name opens a tag; anything else is text again.
        if (c == '!') {
          state_ = kBangDash;
          return;
        }
        state_ = kTagName;
        if (!IsTagNameChar(c)) {
          state_ = kText;
          continue;
        }
        KeepShortName(tag_name_, tag_name_length_, c, 4);
        return;
      case kBangDash:
        // "<!" then '-': one more '-' opens a comment. Otherwise the bytes after '<' are text.
        if (c == '-' && tag_name_length_ == 1) {
          state_ = kComment;
          comment_dashes_ = 0;
          return;
        }
        if (c == '-') {
          tag_name_length_ = 1;  // "<!-" so far
          return;
        }
        state_ = kText;
        continue;
      case kTagName:
        if (IsTagNameChar(c)) {
          KeepShortName(tag_name_, tag_name_length_, c, 4);
          return;
        }
        named_ = (tag_name_length_ == 1 && tag_name_ == "a") || (tag_name_length_ == 3 && tag_name_ == "map");
        state_ = kAttributes;
        continue;
      case kAttributes:
        if (c == '>') {
          state_ = kText;
          return;
        }
        if (IsBlank(c) || c == '/') return;
        state_ = kAttributeName;
        attribute_.clear();
        attribute_length_ = 0;
        continue;
      case kAttributeName:
        if (!IsBlank(c) && c != '=' && c != '>' && c != '/') {
          KeepShortName(attribute_, attribute_length_, c, 5);
          return;
        }
        wanted_ = (attribute_length_ == 2 && attribute_ == "id") ||
                  (named_ && attribute_length_ == 4 && attribute_ == "name");
        state_ = kAfterName;
        continue;
      case kAfterName:
        if (IsBlank(c)) return;
        if (c == '=') {
          state_ = kBeforeValue;
          return;
        }
        wanted_ = false;
        state_ = kAttributes;
        continue;
      case kBeforeValue:
        if (IsBlank(c)) return;
        value_.clear();
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = kQuoted;
          return;
        }
        state_ = kUnquoted;
        continue;
      case kQuoted:
        if (c == quote_) {
          EndValue();
          state_ = kAttributes;
        } else if (wanted_) {
          value_ += c;
        }
        return;
      case kUnquoted:
        if (!IsBlank(c) && c != '>') {
          if (wanted_) value_ += c;
          return;
        }
        EndValue();
        state_ = kAttributes;
        continue;
      case kComment:
        if (c == '>' && comment_dashes_ >= 2) {
          state_ = kText;
          return;
        }
        comment_dashes_ = c == '-' ? (comment_dashes_ < 2 ? comment_dashes_ + 1 : 2) : 0;
        return;
      case kDone: return;
    }
  }
}

namespace {

// The end of the run of bytes from at on that keep_going holds for.
template <typename Test>
const char* RunEnd(const char* at, const char* end, Test keep_going) {
  while (at < end && keep_going(*at)) ++at;
  return at;
}

// The bytes [from, to) of a name, lowered into name while it is short enough to matter.
void KeepShortRun(std::string& name, size_t& length, const char* from, const char* to, size_t longest) {
  for (const char* c = from; c < to; ++c, ++length)
    if (length < longest) name += LowerAscii(*c);
}

// Whether text's [begin, end) is name (lower case), without case.
bool NameIs(const char* begin, const char* end, const char* name, size_t length) {
  if (static_cast<size_t>(end - begin) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (LowerAscii(begin[i]) != name[i]) return false;
  return true;
}

// Reads the tag or comment whose '<' is at at, when it ends before end: its anchors go into
// names, and the place after it (its '>', or where the text goes on after a '<' that opens
// nothing) is returned. nullptr when it runs on to end: the bytes from at are then read by the
// state machine, which gives the same.
const char* WholeMarkupAt(const char* at, const char* end, std::set<std::string>& names) {
  if (end - at >= 4 && at[1] == '!' && at[2] == '-' && at[3] == '-') {
    for (const char* close = at + 4; close + 3 <= end; ++close) {
      close = static_cast<const char*>(memchr(close, '-', static_cast<size_t>(end - close)));
      if (!close || close + 3 > end) return nullptr;
      if (close[1] == '-' && close[2] == '>') return close + 3;
    }
    return nullptr;
  }
  const char* c = at + 1;
  const char* const name = c;
  while (c < end && IsTagNameChar(*c)) ++c;
  if (c == end) return nullptr;
  // "<!" and a name cut short by the piece's end are the state machine's.
  if (c == name) return name[0] == '!' ? nullptr : c;
  const bool named = NameIs(name, c, "a", 1) || NameIs(name, c, "map", 3);
  const char* found_begin = nullptr;
  const char* found_end = nullptr;
  std::vector<std::pair<const char*, const char*>> found;
  while (c < end && *c != '>') {
    if (IsBlank(*c) || *c == '/') {
      ++c;
      continue;
    }
    const char* attribute = c;
    while (c < end && !IsBlank(*c) && *c != '=' && *c != '>' && *c != '/') ++c;
    const bool wanted = NameIs(attribute, c, "id", 2) || (named && NameIs(attribute, c, "name", 4));
    while (c < end && IsBlank(*c)) ++c;
    if (c >= end) return nullptr;
    if (*c != '=') continue;
    ++c;
    while (c < end && IsBlank(*c)) ++c;
    if (c >= end) return nullptr;
    if (*c == '"' || *c == '\'') {
      const char* close = static_cast<const char*>(memchr(c + 1, *c, static_cast<size_t>(end - c - 1)));
      if (!close) return nullptr;
      found_begin = c + 1;
      found_end = close;
      c = close + 1;
    } else {
      found_begin = c;
      while (c < end && !IsBlank(*c) && *c != '>') ++c;
      if (c >= end) return nullptr;
      found_end = c;
    }
    if (wanted) found.emplace_back(found_begin, found_end);
  }
  if (c >= end) return nullptr;
  for (const auto& value : found) names.emplace(value.first, value.second);
  return c;
}

}  // namespace

void MarkupAnchors::Feed(const char* bytes, size_t length) {
  const char* at = bytes;
  const char* const end = bytes + length;
  // Runs of bytes that change nothing but a name's length or a value's text are taken whole; the
  // byte that ends a run goes through Step.
  while (at < end) {
    const char* run = at;
    switch (state_) {
      case kText: {
        const void* found = memchr(at, '<', static_cast<size_t>(end - at));
        if (!found) return;
        run = static_cast<const char*>(found);
        // Markup that ends within the bytes at hand is read there at once.
        if (const char* after = WholeMarkupAt(run, end, names_)) {
          at = after;
          continue;
        }
        break;
      }
      case kComment: {
        if (comment_dashes_ > 0) break;
        // A comment up to its next '-'; only "-->" ends it.
        const void* found = memchr(at, '-', static_cast<size_t>(end - at));
        if (!found) return;
        run = static_cast<const char*>(found);
        break;
      }
      case kQuoted: {
        const void* found = memchr(at, quote_, static_cast<size_t>(end - at));
        run = found ? static_cast<const char*>(found) : end;
        if (wanted_) value_.append(at, static_cast<size_t>(run - at));
        break;
      }
      case kUnquoted:
        run = RunEnd(at, end, [](char c) { return !IsBlank(c) && c != '>'; });
        if (wanted_) value_.append(at, static_cast<size_t>(run - at));
        break;
      case kTagName:
        run = RunEnd(at, end, IsTagNameChar);
        KeepShortRun(tag_name_, tag_name_length_, at, run, 4);
        break;
      case kAttributeName:
        run = RunEnd(at, end, [](char c) { return !IsBlank(c) && c != '=' && c != '>' && c != '/'; });
        KeepShortRun(attribute_, attribute_length_, at, run, 5);
        break;
      case kAttributes:
        run = RunEnd(at, end, [](char c) { return IsBlank(c) || c == '/'; });
        break;
      case kDone: return;
      default: break;
    }
    if (run >= end) return;
    Step(*run);
    at = run + 1;
  }
}

void MarkupAnchors::End() {
  // A value cut by the text's end holds what it has; a value whose '=' was the last is empty.
  if (state_ == kQuoted || state_ == kUnquoted || state_ == kBeforeValue) {
    if (state_ == kBeforeValue) value_.clear();
    EndValue();
  }
  state_ = kDone;
}
