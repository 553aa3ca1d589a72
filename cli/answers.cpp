// answers.cpp: the buttons of the job's boxes on a terminal.
#include "cli/answers.h"

#include <cctype>

#include "job/host.h"

namespace {
// The box type packs several fields into one number: the low four bits select the set of buttons,
// bits 8 to 11 the default button. Other bits are ignored here.
constexpr unsigned kButtonsMask = 0xF;
constexpr unsigned kDefaultMask = 0xF00;

unsigned Buttons(unsigned type) { return type & kButtonsMask; }
bool SecondIsDefault(unsigned type) { return (type & kDefaultMask) == kBoxDefaultButton2; }
}  // namespace

bool IsQuestion(unsigned type) {
  return Buttons(type) == kBoxYesNo || Buttons(type) == kBoxAbortRetryIgnore;
}

int DefaultAnswer(unsigned type) {
  switch (Buttons(type)) {
    case kBoxYesNo:
      // Only two buttons exist here, so any default but the second means Yes.
      return SecondIsDefault(type) ? kAnswerNo : kAnswerYes;
    case kBoxAbortRetryIgnore:
      // 0x200 in the default field names the third button.
      if ((type & kDefaultMask) == 0x200) return kAnswerIgnore;
      return SecondIsDefault(type) ? kAnswerRetry : kAnswerAbort;
    default:
      return kAnswerOk;
  }
}

int AnswerFromLine(const char* line, unsigned type) {
  // Blanks around the letter and the line end do not count.
  while (*line == ' ' || *line == '\t') ++line;
  const char* end = line;
  while (*end && *end != '\r' && *end != '\n') ++end;
  while (end > line && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // Nothing left after trimming is a bare Enter.
  if (end == line) return DefaultAnswer(type);
  // Only single letters count: " Y \r\n" is trimmed to Y and accepted, while "yes" gives 0.
  if (end - line != 1) return 0;
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 may have.
  char letter = static_cast<char>(tolower(static_cast<unsigned char>(*line)));
  switch (Buttons(type)) {
    case kBoxYesNo:
      if (letter == 'y') return kAnswerYes;
      if (letter == 'n') return kAnswerNo;
      return 0;
    case kBoxAbortRetryIgnore:
      if (letter == 'a') return kAnswerAbort;
      if (letter == 'r') return kAnswerRetry;
      if (letter == 'i') return kAnswerIgnore;
      return 0;
    default:
      // With no choice to make, any single character acknowledges the box.
      return kAnswerOk;
  }
}

int UnattendedAnswer(unsigned type) {
  switch (Buttons(type)) {
    case kBoxYesNo:
      return kAnswerYes;
    case kBoxAbortRetryIgnore:
      return kAnswerIgnore;
    default:
      return kAnswerOk;
  }
}

int InterruptAnswer(unsigned type, bool stop_question) {
  switch (Buttons(type)) {
    case kBoxYesNo:
      return stop_question ? kAnswerYes : kAnswerNo;
    case kBoxAbortRetryIgnore:
      return kAnswerAbort;
    default:
      return kAnswerOk;
  }
}

StopAnswerWay StopAnswerWayFor(int presses, bool end_requested) {
  // Tested first, so a request to end wins whatever the number of presses.
  if (end_requested || presses >= 3) return kStopWithoutAsking;
  if (presses == 2) return kStopYesByCtrlC;
  return kStopAsk;
}

const char* AnswerPrompt(unsigned type) {
  switch (Buttons(type)) {
    case kBoxYesNo:
      // The capital letter marks what Enter gives, so these cases must stay in step with
      // DefaultAnswer.
      return SecondIsDefault(type) ? "[y]es or [N]o? " : "[Y]es or [n]o? ";
    case kBoxAbortRetryIgnore:
      if ((type & kDefaultMask) == 0x200) return "[a]bort, [r]etry or [I]gnore? ";
      return SecondIsDefault(type) ? "[a]bort, [R]etry or [i]gnore? " : "[A]bort, [r]etry or [i]gnore? ";
    default:
      return "";
  }
}

const char* AnswerName(int answer) {
  switch (answer) {
    case kAnswerYes: return "yes";
    case kAnswerNo: return "no";
    case kAnswerAbort: return "abort";
    case kAnswerRetry: return "retry";
    case kAnswerIgnore: return "ignore";
    // Any value not listed above is also named "ok".
    default: return "ok";
  }
}
