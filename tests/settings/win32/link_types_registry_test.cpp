// link_types_registry_test.cpp: the Link Types values in their own key: the defaults without it,
// stored values taken as read, malformed ones read as their defaults, and the save at exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "settings/win32/registry_store.h"
#include "tests/settings/win32/registry_fixture.h"

namespace {

// Both paths are relative to the scratch root, so the helpers take them together with
// scratch.root.
const char kLinkTypes[] = "Software\\Ombrix\\The Zolvane\\LinkTypes";
const char kGeneral[] = "Software\\Ombrix\\The Zolvane\\General";

// Ends each text with a NUL and the list with one more: {"a.example"} becomes 9 + 1 + 1 = 11
// bytes. An empty vector gives a single NUL, which is not the form the save writes for an empty
// list.
std::string MultiSz(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) bytes += text + '\0';
  return bytes + '\0';
}

// The settings record is a global shared by the tests, so it is reset both before and after each
// one. The scratch key is a member and is therefore ready before the constructor's body runs, and
// it goes away after the destructor's body has run.
class LinkTypesRegistry : public ::testing::Test {
 protected:
  LinkTypesRegistry() { settings_store = SettingsStore{}; }
  ~LinkTypesRegistry() override { settings_store = SettingsStore{}; }
  ScratchKey scratch;
};

}  // namespace

TEST_F(LinkTypesRegistry, WithoutTheKeyTheExtensionIsOffAndNothingIsWrittenAtLoad) {
  // Values left by an earlier session, to be replaced by the defaults.
  settings_store.extended_links = 1;
  settings_store.site_aliases = {"stale.example"};
  settings_store.append_index_file = 1;
  settings_store.index_file_name = "stale.htm";
  ASSERT_EQ(0, LoadSettings());
  EXPECT_EQ(0, settings_store.extended_links);
  EXPECT_TRUE(settings_store.site_aliases.empty());
  EXPECT_EQ(1, settings_store.append_index_file);
  EXPECT_EQ("index.html", settings_store.index_file_name);
  // The defaults must come from the load itself, without the key being created on the way.
  EXPECT_FALSE(KeyExists(scratch.root, kLinkTypes));
  // "General" holds the six original options, the other files' copy, the link report's and parallel
  // processing's, nothing of the link types.
  EXPECT_EQ(9u, AllValues(scratch.root, kGeneral).size());
  // Unlike the link types, a missing option in "General" is written during the load, here as four
  // zero bytes of REG_BINARY.
  EXPECT_EQ(Raw(REG_BINARY, Bytes4(0)), ReadRaw(scratch.root, kGeneral, "Link report"));
}

