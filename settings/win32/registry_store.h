// registry_store.h: loading and saving the settings record in the registry of the current user.
#ifndef ZOLVANE_SETTINGS_WIN32_REGISTRY_STORE_H
#define ZOLVANE_SETTINGS_WIN32_REGISTRY_STORE_H

#include <windows.h>

#include <cstdint>

extern const char kProductKeyPath[];   // "Software\Ombrix\The Zolvane"
extern const char kGeneralKeyPath[];   // its "General" key, holding the six option values
extern const char kProductKeyClass[];  // "ClassName"
extern const char kBaseUrlHistoryPath[];
extern const char kFilterHistoryPath[];
extern const char kWebRootHistoryPath[];
extern const char kStartingDirHistoryPath[];
extern const char kRedirDirHistoryPath[];
// Beside "General": the Link Types values, "Extended link forms" and "Append index file" (REG_DWORD),
// "Index file name" (REG_SZ) and "Site aliases" (REG_MULTI_SZ).
extern const char kLinkTypesKeyPath[];

// The key every registry path is taken under: HKEY_CURRENT_USER unless a test points the store
// at a scratch key of its own (the caller keeps that handle open while the store uses it).
void SetSettingsRoot(HKEY root);
HKEY SettingsRoot();

// 0 on success, 1 when a history's defaults cannot be stored.
int LoadSettings();
// Fills the main window's four input boxes, the check marks of Beep After Long Work and Make
// Backups (its menu) and the Include subdirectories check box. 0 on success, 1 on the first failure. Remembers the window for SaveSettings.
int InitWindowFromSettings(HWND main_window);
// Saves the histories (the four main ones only after InitWindowFromSettings completed), then
// the six values, and the Link Types values in their own key. 0 on success, 1 on failure.
int SaveSettings();

void ReadSettingValue(HKEY key, const char* name, int32_t& field, int32_t default_value);
// 0 on success, 1 when the write fails.
int WriteSettingValue(HKEY key, const char* name, int32_t field);

#endif
