// registry_fixture.h: a scratch registry key per test, and raw reads and writes to check the store.
#ifndef ZOLVANE_TESTS_SETTINGS_WIN32_REGISTRY_FIXTURE_H
#define ZOLVANE_TESTS_SETTINGS_WIN32_REGISTRY_FIXTURE_H

#include <windows.h>

#include <string>
#include <vector>

// HKCU\Software\ZolvaneTests\<suite>.<test>, made empty, handed to SetSettingsRoot for the life
// of the object, then deleted with everything below it. The store's own paths stay as they are
// below this key.
struct ScratchKey {
  ScratchKey();
  explicit ScratchKey(const std::string& path);  // an existing key, e.g. in a child process
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  // Everything the store may write to is denied below this path (reading stays allowed).
  void Lock(const char* key_path);

  std::string path;  // under HKEY_CURRENT_USER
  HKEY root = nullptr;
  bool owned = true;
  std::vector<std::string> locked;
};

struct RawValue {
  bool present = false;
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const RawValue& other) const {
    return present == other.present && type == other.type && bytes == other.bytes;
  }
};

RawValue Raw(DWORD type, const std::string& bytes);  // a present value
RawValue ReadRaw(HKEY root, const char* key_path, const char* name);
void WriteRaw(HKEY root, const char* key_path, const char* name, const RawValue& value);
bool KeyExists(HKEY root, const char* key_path);
std::string KeyClass(HKEY root, const char* key_path);
// Every value of a key by name, for "nothing else changed" comparisons.
std::vector<std::pair<std::string, RawValue>> AllValues(HKEY root, const char* key_path);

std::string Bytes4(int32_t value);  // little-endian
std::string Sz(const std::string& text);  // the text and its NUL

// The stored history of a key as its order text and its letter values, read raw.
struct StoredHistory {
  RawValue order;
  std::vector<std::string> texts;  // the values the order names, without their NUL
};
StoredHistory ReadStoredHistory(HKEY root, const char* key_path);

#endif
