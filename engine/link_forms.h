// link_forms.h: which links a run converts beyond the double-quoted values of the seven attribute
// names: the extended link forms, off unless the user turns them on.
#ifndef ZOLVANE_ENGINE_LINK_FORMS_H
#define ZOLVANE_ENGINE_LINK_FORMS_H

#include <string>
#include <vector>

struct LinkForms {
  // Off: every output byte, log line and count is that of the double-quoted pass alone.
  bool extended = false;
  // The site's other addresses, each written like the Base URL (host and optional path, no scheme).
  std::vector<std::string> aliases;
  // When not empty, converted links to a folder end in this file name where it exists.
  std::string index_file;
};

#endif
