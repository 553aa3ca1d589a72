// error_words.h: the reason of a failure in words for zolvane-cli's lines on standard error.
#ifndef ZOLVANE_CLI_ERROR_WORDS_H
#define ZOLVANE_CLI_ERROR_WORDS_H

#include <string>

// The one place an error number becomes words: the program's own numbers (1000 up) by their
// texts, a directory creation's number (ten times the system's code) by the system's text of that
// code, any other number as the runtime's error text; never a bare number.
std::string ErrorInWords(int error_number, bool directory_creation = false);

// The system's own text of a directory creation's system code (the Win32 numbering).
std::string SystemCodeWords(int code);

#endif
