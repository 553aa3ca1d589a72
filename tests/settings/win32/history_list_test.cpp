// history_list_test.cpp: the history format in a real registry, and the combo box operations.
#include "settings/win32/history_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/settings/win32/registry_fixture.h"
#include "tests/settings/win32/settings_window.h"

namespace {

// Checks recent-entry lists as they pass between the registry, a HistoryList and a combo box. The
// registry tests work below a ScratchKey that is new for each case, and compare raw bytes, so a
// save is not judged by the load that belongs to it. The combo tests need a display and skip
// without one; they use real boxes of a SettingsWindow. To provoke failures that a healthy box
// would not give, RefusingCombo replaces the box's window procedure, steered by two globals that
// it clears again when it goes.
const char kKey[] = "Software\\Ombrix\\The Zolvane\\Filter MRU";
// The 30 letters a save can hand out, in character order from 'a' (97) to '~' (126). They limit a
// stored history to 30 entries.
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz{|}~";

HistoryList List(const std::vector<std::string>& entries) {
  HistoryList list;
  list.entries = entries;
  return list;
}

TEST(SaveHistory, WritesOrderTextAndOneValuePerLetter) {
  struct Case {
    int entries;
    std::string order;  // expected "MRUList" letters
  } cases[] = {{0, ""}, {3, "abc"}, {30, kAlphabet}, {35, kAlphabet}};
  // With 35 entries the order text stops after 30 letters and entries 30 to 34 are dropped without
  // an error: the save still returns 0. With no entries the key and an empty order text are
  // written all the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    ScratchKey scratch;
    const std::vector<std::string> entries = NumberedEntries(c.entries, "C:\\Site ");
    ASSERT_EQ(0, SaveHistory(scratch.root, kKey, List(entries)));

    EXPECT_EQ("MRUListClass", KeyClass(scratch.root, kKey));
    const StoredHistory stored = ReadStoredHistory(scratch.root, kKey);
    EXPECT_EQ(Raw(REG_SZ, Sz(c.order)), stored.order);
    const size_t kept = c.order.size();
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + kept), stored.texts);
    // Nothing past the last letter: the 31st would be named by character 127.
    const char next[2] = {static_cast<char>('a' + kept), '\0'};
    EXPECT_FALSE(ReadRaw(scratch.root, kKey, next).present);
  }
}

// The order text alone decides what belongs to the list. After the second save "a" is overwritten,
// while "b" and "c" keep their old texts; the load follows "a" and stops, so the leftovers do no
// harm.
TEST(SaveHistory, ShorterListLeavesOldLettersUnnamed) {
  ScratchKey scratch;
  ASSERT_EQ(0, SaveHistory(scratch.root, kKey, List({"one", "two", "three"})));
  ASSERT_EQ(0, SaveHistory(scratch.root, kKey, List({"four"})));
  EXPECT_EQ(Raw(REG_SZ, Sz("a")), ReadRaw(scratch.root, kKey, "MRUList"));
  EXPECT_EQ(Raw(REG_SZ, Sz("four")), ReadRaw(scratch.root, kKey, "a"));
  EXPECT_EQ(Raw(REG_SZ, Sz("three")), ReadRaw(scratch.root, kKey, "c"));
  HistoryList loaded;
  ASSERT_EQ(0, LoadHistory(scratch.root, kKey, loaded));
  EXPECT_EQ(std::vector<std::string>{"four"}, loaded.entries);
}

// Lock creates the key before it takes the write access away, so the save meets an existing key
// that it may only read. It reports 1 and leaves no order text behind.
TEST(SaveHistory, KeyThatCannotBeOpenedForWriting) {
  ScratchKey scratch;
  scratch.Lock(kKey);
  EXPECT_EQ(1, SaveHistory(scratch.root, kKey, List({"x"})));
  EXPECT_FALSE(ReadRaw(scratch.root, kKey, "MRUList").present);
}

