// working_names.h: the names of the conversion's working files as the walk meets them in a
// listing, by any thread's name and in any letter case.
#ifndef ZOLVANE_JOB_WORKING_NAMES_H
#define ZOLVANE_JOB_WORKING_NAMES_H

// The working file of a converted text: "~tempfil.$$$", or a pool thread's "~tempfil.N.$$$".
bool IsConvertedTextName(const char* name);

// The conversion's working names beside a page (and the other files' copy, "~tempcpy.$$$"): never pages themselves, whatever the filter (a
// leftover one may hold the only copy of a page).
bool IsWorkingName(const char* name);

#endif
