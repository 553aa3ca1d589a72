// store_link_forms.cpp: the settings record's Link Types values turned into a run's link forms.
#include "settings/store_link_forms.h"

LinkForms LinkFormsOf(const SettingsStore& store) {
  LinkForms forms;
  forms.extended = store.extended_links != 0;
  forms.aliases = store.site_aliases;
  // The index file serves the extended forms alone, as the dialog shows it: now that it is on by
  // default, a run without the extension must still convert exactly as the double-quoted pass.
  if (forms.extended && store.append_index_file != 0) forms.index_file = store.index_file_name;
  return forms;
}