// Keys no save would write, for example after editing by hand. Each case is read as far as it
// makes sense and the result is still 0, even with no order text; only a key that cannot be opened
// gives 1.
TEST(LoadHistory, ReadsHandMadeKeys) {
  struct Value {
    const char* name;
    RawValue raw;
  };
  struct Case {
    const char* what;
    std::vector<Value> values;
    std::vector<std::string> expected;
  } cases[] = {
      {"letters c, a, b",
       {{"MRUList", Raw(REG_SZ, Sz("cab"))},
        {"a", Raw(REG_SZ, Sz("A"))},
        {"b", Raw(REG_SZ, Sz("B"))},
        {"c", Raw(REG_SZ, Sz("C"))}},
       {"C", "A", "B"}},
      {"a letter without a value is skipped",
       {{"MRUList", Raw(REG_SZ, Sz("adb"))},
        {"a", Raw(REG_SZ, Sz("A"))},
        {"b", Raw(REG_SZ, Sz("B"))}},
       {"A", "B"}},
      {"an empty value is skipped",
       {{"MRUList", Raw(REG_SZ, Sz("ab"))}, {"a", Raw(REG_SZ, "")}, {"b", Raw(REG_SZ, Sz("B"))}},
       {"B"}},
      {"a letter twice gives two entries, one outside the alphabet is read",
       {{"MRUList", Raw(REG_SZ, Sz("aa!"))},
        {"a", Raw(REG_SZ, Sz("A"))},
        {"!", Raw(REG_SZ, Sz("bang"))}},
       {"A", "A", "bang"}},
      {"types are not checked, texts end at the stored size or the first NUL",
       {{"MRUList", Raw(REG_BINARY, "ba")},
        {"a", Raw(REG_BINARY, "no terminator")},
        {"b", Raw(REG_SZ, std::string("cut\0here", 9))}},
       {"cut", "no terminator"}},
      {"the order text ends at its first NUL",
       {{"MRUList", Raw(REG_SZ, std::string("b\0a", 4))},
        {"a", Raw(REG_SZ, Sz("A"))},
        {"b", Raw(REG_SZ, Sz("B"))}},
       {"B"}},
      {"an empty order text", {{"MRUList", Raw(REG_SZ, Sz(""))}, {"a", Raw(REG_SZ, Sz("A"))}}, {}},
      {"no order text at all", {{"a", Raw(REG_SZ, Sz("A"))}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchKey scratch;
    for (const Value& value : c.values) WriteRaw(scratch.root, kKey, value.name, value.raw);
    // The old entry shows that a load replaces the list rather than adding to it, also where the
    // expected list is empty.
    HistoryList list = List({"stale"});
    EXPECT_EQ(0, LoadHistory(scratch.root, kKey, list));
    EXPECT_EQ(c.expected, list.entries);
  }
}

// Two ways to fail, an absent key and a read-only one. Both must empty the list, so that a caller
// who ignores the result does not go on with old entries.
TEST(LoadHistory, KeyThatCannotBeOpenedGivesEmptyListAndOne) {
  ScratchKey scratch;
  HistoryList list = List({"stale"});
  EXPECT_EQ(1, LoadHistory(scratch.root, kKey, list));
  EXPECT_TRUE(list.entries.empty());

  WriteRaw(scratch.root, kKey, "MRUList", Raw(REG_SZ, Sz("a")));
  WriteRaw(scratch.root, kKey, "a", Raw(REG_SZ, Sz("A")));
  scratch.Lock(kKey);  // opened with all access, so a read-only key counts as unopenable
  list = List({"stale"});
  EXPECT_EQ(1, LoadHistory(scratch.root, kKey, list));
  EXPECT_TRUE(list.entries.empty());
}

// Letters are given out anew by position at each save and are not kept from the load. "cab" loads
// as C, A, B; saving that stores C under "a", A under "b" and B under "c".
TEST(LoadHistory, CabSavedBackAsAbc) {
  ScratchKey scratch;
  WriteRaw(scratch.root, kKey, "MRUList", Raw(REG_SZ, Sz("cab")));
  WriteRaw(scratch.root, kKey, "a", Raw(REG_SZ, Sz("A")));
  WriteRaw(scratch.root, kKey, "b", Raw(REG_SZ, Sz("B")));
  WriteRaw(scratch.root, kKey, "c", Raw(REG_SZ, Sz("C")));
  HistoryList list;
  ASSERT_EQ(0, LoadHistory(scratch.root, kKey, list));
  ASSERT_EQ(0, SaveHistory(scratch.root, kKey, list));
  const StoredHistory stored = ReadStoredHistory(scratch.root, kKey);
  EXPECT_EQ(Raw(REG_SZ, Sz("abc")), stored.order);
  EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), stored.texts);
}

