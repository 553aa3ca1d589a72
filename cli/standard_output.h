// standard_output.h: zolvane-cli's standard output (the diff, a report, the summary, --help):
// written whole or not at all once it has failed. The first failure is kept: the run stops on
// it, and the program names it and ends with a failure.
#ifndef ZOLVANE_CLI_STANDARD_OUTPUT_H
#define ZOLVANE_CLI_STANDARD_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>

// Writes text to standard output and flushes it, from any thread; false once a write has failed
// (nothing more is written then).
bool OutputWrite(const char* text, size_t length);
bool OutputWrite(const std::string& text);
// 0, or the errno value of the first failed write.
int OutputFailure();
// The line that names the failure on standard error; empty when there is none, or when the
// reader has gone away (a closed pipe ends the program quietly, as `head` expects).
std::string OutputFailureLine();

// Where the writes go; tests put a stream of their own in place of standard output.
void OutputUseStream(FILE* stream);

#endif
