// css_links.h: the site URLs of style sheets, read as the CSS tokenizer reads them: url() in any
// quoting and the string of @import, never inside CSS comments or other strings. Used by the
// extended pass for style attributes, <style> elements and whole style sheet files.
#ifndef ZOLVANE_ENGINE_CSS_LINKS_H
#define ZOLVANE_ENGINE_CSS_LINKS_H

#include <cstddef>

#include "engine/extended/extended_scan.h"

namespace extended {

// Converts the URLs of the style sheet text in [begin, end) of scan.page. A URL written with CSS
// escapes is left as it is: its bytes are not what the browser reads.
void ConvertStyleSheet(Scan& scan, size_t begin, size_t end);

// The text of an SVG <style> whose start tag ends at begin: its character data is still a style
// sheet the browser applies. It runs up to the first tag or end tag; CDATA sections are style
// sheet text, HTML comments are not. Returns where the reading of markup goes on.
size_t ConvertSvgStyle(Scan& scan, size_t begin);

}  // namespace extended

#endif