TEST(LoadHistory, RoundTripKeepsTextsExactly) {
  ScratchKey scratch;
  const HistoryList saved = List({"C:\\Web\\Homepage", "", "with space", "{|}~ \x80\xff", "*.htm*"});
  ASSERT_EQ(0, SaveHistory(scratch.root, kKey, saved));
  HistoryList loaded;
  ASSERT_EQ(0, LoadHistory(scratch.root, kKey, loaded));
  // An empty text is stored as its NUL alone (one byte), so it comes back as an empty entry.
  EXPECT_EQ(saved.entries, loaded.entries);
}

// The comparison ignores case, but the text shown is the one passed in. The limit of ten works by
// dropping at most one entry from the end per call, so a longer hand-made list is not cut down to
// ten at once.
TEST(MoveToTop, PutsTextOnTopOfComboList) {
  SKIP_WITHOUT_DISPLAY();
  struct Case {
    const char* what;
    std::vector<std::string> before;
    const char* text;
    std::vector<std::string> after;
  } cases[] = {
      {"a new text on an empty list", {}, "x", {"x"}},
      {"a new text", {"a", "b"}, "x", {"x", "a", "b"}},
      {"a listed text moves up", {"a", "b", "c"}, "c", {"c", "a", "b"}},
      {"entry 0 again leaves the list", {"a", "b"}, "a", {"a", "b"}},
      {"another case replaces the entry as typed",
       {"x", "C:\\Web\\Homepage", "y"},
       "c:\\web\\homepage",
       {"c:\\web\\homepage", "x", "y"}},
      {"ten entries and a new text stay ten", NumberedEntries(10), "x",
       [] {
         std::vector<std::string> e = NumberedEntries(9);
         e.insert(e.begin(), "x");
         return e;
       }()},
      {"twelve hand-made entries and a new text stay twelve", NumberedEntries(12), "x",
       [] {
         std::vector<std::string> e = NumberedEntries(11);
         e.insert(e.begin(), "x");
         return e;
       }()},
      {"twelve hand-made entries and a listed text give eleven", NumberedEntries(12), "entry 5",
       [] {
         // Both removals happen here: the listed "entry 5" is taken out and "entry 11" falls off
         // the end, which leaves ten, and the text put on top makes eleven.
         std::vector<std::string> e = NumberedEntries(11);
         e.erase(e.begin() + 5);
         e.insert(e.begin(), "entry 5");
         return e;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsWindow main_window;
    HWND combo = main_window.Box(113);
    FillCombo(combo, c.before);
    // Text in the edit field that is in no list. It must give way to the moved text in every case,
    // also where the list itself stays the same.
    SetWindowTextA(combo, "typed before");
    MoveToTop(combo, c.text);
    EXPECT_EQ(c.after, ComboEntries(combo));
    EXPECT_EQ(c.text, WindowText(combo));
  }
}

TEST(FillComboFromHistory, AppendsInOrderAndShowsEntryZero) {
  SKIP_WITHOUT_DISPLAY();
  SettingsWindow main_window;
  HWND combo = main_window.Box(113);
  const std::vector<std::string> twelve = NumberedEntries(12);
  EXPECT_EQ(0, FillComboFromHistory(combo, List(twelve)));
  EXPECT_EQ(twelve, ComboEntries(combo));
  EXPECT_EQ("entry 0", WindowText(combo));

  // With nothing to select, the fill must leave the edit field alone, so text already there
  // survives.
  HWND empty = main_window.Box(114);
  SetWindowTextA(empty, "as it was");
  EXPECT_EQ(0, FillComboFromHistory(empty, List({})));
  EXPECT_TRUE(ComboEntries(empty).empty());
  EXPECT_EQ("as it was", WindowText(empty));
}

// A combo box that refuses to add or to give back chosen entries, as one out of memory would.
WNDPROC original_combo_proc = nullptr;
// The number of entries at which adding starts to fail; -1 switches the refusal off.
int refuse_add_from = -1;
// The entry whose text and length cannot be read; empty switches the refusal off.
std::string refuse_text_of;
LRESULT CALLBACK RefusingComboProc(HWND combo, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == CB_ADDSTRING && refuse_add_from >= 0 &&
      SendMessageA(combo, CB_GETCOUNT, 0, 0) >= refuse_add_from)
    return CB_ERRSPACE;
  if ((message == CB_GETLBTEXT || message == CB_GETLBTEXTLEN) && !refuse_text_of.empty()) {
    // Asks the original procedure directly. Sending the message to the box would come back into
    // this branch and recurse without end. A negative length means a bad index, and then the
    // buffer holds just the NUL.
    LRESULT length = CallWindowProcA(original_combo_proc, combo, CB_GETLBTEXTLEN, wparam, 0);
    std::string text(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
    CallWindowProcA(original_combo_proc, combo, CB_GETLBTEXT, wparam,
                    reinterpret_cast<LPARAM>(&text[0]));
    // Compared as a C string because the buffer carries one more NUL than the text, which would
    // make two equal texts differ as std::string.
    if (text.c_str() == refuse_text_of) return CB_ERR;
  }
  return CallWindowProcA(original_combo_proc, combo, message, wparam, lparam);
}

// Puts RefusingComboProc in front of a box for the life of the object. The original procedure is
// kept in one global, so only one box can be treated this way at a time. Declare it after the
// SettingsWindow, so that it is destroyed first and the box gets its procedure back while the
// window object still exists.
struct RefusingCombo {
  explicit RefusingCombo(HWND combo) : combo(combo) {
    original_combo_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingComboProc)));
  }
  ~RefusingCombo() {
    SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_combo_proc));
    refuse_add_from = -1;
    refuse_text_of.clear();
  }
  HWND combo;
};

