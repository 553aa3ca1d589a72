// page_values.h: a page context with texts of its own, handed to the engine as the walk hands it.
#ifndef ZOLVANE_TESTS_ENGINE_PAGE_VALUES_H
#define ZOLVANE_TESTS_ENGINE_PAGE_VALUES_H

#include <cstring>
#include <string>

#include "engine/page_context.h"

// A page in the web root of a site without a path part, unless a test says otherwise. The
// context points into these texts: it holds until one of them changes.
struct PageValues {
  std::string base_url = "www.example.com";
  std::string web_root_dir;
  std::string relative_dir = "\\";
  std::string tree_dir = "\\";
  // The run's extended link forms, or nullptr for a run without them.
  const LinkForms* link_forms = nullptr;

  PageContext Context() const {
    return {base_url.c_str(), std::strchr(base_url.c_str(), '/'), web_root_dir.c_str(), relative_dir.c_str(),
            tree_dir.c_str(), link_forms};
  }
};

#endif
