// registry_store.cpp: the settings record loaded from and saved to the registry of the current user.
#include "settings/win32/registry_store.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "resources/resource.h"
#include "settings/link_type_checks.h"
#include "settings/settings_store.h"
#include "settings/win32/history_list.h"

const char kProductKeyPath[] = "Software\\Ombrix\\The Zolvane";
const char kGeneralKeyPath[] = "Software\\Ombrix\\The Zolvane\\General";
const char kProductKeyClass[] = "ClassName";
const char kBaseUrlHistoryPath[] = "Software\\Ombrix\\The Zolvane\\Base URL MRU";
const char kFilterHistoryPath[] = "Software\\Ombrix\\The Zolvane\\Filter MRU";
const char kWebRootHistoryPath[] = "Software\\Ombrix\\The Zolvane\\Web Root Dir MRU";
const char kStartingDirHistoryPath[] = "Software\\Ombrix\\The Zolvane\\Starting Dir MRU";
const char kRedirDirHistoryPath[] = "Software\\Ombrix\\The Zolvane\\Redir Dir MRU";
const char kLinkTypesKeyPath[] = "Software\\Ombrix\\The Zolvane\\LinkTypes";

namespace {

HKEY settings_root = HKEY_CURRENT_USER;

// The window whose controls InitWindowFromSettings filled completely; null until then, so that a
// save during a failed start never replaces the stored histories with half-filled lists.
HWND settings_window = nullptr;

constexpr DWORD kEditTextBuffer = 2048;  // the edit field's text and its terminator

struct OptionValue {
  const char* name;
  int32_t SettingsStore::*field;
  int32_t default_value;
};

// Read and written in this order.
const OptionValue kOptionValues[] = {
    {"Long work beep", &SettingsStore::long_work_beep, 1},
    {"Make .BAKs", &SettingsStore::make_baks, 1},
    {"Corrupt Files Action", &SettingsStore::corrupt_files_action, 0},
    {"Logging", &SettingsStore::logging, 0},
    {"Include subdirs", &SettingsStore::include_subdirs, 1},
    {"Results redirection", &SettingsStore::results_redirection, 0},
    {"Copy other files", &SettingsStore::copy_other_files, 0},
    {"Link report", &SettingsStore::link_report, 0},
    // On when missing: users whose store predates the option get parallel runs too.
    {"Parallel processing", &SettingsStore::parallel_processing, 1},
};

struct HistorySlot {
  const char* key_path;
  HistoryList SettingsStore::*list;
  int box_id;  // 0: shown by the Results Redirection dialog, not by the main window
  const char* const* defaults;
  size_t default_count;
};

const char* const kBaseUrlDefaults[] = {"www.example.com", "www.example.org"};
const char* const kFilterDefaults[] = {"*.htm*", "*", "*.shtml"};
const char* const kWebRootDefaults[] = {"C:\\Web\\Homepage", "E:\\Internet\\HTML\\NewSite"};
const char* const kStartingDirDefaults[] = {"C:\\Web\\Homepage",
                                            "E:\\Internet\\HTML\\NewSite\\mirror1"};
const char* const kRedirDirDefaults[] = {"C:\\Web\\Out", "E:\\Internet\\Uploads\\Newsite"};

// Loaded and saved in this order.
const HistorySlot kHistories[] = {
    {kBaseUrlHistoryPath, &SettingsStore::base_url_history, kBaseUrlComboId, kBaseUrlDefaults, 2},
    {kFilterHistoryPath, &SettingsStore::filter_history, kFilterComboId, kFilterDefaults, 3},
    {kWebRootHistoryPath, &SettingsStore::web_root_history, kWebRootComboId, kWebRootDefaults, 2},
    {kStartingDirHistoryPath, &SettingsStore::starting_dir_history, kStartingDirComboId,
     kStartingDirDefaults, 2},
    {kRedirDirHistoryPath, &SettingsStore::redir_dir_history, 0, kRedirDirDefaults, 2},
};

// The Link Types values. A stored value of another type or form counts as missing.
const char kExtendedLinksValue[] = "Extended link forms";
const char kSiteAliasesValue[] = "Site aliases";
const char kAppendIndexValue[] = "Append index file";
const char kIndexNameValue[] = "Index file name";
// Far more than any list of addresses typed into the dialog; a larger value is not read at all.
constexpr DWORD kMaxAliasesBytes = 64 * 1024;

bool IsRedirection(const HistorySlot& slot) { return slot.list == &SettingsStore::redir_dir_history; }

HKEY CreateProductKey(const char* path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(settings_root, path, 0, const_cast<char*>(kProductKeyClass),
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// The product key itself holds nothing; it is made so that its class is recorded when new.
void TouchProductKey() {
  HKEY key = CreateProductKey(kProductKeyPath);
  if (key) RegCloseKey(key);
}

// The list handed to the store; the redirection list is swapped in under its guard because a
// running job reads its first entry.
void StoreHistory(const HistorySlot& slot, HistoryList&& list) {
  if (IsRedirection(slot)) {
    ReplaceRedirectionHistory(std::move(list));
  } else {
    (settings_store.*slot.list).entries.swap(list.entries);
  }
}

int SetMenuCheck(HMENU menu, UINT command, int32_t on) {
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  item.fState = on ? MFS_CHECKED : 0;
  return SetMenuItemInfoA(menu, command, FALSE, &item) ? 0 : 1;
}

// A value's type and bytes, or false when it is missing or larger than limit.
bool QueryValue(HKEY key, const char* name, DWORD limit, DWORD* type, std::string* bytes) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS || size > limit) return false;
  std::string data(size, '\0');
  if (size > 0 &&
      RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
    return false;
  data.resize(size);
  *bytes = std::move(data);
  return true;
}

int32_t ReadDword(HKEY key, const char* name, int32_t default_value) {
  DWORD type = REG_NONE;
  std::string bytes;
  if (!QueryValue(key, name, 4, &type, &bytes) || type != REG_DWORD || bytes.size() != 4) return default_value;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// The stored name, when it is one the dialog would accept; else the default.
std::string ReadIndexName(HKEY key) {
  DWORD type = REG_NONE;
  std::string bytes;
  if (!QueryValue(key, kIndexNameValue, kMaxIndexFileNameLength + 1, &type, &bytes) || type != REG_SZ)
    return kDefaultIndexFileName;
  // Its terminator, when stored, is not part of the name; a NUL inside is not a name.
  if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  if (bytes.find('\0') != std::string::npos || CheckIndexFileName(bytes) != kIndexNameAccepted)
    return kDefaultIndexFileName;
  return bytes;
}

// Texts each ended by a NUL, then one more NUL (more NULs after it are tolerated). Anything else,
// or an address the dialog would refuse, is not a list: no addresses.
std::vector<std::string> ReadAliases(HKEY key) {
  DWORD type = REG_NONE;
  std::string bytes;
  if (!QueryValue(key, kSiteAliasesValue, kMaxAliasesBytes, &type, &bytes) || type != REG_MULTI_SZ) return {};
  std::vector<std::string> aliases;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return {};
    if (end == at) {
      // The closing empty text: only NULs may follow it.
      if (bytes.find_first_not_of('\0', at) != std::string::npos) return {};
      return aliases;
    }
    std::string alias = bytes.substr(at, end - at);
    if (CheckSiteAlias(alias) != kInputsAccepted || alias.back() == ' ' || alias.back() == '\t') return {};
    aliases.push_back(std::move(alias));
    at = end + 1;
  }
  // An empty value is an empty list; texts without the closing NUL are not a list.
  return bytes.empty() ? aliases : std::vector<std::string>();
}

// A missing key is the dialog's defaults: off, no addresses, the index option on with
// "index.html" (a copy opened from disk has no server to supply a folder's index). A stored
// choice, off included, stays as it was. Nothing is written at load.
void LoadLinkTypes() {
  settings_store.extended_links = 0;
  settings_store.site_aliases.clear();
  settings_store.append_index_file = 1;
  settings_store.index_file_name = kDefaultIndexFileName;
  HKEY key = nullptr;
  if (RegOpenKeyExA(settings_root, kLinkTypesKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  settings_store.extended_links = ReadDword(key, kExtendedLinksValue, 0);
  settings_store.site_aliases = ReadAliases(key);
  settings_store.append_index_file = ReadDword(key, kAppendIndexValue, 1);
  settings_store.index_file_name = ReadIndexName(key);
  RegCloseKey(key);
}

int WriteDword(HKEY key, const char* name, int32_t field) {
  const uint32_t value = static_cast<uint32_t>(field);
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS ? 0 : 1;
}

int WriteText(HKEY key, const char* name, DWORD type, const std::string& bytes) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS
             ? 0
             : 1;
}

// Every value is written even after a failure. 0 on success, 1 on failure.
int SaveLinkTypes() {
  HKEY key = CreateProductKey(kLinkTypesKeyPath);
  if (!key) return 1;
  std::string aliases;
  for (const std::string& alias : settings_store.site_aliases) aliases += alias + '\0';
  // The closing empty text; an empty list keeps both NULs, as readers of such lists expect.
  aliases += '\0';
  if (settings_store.site_aliases.empty()) aliases += '\0';
  int failed = 0;
  failed |= WriteDword(key, kExtendedLinksValue, settings_store.extended_links);
  failed |= WriteText(key, kSiteAliasesValue, REG_MULTI_SZ, aliases);
  failed |= WriteDword(key, kAppendIndexValue, settings_store.append_index_file);
  failed |= WriteText(key, kIndexNameValue, REG_SZ, settings_store.index_file_name + '\0');
  RegCloseKey(key);
  return failed;
}

}  // namespace

void SetSettingsRoot(HKEY root) { settings_root = root; }
HKEY SettingsRoot() { return settings_root; }

void ReadSettingValue(HKEY key, const char* name, int32_t& field, int32_t default_value) {
  // Query through a 4-byte buffer; whatever the type, what was read is kept, and a shorter
  // value fills the low-order bytes.
  BYTE bytes[4] = {0, 0, 0, 0};
  DWORD size = sizeof bytes;
  if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) == ERROR_SUCCESS) {
    field = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                                 static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 |
                                 static_cast<uint32_t>(bytes[3]) << 24);
    return;
  }
  // Missing or longer than 4 bytes: the default, written back at once.
  field = default_value;
  WriteSettingValue(key, name, field);
}

