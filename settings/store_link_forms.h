// store_link_forms.h: the link forms a run is started with, as the settings record holds them.
#ifndef ZOLVANE_SETTINGS_STORE_LINK_FORMS_H
#define ZOLVANE_SETTINGS_STORE_LINK_FORMS_H

#include "engine/link_forms.h"
#include "settings/settings_store.h"

// The extension on or off and the site's other addresses as stored; the index file name only
// while its option is on.
LinkForms LinkFormsOf(const SettingsStore& store);

#endif
