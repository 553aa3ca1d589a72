// markup_anchors_test.cpp: a page's anchors are the same however its text is cut into pieces.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/markup_anchors.h"

namespace {

using Names = std::set<std::string>;

// Feeds the text in runs of piece bytes, the last one shorter: 14 bytes with piece 5 go in as 5, 5
// and 4. piece must not be 0, or the loop would never advance. An empty text reaches End without
// any Feed.
Names AnchorsInPieces(const std::string& text, size_t piece) {
  MarkupAnchors anchors;
  for (size_t at = 0; at < text.size(); at += piece) anchors.Feed(text.data() + at, std::min(piece, text.size() - at));
  anchors.End();
  return anchors.names();
}

struct Case {
  const char* name;
  std::string text;
  // A set, so order and repeats go unchecked; an empty string in it is an anchor that must be
  // found.
  Names names;
};

}  // namespace

TEST(MarkupAnchors, SameInPiecesOfEverySize) {
  // Values spelt no, no2 and so on stand where no anchor counts; whole sets are compared, so one
  // that slips in fails the case.
  const Case cases[] = {
      {"ids in every quoting, names of <a> and <map> only",
       "<h2 id=\"a\"><p ID='b'><i id=c>x</i><A NAME=\"d\"><map name=e><p name=\"no\"><area name=no2>",
       {"a", "b", "c", "d", "e"}},
      {"blanks around '=', '/' between attributes, an attribute without a name",
       "<b  id = \"f\" /><br/id=g><i =x id=h><a data-id=\"no\" class=id name=i>",
       {"f", "g", "h", "i"}},
      {"comments hide tags, \"<!-->\" does not close one, \"<!-\" opens none",
       "<!-- <b id=no> --><!--><b id=no2>--><b id=j><!-x<b id=k><!<b id=l>",
       {"j", "k", "l"}},
      {"quoted values hold '>' and the other quote",
       "<b title=\"a>b id=no\" id='m\"n'><b title='<i id=no>' id=o>",
       {"m\"n", "o"}},
      {"a tag name of letters, digits, '-' and ':'", "<my-el:x id=p><1 id=q>< b id=no>", {"p", "q"}},
      {"names that begin as the ones that matter but go on",
       "<abbr name=no><maps name=no2><b idx=no3 names=no4 id=w><a nam=no5 name=x>", {"w", "x"}},
      {"a comment never closed hides the rest", "<b id=r><!-- <b id=no>", {"r"}},
      {"a value cut by the text's end holds what it has", "<b id=s><b id=\"tail", {"s", "tail"}},
      {"an '=' last gives an empty id", "<b id=t><b id=", {"t", ""}},
      {"an unquoted value up to a blank or '>'", "<b id=u/v w><b id=>", {"u/v", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first cut falls at piece, so the sizes together cut the text at every position; the last
    // size feeds it whole.
    for (size_t piece = 1; piece <= c.text.size(); ++piece) {
      EXPECT_EQ(c.names, AnchorsInPieces(c.text, piece)) << "pieces of " << piece;
    }
  }
}