int WriteSettingValue(HKEY key, const char* name, int32_t field) {
  const uint32_t value = static_cast<uint32_t>(field);
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return RegSetValueExA(key, name, 0, REG_BINARY, bytes, sizeof bytes) == ERROR_SUCCESS ? 0 : 1;
}

int LoadSettings() {
  // The product key, result not looked at.
  TouchProductKey();

  // The option values from "General"; without that key, all defaults and nothing written.
  HKEY general = CreateProductKey(kGeneralKeyPath);
  for (const OptionValue& option : kOptionValues) {
    if (general) {
      ReadSettingValue(general, option.name, settings_store.*option.field, option.default_value);
    } else {
      settings_store.*option.field = option.default_value;
    }
  }
  if (general) RegCloseKey(general);

  LoadLinkTypes();

  // The five histories; one that cannot be loaded gets its defaults, stored at once.
  for (const HistorySlot& slot : kHistories) {
    HistoryList loaded;
    if (LoadHistory(settings_root, slot.key_path, loaded) != 0) {
      try {
        loaded.entries.assign(slot.defaults, slot.defaults + slot.default_count);
      } catch (const std::bad_alloc&) {
        return 1;
      }
      if (SaveHistory(settings_root, slot.key_path, loaded) != 0) return 1;
    }
    StoreHistory(slot, std::move(loaded));
  }

  return 0;
}

