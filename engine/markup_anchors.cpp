// markup_anchors.cpp: a page's anchors, read as a state machine over the text so that pieces may
// end anywhere. Text, comments and quoted values are searched for their next byte that matters,
// not stepped through byte by byte.
#include "engine/markup_anchors.h"

#include <cstring>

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

void MarkupAnchors::Feed(const char* bytes, size_t length) {
  const char* at = bytes;
  const char* const end = bytes + length;
  while (at < end) {
    if (state_ == kText) {
      // Text up to the next '<'.
      const void* found = memchr(at, '<', static_cast<size_t>(end - at));
      if (!found) return;
      at = static_cast<const char*>(found);
    } else if (state_ == kComment && comment_dashes_ == 0) {
      // A comment up to its next '-'; only "-->" ends it.
      const void* found = memchr(at, '-', static_cast<size_t>(end - at));
      if (!found) return;
      at = static_cast<const char*>(found);
    } else if (state_ == kQuoted && !wanted_) {
      const void* found = memchr(at, quote_, static_cast<size_t>(end - at));
      if (!found) return;
      at = static_cast<const char*>(found);
    } else if (state_ == kDone) {
      return;
    }
    Step(*at++);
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
