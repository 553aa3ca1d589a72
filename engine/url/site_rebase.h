// site_rebase.h: rebases a site path onto the page's directory, the arithmetic that the conversion
// of a URL (relative_url.h) and the fitting of a link to the copy's files (link_fitting.h) share,
// and the small path operations its steps are defined in.
#ifndef ZOLVANE_ENGINE_SITE_REBASE_H
#define ZOLVANE_ENGINE_SITE_REBASE_H

#include <cstddef>
#include <cstdint>

#include "engine/rewrite_types.h"

// Works out the directory fields of page (PageArithmetic, rewrite_types.h) for relative_dir.
// relative_dir holds fewer than kPageDirSize characters, as the walk makes it; a longer one is
// looked at only as far as the work area goes, never past it. The table of the way upward is
// made only with_up_table: it pays for a page's values, not for one.
void LookAtPageDirectory(const char* relative_dir, PageArithmetic& page, bool with_up_table);

// Rebases the site path (site_length characters at site_path, no zero byte among them; inside
// area, or a text of its own) onto the page and puts the result in area, unterminated; returns
// its length, or -1 and leaves area as it was when the result would not fit the value area.
int RebaseOnto(const PageArithmetic& page, const char* site_path, size_t site_length, char* area);

// Rebase onto relative_dir of a terminated site path, the result terminated in area; false, area
// as it was, when it would not fit. With base_names_file, an empty result is "./" rather than ".".
bool RebaseTerminated(const char* relative_dir, const char* site_path, char* area, bool base_names_file = false);

// Rewrites a site path (in an area of kValueSize bytes) into a path relative to relative_dir (the
// form of PageContext::relative_dir). A result that a browser would read as another address (one
// beginning with a separator, '?' or '#', or with a ':' in its first segment) gets "./" in front;
// an empty one is ".".
void RebaseSitePath(const char* relative_dir, char* site_path);
// Separators ('/' or '\') before the first '?'.
uint8_t CountSeparators(const char* text);
// Copies path with every separator made '\' into out (kValueSize bytes), stopping after the
// count-th separator unless path ends with a separator.
void DirectoryPart(const char* path, char* out, int count);
// Like DirectoryPart, but stops after the count-th separator also when path ends with one.
void LeadingDirectories(const char* path, char* out, int count);

#endif
