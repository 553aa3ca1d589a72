// markup_anchors.h: the ids, and the names of <a> and <map> elements, of a page's text, read in
// pieces of any size: a tag or comment cut by a piece's edge is carried over to the next piece,
// so the result is the same however the text is cut.
#ifndef ZOLVANE_ENGINE_MARKUP_ANCHORS_H
#define ZOLVANE_ENGINE_MARKUP_ANCHORS_H

#include <cstddef>
#include <set>
#include <string>

class MarkupAnchors {
 public:
  // The next bytes of the text.
  void Feed(const char* bytes, size_t length);
  // The text has ended: what it cut short is taken as it stands.
  void End();
  const std::set<std::string>& names() const { return names_; }
  // Everything dropped, for another text.
  void Reset();

 private:
  enum State {
    kText,
    kBang,           // "<!"
    kBangDash,       // "<!-"
    kComment,        // inside "<!--", up to "-->"
    kTagName,
    kAttributes,     // between attributes, up to the tag's '>'
    kAttributeName,
    kAfterName,      // blanks after a name, up to a '='
    kBeforeValue,    // blanks after the '='
    kQuoted,
    kUnquoted,
    kDone,           // a comment that never ends: nothing after it counts
  };
  void Step(char c);
  void EndValue();

  State state_ = kText;
  size_t comment_dashes_ = 0;  // '-' just before this byte in the comment, up to 2
  std::string tag_name_;       // lower case, up to 4 letters: only "a" and "map" matter
  size_t tag_name_length_ = 0;
  bool named_ = false;         // an <a> or <map>, whose name attribute is an anchor too
  std::string attribute_;      // lower case, up to 5 letters: only "id" and "name" matter
  size_t attribute_length_ = 0;
  bool wanted_ = false;        // the value being read is an anchor
  char quote_ = 0;
  std::string value_;
  std::set<std::string> names_;
};

#endif
