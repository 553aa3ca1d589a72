// link_type_checks.h: the checks of the Link Types values: the site's other addresses, written like
// the Base URL, and the index file name; shared by the window's dialog and what reads them back.
#ifndef ZOLVANE_SETTINGS_LINK_TYPE_CHECKS_H
#define ZOLVANE_SETTINGS_LINK_TYPE_CHECKS_H

#include <cstddef>
#include <string>
#include <vector>

#include "settings/input_checks.h"

// An index file name longer than this cannot name a file on any of the platforms.
constexpr size_t kMaxIndexFileNameLength = 255;
// The name the index option starts with.
extern const char kDefaultIndexFileName[];  // "index.html"

// Why an address or a name is refused; kInputsAccepted when it is not. An address is refused with
// the Base URL's reasons (kCheckEmptyBaseUrl, kCheckBaseUrlSlash, kCheckBaseUrlScheme,
// kCheckBaseUrlTooLong), so that both front ends refuse the same texts.
InputCheckId CheckSiteAlias(const std::string& alias);

enum IndexNameCheck {
  kIndexNameAccepted = 0,
  kIndexNameEmpty,
  kIndexNameTooLong,
  kIndexNameNotBare,  // a separator, a drive, "." or "..", a character no file name may hold, or a
                      // trailing blank or dot
};
IndexNameCheck CheckIndexFileName(const std::string& name);

// One line of the addresses box: its number from 1, where it starts in the text, and its text with
// the blanks around it taken off.
struct AliasLine {
  int number = 0;
  size_t offset = 0;
  size_t length = 0;  // of the line as typed, without its line end
  std::string text;
};
// The lines of a box's text (CR LF, LF or CR ends a line); lines empty after trimming are left out.
std::vector<AliasLine> AliasLines(const std::string& text);

// The box text of a refused address, naming the line and what it holds; the caption is the Base URL's.
std::string AliasRefusalText(const AliasLine& line, InputCheckId why);
const char* AliasRefusalCaption(InputCheckId why);

#endif
