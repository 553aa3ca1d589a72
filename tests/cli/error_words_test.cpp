// error_words_test.cpp: every error number zolvane-cli names comes out in words.
#include "cli/error_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "job/activity_log.h"

namespace {

bool IsWords(const std::string& text) {
  return !text.empty() && text[0] != '#' && text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
}

TEST(ErrorWords, EveryKindOfNumberInWords) {
  // Numbers the log's table does not know, the runtime's own and the program's.
  EXPECT_EQ(ErrorInWords(ENOTDIR), strerror(ENOTDIR));
  EXPECT_EQ(ErrorInWords(EISDIR), strerror(EISDIR));
  EXPECT_EQ(ErrorInWords(1000), ErrorText(1000));
  for (int number : {EROFS, EBUSY, EINVAL, 99999 % 1000}) EXPECT_TRUE(IsWords(ErrorInWords(number))) << number;
  // A directory creation's number is ten times the system's code: access denied, path not found.
  for (int code : {5, 3, 31}) {
    std::string words = ErrorInWords(10 * code, true);
    EXPECT_TRUE(IsWords(words)) << code << ": " << words;
    EXPECT_NE(words, ErrorInWords(10 * code)) << code;  // not the runtime's text of 50 or 30
  }
#ifndef _WIN32
  EXPECT_EQ(ErrorInWords(50, true), strerror(EACCES));
  EXPECT_EQ(ErrorInWords(30, true), strerror(ENOENT));
#endif
}

}  // namespace
