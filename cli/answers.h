// answers.h: how a message box's buttons are answered on a terminal, typed or unattended.
#ifndef ZOLVANE_CLI_ANSWERS_H
#define ZOLVANE_CLI_ANSWERS_H

// True for Yes/No and Abort/Retry/Ignore boxes, which need an answer.
bool IsQuestion(unsigned type);
// The default button's answer (the first button unless the box names the second).
int DefaultAnswer(unsigned type);
// The answer a typed line gives: a button's first letter in either case, or Enter for the
// default; 0 when the line names no button of the box.
int AnswerFromLine(const char* line, unsigned type);
// When nobody can answer (no terminal, or its input has ended): go on and skip what failed,
// and stop when asked whether to stop: Yes for Yes/No, Ignore for Abort/Retry/Ignore.
int UnattendedAnswer(unsigned type);
// Ctrl+C while a box is open: Yes to the Stop question, else the button that stops (No, Abort).
int InterruptAnswer(unsigned type, bool stop_question);
// How the Stop question is answered: presses is the number of Ctrl+C since the run last went on
// (the one that asked to stop included); end_requested, the process was asked to end. The second
// Ctrl+C answers Yes, wherever it came (also while the window side still waited for the pause);
// the third, or a request to end, stops without asking.
enum StopAnswerWay { kStopAsk, kStopYesByCtrlC, kStopWithoutAsking };
StopAnswerWay StopAnswerWayFor(int presses, bool end_requested);
// The line that asks for an answer, e.g. "Stop? [Y]es/[n]o: ".
const char* AnswerPrompt(unsigned type);
// The name of an answer, for the record of an unattended one.
const char* AnswerName(int answer);

#endif
