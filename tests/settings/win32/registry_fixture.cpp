// registry_fixture.cpp: a scratch registry key per test, and raw reads and writes to check the store.
#include "tests/settings/win32/registry_fixture.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include "settings/win32/registry_store.h"

namespace {

// Gives each test a registry key of its own, named after the running test, and reads and writes
// values below it byte for byte. ScratchKey creates the key, hands it to the store as its root and
// on destruction puts HKEY_CURRENT_USER back. Lock makes a key read-only through its access list,
// and the destructor has to undo that before it can delete the tree. The free functions open and
// close the key on each call and share no state, so they can be mixed freely with the store's own
// calls.
std::string TestKeyPath() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return "Software\\ZolvaneTests\\" + name;
}

// Opens the key with WRITE_DAC alone, because a locked key grants nothing more. Windows lets the
// owner of a key change its access list whatever the list says, and this is what makes unlocking
// possible.
void SetDacl(HKEY root, const std::string& path, const char* sddl) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC, &key)) << path;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd,
                                                                   nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd));
  LocalFree(sd);
  RegCloseKey(key);
}

}  // namespace

ScratchKey::ScratchKey() : ScratchKey(TestKeyPath()) {
  owned = true;
  // A key left behind by a crashed earlier run must not leak values into this one.
  RegCloseKey(root);
  // The handle had to be closed first: a deleted key lingers while a handle to it is open, and
  // creating it again would fail. The results are not checked, as there may be nothing to delete.
  RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &root, nullptr));
  // The delegated constructor handed over a handle that has been closed since, so the store needs
  // the new one.
  SetSettingsRoot(root);
}

// Opens the key with its contents as they are. With owned false the destructor leaves it for the
// object that made it.
ScratchKey::ScratchKey(const std::string& key_path) : path(key_path), owned(false) {
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &root, nullptr));
  SetSettingsRoot(root);
}

ScratchKey::~ScratchKey() {
  // The store is turned away from the key before its handle is closed.
  SetSettingsRoot(HKEY_CURRENT_USER);
  // Full access for everyone again, while root is still open to reach the keys. A locked key would
  // refuse to be deleted.
  for (const std::string& sub : locked) SetDacl(root, sub, "D:(A;;KA;;;WD)");
  RegCloseKey(root);
  if (owned) {
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  }
}

// Lock a path once per object: a second call asks for full access to a key that no longer grants
// it, and fails the test.
void ScratchKey::Lock(const char* key_path) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  RegCloseKey(key);
  // Read access for everyone and nothing else. The P keeps entries of the parent key, which may
  // allow writing, from being inherited.
  SetDacl(root, key_path, "D:P(A;;KR;;;WD)");
  locked.push_back(key_path);
}

RawValue Raw(DWORD type, const std::string& bytes) {
  RawValue value;
  value.present = true;
  value.type = type;
  value.bytes = bytes;
  return value;
}

// Asks for the size first and then for the bytes. A missing key and a missing value both come back
// with present false; an empty value is present with no bytes.
RawValue ReadRaw(HKEY root, const char* key_path, const char* name) {
  RawValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.assign(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &value.type,
                         reinterpret_cast<BYTE*>(&value.bytes[0]), &size) == ERROR_SUCCESS) {
      value.present = true;
      value.bytes.resize(size);
    }
  }
  RegCloseKey(key);
  return value;
}

void WriteRaw(HKEY root, const char* key_path, const char* name, const RawValue& value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  // An absent value is skipped but the key has been created by now, so a test can have a key that
  // lacks just this value.
  if (value.present) {
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, name, 0, value.type,
                             reinterpret_cast<const BYTE*>(value.bytes.data()),
                             static_cast<DWORD>(value.bytes.size())));
  }
  RegCloseKey(key);
}

bool KeyExists(HKEY root, const char* key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The markers in angle brackets keep a missing key or a failed query apart from a key whose class
// is empty.
std::string KeyClass(HKEY root, const char* key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char name[256] = "";
  DWORD size = sizeof name;
  LONG result = RegQueryInfoKeyA(key, name, &size, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::string(name, size) : "<error>";
}

// A key that cannot be opened gives the same empty result as one without values; KeyExists tells
// them apart. Pairs come in the order the registry lists them, and comparing two results depends
// on that order.
std::vector<std::pair<std::string, RawValue>> AllValues(HKEY root, const char* key_path) {
  std::vector<std::pair<std::string, RawValue>> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // Set again on each round because the call overwrites it with the length of the name found.
    DWORD name_size = sizeof name;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    values.emplace_back(name, ReadRaw(root, key_path, name));
  }
  RegCloseKey(key);
  return values;
}

std::string Bytes4(int32_t value) {
  // Made unsigned so that the shifts are plain for negative values too: 5 gives 05 00 00 00 and -3
  // gives FD FF FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// Meant for keys written by a save, so it is stricter than a load: each letter named must have a
// REG_SZ value that ends in a NUL. A breach fails the test but still adds a text, which keeps
// texts in step with the letters.
StoredHistory ReadStoredHistory(HKEY root, const char* key_path) {
  StoredHistory stored;
  stored.order = ReadRaw(root, key_path, "MRUList");
  for (char letter : stored.order.bytes) {
    if (letter == '\0') break;
    const char name[2] = {letter, '\0'};
    RawValue value = ReadRaw(root, key_path, name);
    EXPECT_TRUE(value.present) << "letter " << letter;
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), value.type) << "letter " << letter;
    EXPECT_TRUE(!value.bytes.empty() && value.bytes.back() == '\0') << "letter " << letter;
    // Cuts off the last byte only, so a NUL in the middle of a text would remain visible to the
    // comparison.
    stored.texts.push_back(value.bytes.substr(0, value.bytes.empty() ? 0 : value.bytes.size() - 1));
  }
  return stored;
}
