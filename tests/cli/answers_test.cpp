// answers_test.cpp: typed, defaulted, unattended and interrupted answers to the job's boxes.
#include "cli/answers.h"

#include <gtest/gtest.h>

#include "job/host.h"

namespace {

// No default-button flag is set here, so the first button, Yes, is what an empty line gives.
constexpr unsigned kYesNo = kBoxYesNo | kBoxIconQuestion;
constexpr unsigned kAri = kBoxAbortRetryIgnore | kBoxIconQuestion;
// The second of the three buttons is Retry, so an empty line gives kAnswerRetry with this type but
// kAnswerAbort with plain kAri.
constexpr unsigned kAriRetryDefault = kAri | kBoxDefaultButton2;

TEST(Answers, TypedLines) {
  struct Case {
    const char* line;
    unsigned type;
    int answer;
  };
  // Case and surrounding blanks do not count, so "  N \r\n" is No, but what remains must be a
  // single button's letter: "ri" gives 0 although r and i would each do alone.
  const Case cases[] = {
      {"y", kYesNo, kAnswerYes},          {"Y\n", kYesNo, kAnswerYes},
      {"n", kYesNo, kAnswerNo},           {"  N \r\n", kYesNo, kAnswerNo},
      {"", kYesNo, kAnswerYes},           {"\n", kYesNo | kBoxDefaultButton2, kAnswerNo},
      {"a", kAriRetryDefault, kAnswerAbort}, {"R", kAriRetryDefault, kAnswerRetry},
      {"i", kAriRetryDefault, kAnswerIgnore}, {"", kAriRetryDefault, kAnswerRetry},
      {"", kAri, kAnswerAbort},
      // Lines that name no button are asked again.
      {"yes", kYesNo, 0},                 {"x", kYesNo, 0},
      {"y", kAri, 0},                     {"a", kYesNo, 0},
      {"ri", kAriRetryDefault, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerFromLine(c.line, c.type), c.answer) << '"' << c.line << '"';
}

TEST(Answers, NobodyToAnswerSkipsAndStopsWhenAskedToStop) {
  // The Stop question is a Yes/No whose Yes stops; a file error's Yes skips the file.
  EXPECT_EQ(UnattendedAnswer(kYesNo), kAnswerYes);
  // Ignore, not the Retry this type marks as its default: the unattended answer is not simply the
  // one an empty line gives.
  EXPECT_EQ(UnattendedAnswer(kAriRetryDefault), kAnswerIgnore);
  EXPECT_EQ(UnattendedAnswer(kBoxOk | kBoxIconError), kAnswerOk);
}

TEST(Answers, CtrlCStops) {
  EXPECT_EQ(InterruptAnswer(kYesNo, true), kAnswerYes);
  // The flag decides a Yes/No box: the same type gives Yes with true and No with false.
  EXPECT_EQ(InterruptAnswer(kYesNo, false), kAnswerNo);
  EXPECT_EQ(InterruptAnswer(kAriRetryDefault, false), kAnswerAbort);
}

TEST(Answers, TheSecondCtrlCAnswersYesAndTheThirdOrAnEndStopsWithoutAsking) {
  struct Case {
    int presses;
    bool end_requested;
    StopAnswerWay way;
  };
  // An end request outranks the count: one press asks without it and stops with it. Seven presses
  // show that three is a threshold, not an exact match.
  const Case cases[] = {
      {1, false, kStopAsk},           {2, false, kStopYesByCtrlC},    {3, false, kStopWithoutAsking},
      {7, false, kStopWithoutAsking}, {0, true, kStopWithoutAsking},  {1, true, kStopWithoutAsking},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StopAnswerWayFor(c.presses, c.end_requested), c.way) << c.presses << " " << c.end_requested;
}

TEST(Answers, PromptShowsTheDefault) {
  // The capital letter marks the button an empty line chooses, so the prompts must agree with the
  // empty lines in TypedLines.
  EXPECT_STREQ(AnswerPrompt(kYesNo), "[Y]es or [n]o? ");
  EXPECT_STREQ(AnswerPrompt(kAriRetryDefault), "[a]bort, [R]etry or [i]gnore? ");
  EXPECT_TRUE(IsQuestion(kYesNo));
  EXPECT_TRUE(IsQuestion(kAri));
  EXPECT_FALSE(IsQuestion(kBoxOk | kBoxIconInformation));
}

}  // namespace
