// convert_result.h: what became of one page that ConvertFile was given.
#ifndef ZOLVANE_ENGINE_CONVERT_RESULT_H
#define ZOLVANE_ENGINE_CONVERT_RESULT_H

// Done: the page went through. Aborted: Abort at the directory or older-backup question. Failed:
// the page is a file error. Unchanged: the converted text could not take the page's name and the
// answer was to go on; the page keeps its text and is not logged as converted.
enum ConvertResult {
  kConvertDone = 0,
  kConvertAborted = 1,
  kConvertFailed = 2,
  kConvertUnchanged = 3,
};

#endif