int InitWindowFromSettings(HWND main_window) {
  settings_window = nullptr;

  // The four input boxes from their histories.
  for (const HistorySlot& slot : kHistories) {
    if (slot.box_id == 0) continue;
    HWND combo = GetDlgItem(main_window, slot.box_id);
    if (!combo || FillComboFromHistory(combo, settings_store.*slot.list) != 0) return 1;
  }

  // The check marks of the two menu options.
  HMENU menu = GetMenu(main_window);
  if (SetMenuCheck(menu, kCmdBeepAfterLongWork, settings_store.long_work_beep) != 0) return 1;
  if (SetMenuCheck(menu, kCmdMakeBackups, settings_store.make_baks) != 0) return 1;

  // The check box; its result is not looked at.
  SendDlgItemMessageA(main_window, kIncludeSubdirsId, BM_SETCHECK,
                      settings_store.include_subdirs ? BST_CHECKED : BST_UNCHECKED, 0);

  // From now on the boxes hold the histories, and the save may read them back.
  settings_window = main_window;
  return 0;
}

int SaveSettings() {
  // The window is going away; a later save must not reach for its controls.
  HWND window = settings_window && IsWindow(settings_window) ? settings_window : nullptr;
  settings_window = nullptr;

  // The product key, then "General".
  TouchProductKey();
  HKEY general = CreateProductKey(kGeneralKeyPath);

  // Typed inputs join their lists, and the lists come back from the boxes. Without a
  // completely set-up window the boxes hold nothing worth keeping: the histories stay as stored.
  if (window) {
    for (const HistorySlot& slot : kHistories) {
      if (slot.box_id == 0) continue;
      HWND combo = GetDlgItem(window, slot.box_id);
      char text[kEditTextBuffer] = "";
      if (GetWindowTextA(combo, text, sizeof text) > 0) MoveToTop(combo, text);
    }
    for (const HistorySlot& slot : kHistories) {
      if (slot.box_id == 0) continue;
      ReadComboIntoHistory(GetDlgItem(window, slot.box_id), settings_store.*slot.list);
    }
  }

  // The histories, every one even after a failure.
  bool history_failed = false;
  for (const HistorySlot& slot : kHistories) {
    if (slot.box_id != 0 && !window) continue;
    int result;
    if (IsRedirection(slot)) {
      HistoryList copy;
      {
        std::lock_guard<std::mutex> hold(redir_dir_guard);
        copy = settings_store.redir_dir_history;
      }
      result = SaveHistory(settings_root, slot.key_path, copy);
    } else {
      result = SaveHistory(settings_root, slot.key_path, settings_store.*slot.list);
    }
    if (result != 0) history_failed = true;
  }

  // The Link Types values have a key of their own, written whatever became of the others.
  bool link_types_failed = SaveLinkTypes() != 0;

  // A failed history leaves the six values as they were.
  if (history_failed || !general) {
    if (general) RegCloseKey(general);
    return 1;
  }

  // The option values, every one even after a failure.
  bool value_failed = false;
  for (const OptionValue& option : kOptionValues) {
    if (WriteSettingValue(general, option.name, settings_store.*option.field) != 0)
      value_failed = true;
  }

  RegCloseKey(general);
  return value_failed || link_types_failed ? 1 : 0;
}