TEST(FillComboFromHistory, StopsAtFirstRefusal) {
  SKIP_WITHOUT_DISPLAY();
  SettingsWindow main_window;
  HWND combo = main_window.Box(112);
  RefusingCombo refusing(combo);
  // "a" and "b" are added at counts 0 and 1; "c" meets a count of 2 and is refused, and "d" must
  // not be tried after it.
  refuse_add_from = 2;
  SetWindowTextA(combo, "as it was");
  EXPECT_EQ(1, FillComboFromHistory(combo, List({"a", "b", "c", "d"})));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), ComboEntries(combo));
  EXPECT_EQ("as it was", WindowText(combo));  // nothing selected after a refusal
}

TEST(ReadComboIntoHistory, TakesTheListNotTheEditField) {
  SKIP_WITHOUT_DISPLAY();
  SettingsWindow main_window;
  HWND combo = main_window.Box(115);
  FillCombo(combo, {"b", "a"});
  SetWindowTextA(combo, "typed only");
  HistoryList list = List({"old"});
  EXPECT_EQ(0, ReadComboIntoHistory(combo, list));
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), list.entries);

  // The typed text reaches the history only once MoveToTop has made it an entry of the box.
  MoveToTop(combo, "typed only");
  EXPECT_EQ(0, ReadComboIntoHistory(combo, list));
  EXPECT_EQ((std::vector<std::string>{"typed only", "b", "a"}), list.entries);
}

TEST(ReadComboIntoHistory, LeavesOutAnEntryItCannotRead) {
  SKIP_WITHOUT_DISPLAY();
  SettingsWindow main_window;
  HWND combo = main_window.Box(114);
  FillCombo(combo, {"first", "unreadable", "last"});
  // Installed after the box is filled. One unreadable entry is left out without a gap, the one
  // after it is still read, and the result stays 0.
  RefusingCombo refusing(combo);
  refuse_text_of = "unreadable";
  HistoryList list;
  EXPECT_EQ(0, ReadComboIntoHistory(combo, list));
  EXPECT_EQ((std::vector<std::string>{"first", "last"}), list.entries);
}

}  // namespace
