// base_href.h: what a page's first <base href> does to the links the extended pass converts in it.
#ifndef ZOLVANE_ENGINE_BASE_HREF_H
#define ZOLVANE_ENGINE_BASE_HREF_H

#include <cstddef>

#include "engine/page_context.h"

// What the first <base href> of a page does to the links a run converts in it. The links resolve
// against the base, before the run and after it (the base's own href is converted against the
// page, so that it still names the same folder).
enum BaseEffect {
  kBaseNone,       // no base, or one naming the page's own folder: links are relative to the page
  kBaseInSite,     // a folder of the site: links are made relative to it
  kBaseElsewhere,  // another host or scheme, or a base not read: no link can be made relative
};
// The effect of the href value (length bytes, as written) of a page's base element; for
// kBaseInSite, folder (kPageDirSize bytes) receives the base's folder in the form of
// PageContext::relative_dir, and names_file (when given) whether the base names a file in it.
BaseEffect ResolveBase(const PageContext& context, const char* href, size_t length, char* folder,
                       bool* names_file = nullptr);

#endif
