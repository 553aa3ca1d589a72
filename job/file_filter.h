// file_filter.h: the file-name filter: '*', '?', backslash escapes, case folding, "*.*" and "*.".
#ifndef ZOLVANE_JOB_FILE_FILTER_H
#define ZOLVANE_JOB_FILE_FILTER_H

bool MatchesFilter(const char* name, const char* filter);
// 1 match; 0 no match; 2 no match, and no later start for an enclosing '*' can match either.
int WildcardMatch(const char* pattern, const char* text, int fold);

#endif