TEST_F(LinkTypesRegistry, StoredValuesAreReadAndMalformedOnesTakeTheirDefaults) {
  // A missing or malformed index option takes its default, on; a stored 0 stays off.
  const struct {
    const char* what;
    // A default RawValue stands for a missing value. Byte strings with a NUL inside are built with
    // an explicit length, since a plain literal would end at the first NUL: "a.example\0b" needs
    // its 11.
    RawValue extended, aliases, append, name;
    int32_t want_extended;
    std::vector<std::string> want_aliases;
    int32_t want_append;
    const char* want_name;
  } kCases[] = {
      {"as the save writes them", Raw(REG_DWORD, Bytes4(1)), Raw(REG_MULTI_SZ, MultiSz({"a.example", "b.example/x"})),
       Raw(REG_DWORD, Bytes4(1)), Raw(REG_SZ, Sz("default.htm")), 1, {"a.example", "b.example/x"}, 1, "default.htm"},
      {"an empty list, a name without its NUL", Raw(REG_DWORD, Bytes4(0)), Raw(REG_MULTI_SZ, std::string()),
       Raw(REG_DWORD, Bytes4(0)), Raw(REG_SZ, "home.html"), 0, {}, 0, "home.html"},
      {"a flag edited by hand is kept", Raw(REG_DWORD, Bytes4(5)), Raw(REG_MULTI_SZ, std::string(1, '\0')),
       RawValue(), RawValue(), 5, {}, 1, "index.html"},
      {"padding after the closing NUL", RawValue(), Raw(REG_MULTI_SZ, MultiSz({"a.example"}) + std::string(3, '\0')),
       RawValue(), RawValue(), 0, {"a.example"}, 1, "index.html"},
      {"wrong types", Raw(REG_BINARY, Bytes4(1)), Raw(REG_SZ, Sz("a.example")), Raw(REG_SZ, Sz("1")),
       Raw(REG_MULTI_SZ, MultiSz({"x.html"})), 0, {}, 1, "index.html"},
      {"wrong sizes", Raw(REG_DWORD, std::string("\x01\x00", 2)), Raw(REG_MULTI_SZ, std::string("a.example\0b", 11)),
       Raw(REG_DWORD, std::string(8, '\x01')), Raw(REG_SZ, Sz(std::string(300, 'n'))), 0, {}, 1, "index.html"},
      {"texts without the closing NUL", RawValue(), Raw(REG_MULTI_SZ, std::string("a.example\0b.example\0", 20)),
       RawValue(), Raw(REG_SZ, Sz("docs\\index.html")), 0, {}, 1, "index.html"},
      {"an empty text inside", RawValue(), Raw(REG_MULTI_SZ, std::string("a.example\0\0b.example\0\0", 23)),
       RawValue(), Raw(REG_SZ, Sz("")), 0, {}, 1, "index.html"},
      {"an address the dialog refuses", RawValue(), Raw(REG_MULTI_SZ, MultiSz({"a.example", "http://b.example"})),
       RawValue(), Raw(REG_SZ, std::string("in\0dex.html", 11)), 0, {}, 1, "index.html"},
      {"a list too large to be typed", RawValue(),
       Raw(REG_MULTI_SZ, MultiSz(std::vector<std::string>(1000, std::string(100, 'a')))), RawValue(), RawValue(), 0,
       {}, 1, "index.html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the key, so that a value from the case before cannot stand in for
    // one that this case leaves out. On the first round there is no key to delete, so the result
    // is not looked at.
    RegDeleteKeyA(scratch.root, kLinkTypes);
    WriteRaw(scratch.root, kLinkTypes, "Extended link forms", c.extended);
    WriteRaw(scratch.root, kLinkTypes, "Site aliases", c.aliases);
    WriteRaw(scratch.root, kLinkTypes, "Append index file", c.append);
    WriteRaw(scratch.root, kLinkTypes, "Index file name", c.name);
    const auto before = AllValues(scratch.root, kLinkTypes);
    // With a blank record, a field cannot pass on what the previous case loaded into it.
    settings_store = SettingsStore{};
    ASSERT_EQ(0, LoadSettings());
    // The number is kept as stored and not reduced to 0 or 1: the hand-edited 5 comes back as 5.
    EXPECT_EQ(c.want_extended, settings_store.extended_links);
    // The list is taken whole or not at all. One refused address after "a.example" empties it, as
    // does a missing closing NUL, while spare NULs after the end do no harm.
    EXPECT_EQ(c.want_aliases, settings_store.site_aliases);
    EXPECT_EQ(c.want_append, settings_store.append_index_file);
    // A name without its NUL is accepted, as "home.html" shows. An empty name, one with a
    // backslash or a NUL inside, and one of 300 characters give way to index.html.
    EXPECT_EQ(c.want_name, settings_store.index_file_name);
    // Read only: a malformed value is replaced at exit, not at start.
    EXPECT_EQ(before, AllValues(scratch.root, kLinkTypes));
  }
}

TEST_F(LinkTypesRegistry, TheSaveWritesTheKeyAndTheNextLoadReadsItBack) {
  const struct {
    std::vector<std::string> aliases;
    // The expected bytes are spelled out and not built with MultiSz. The two aliases take 9 + 1 +
    // 16 + 1 + 1 = 28 bytes, and an empty list is stored as two NULs.
    std::string stored_aliases;
  } kCases[] = {
      {{"a.example", "old.example/site"}, std::string("a.example\0old.example/site\0\0", 28)},
      {{}, std::string(2, '\0')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.aliases.size());
    // The second round loads the key that the first one saved, so its empty list has to replace
    // two stored aliases.
    ASSERT_EQ(0, LoadSettings());
    settings_store.extended_links = 1;
    settings_store.site_aliases = c.aliases;
    settings_store.append_index_file = 1;
    settings_store.index_file_name = "Start Page.html";
    ASSERT_EQ(0, SaveSettings());

    EXPECT_EQ("ClassName", KeyClass(scratch.root, kLinkTypes));
    EXPECT_EQ(Raw(REG_DWORD, Bytes4(1)), ReadRaw(scratch.root, kLinkTypes, "Extended link forms"));
    EXPECT_EQ(Raw(REG_MULTI_SZ, c.stored_aliases), ReadRaw(scratch.root, kLinkTypes, "Site aliases"));
    EXPECT_EQ(Raw(REG_DWORD, Bytes4(1)), ReadRaw(scratch.root, kLinkTypes, "Append index file"));
    EXPECT_EQ(Raw(REG_SZ, Sz("Start Page.html")), ReadRaw(scratch.root, kLinkTypes, "Index file name"));
    // The count shows that the save adds no further value to the key beside the four read above.
    EXPECT_EQ(4u, AllValues(scratch.root, kLinkTypes).size());
    // The options in "General" stay as the save has always written them.
    EXPECT_EQ(Raw(REG_BINARY, Bytes4(1)), ReadRaw(scratch.root, kGeneral, "Long work beep"));
    EXPECT_EQ(9u, AllValues(scratch.root, kGeneral).size());

    // Clearing the record makes sure that the values checked below come from the registry and are
    // not left over from before the save.
    settings_store = SettingsStore{};
    ASSERT_EQ(0, LoadSettings());
    EXPECT_EQ(1, settings_store.extended_links);
    EXPECT_EQ(c.aliases, settings_store.site_aliases);
    EXPECT_EQ(1, settings_store.append_index_file);
    EXPECT_EQ("Start Page.html", settings_store.index_file_name);
  }
}

TEST_F(LinkTypesRegistry, AKeyThatCannotBeWrittenFailsTheSaveButNotTheOthers) {
  ASSERT_EQ(0, LoadSettings());
  settings_store.logging = 1;
  settings_store.extended_links = 1;
  // The key is locked after the load, so that the save is the step that meets the refusal.
  scratch.Lock(kLinkTypes);
  // The failure is reported as 1, but "Logging" must still arrive in "General": one key that
  // cannot be written does not hold back the other.
  EXPECT_EQ(1, SaveSettings());
  EXPECT_EQ(Raw(REG_BINARY, Bytes4(1)), ReadRaw(scratch.root, kGeneral, "Logging"));
  EXPECT_TRUE(AllValues(scratch.root, kLinkTypes).empty());
}
