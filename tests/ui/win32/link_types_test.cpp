// link_types_test.cpp: the Link Types dialog opened from the Options menu: the stored values at
// opening, OK and Cancel, the refused addresses and names, its context help, its place in the
// menu, the busy look, the layout of its texts, and the values reaching the registry at exit.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "job/job_state.h"
#include "settings/help_topics.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/help.h"
#include "tests/ui/win32/dialog_fixture.h"
#include "ui/main_window.h"

namespace {

const char kCaption[] = "Link Types";

// The four values the dialog edits, gathered so that a case can state them before and after. The
// cases fill this struct by position, so a reordered field changes the meaning of every row: {1,
// {"a.example"}, 1, "default.htm"} is extension on, one address, index option on, its name.
struct StoredForms {
  int32_t extended;
  std::vector<std::string> aliases;
  int32_t append;
  std::string name;
};

// Writes straight to the settings in memory, past the dialog and the registry. It has to run
// before the dialog is opened, because the tests read the controls as they were filled at opening.
void Store(const StoredForms& forms) {
  settings_store.extended_links = forms.extended;
  settings_store.site_aliases = forms.aliases;
  settings_store.append_index_file = forms.append;
  settings_store.index_file_name = forms.name;
}

// Compares with EXPECT, so one wrong field still lets the other three be reported.
void ExpectStored(const StoredForms& forms) {
  EXPECT_EQ(settings_store.extended_links, forms.extended);
  EXPECT_EQ(settings_store.site_aliases, forms.aliases);
  EXPECT_EQ(settings_store.append_index_file, forms.append);
  EXPECT_EQ(settings_store.index_file_name, forms.name);
}

// The comparison turns Windows' BOOL into a bool, which the tests can match against their own
// conditions.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Replaces the whole text at once. In the multi-line address field a line break has to be given as
// \r\n.
void SetItemText(HWND dialog, int id, const std::string& text) { SetWindowTextA(GetDlgItem(dialog, id), text.c_str()); }

// The selection of an edit control as [start, end).
std::pair<DWORD, DWORD> Selection(HWND dialog, int id) {
  DWORD start = 0, end = 0;
  // The two positions are taken through the pointers, since the message's return value has room
  // for only 16 bits of each.
  SendMessageA(GetDlgItem(dialog, id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// Returns the raw bytes of a value, its closing zeros included, so that numbers and lists can be
// compared byte by byte. Any failure of the read gives "(missing)", which includes a value larger
// than the 1024-byte buffer.
std::string RegistryText(HKEY root, const char* name, DWORD* type) {
  char data[1024];
  DWORD size = sizeof data;
  *type = REG_NONE;
  // Every type is let through and handed back in *type, so that the caller can check the type as
  // well as the bytes. RRF_NOEXPAND keeps environment variables in a text from being replaced.
  if (RegGetValueA(root, "Software\\Ombrix\\The Zolvane\\LinkTypes", name, RRF_RT_ANY | RRF_NOEXPAND, type, data,
                   &size) != ERROR_SUCCESS)
    return "(missing)";
  // The length has to be passed: built from the pointer alone, the string would end at the first
  // zero, and the number 1, stored as 01 00 00 00, would come back as one byte.
  return std::string(data, size);
}

}  // namespace

// Starts the main window before each test, so a test body can set the stored values and open the
// dialog straight away.
class LinkTypesTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without its
    // window.
    ASSERT_EQ(Start(), 0);
  }
};

TEST_F(LinkTypesTest, OpeningShowsTheStoredValuesAndEnablesWhatTheyNeed) {
  const struct {
    StoredForms stored;
    const char* aliases_text;
    const char* name_text;
  } kCases[] = {
      {{0, {}, 0, "index.html"}, "", "index.html"},
      {{1, {"a.example", "b.example/x"}, 0, "index.html"}, "a.example\r\nb.example/x", "index.html"},
      {{1, {"a.example"}, 1, "default.htm"}, "a.example", "default.htm"},
      // Off, what is stored is still shown, in disabled controls.
      {{0, {"a.example"}, 1, "default.htm"}, "a.example", "default.htm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.aliases_text);
    Store(c.stored);
    // WithDialog also reports whether the dialog came up, so a dialog that never opens fails here
    // instead of silently skipping the checks inside.
    EXPECT_TRUE(WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kExtendedLinksBoxId));
      EXPECT_EQ(Checked(dialog, kExtendedLinksBoxId), c.stored.extended != 0);
      EXPECT_EQ(Checked(dialog, kIndexFileBoxId), c.stored.append != 0);
      EXPECT_EQ(ItemText(dialog, kAliasesEditId), c.aliases_text);
      EXPECT_EQ(ItemText(dialog, kIndexFileEditId), c.name_text);
      bool extended = c.stored.extended != 0;
      for (int id : {kAliasesGroupId, kAliasesLabelId, kAliasesEditId, kIndexFileBoxId})
        EXPECT_EQ(Enabled(dialog, id), extended) << id;
      // The name field needs both boxes, while the four controls above need only the extension's.
      // In the last case (extension 0, index option 1) the index box is therefore checked but
      // disabled, and so is the name field.
      EXPECT_EQ(Enabled(dialog, kIndexFileEditId), extended && c.stored.append != 0);
      EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
      // The check boxes enable what depends on them at once.
      Click(dialog, kExtendedLinksBoxId);
      EXPECT_EQ(Enabled(dialog, kAliasesEditId), !extended);
      // The click has reversed the extension's box, hence !extended. The last case now has both
      // fields enabled and the third has both disabled; in the first the address field comes on,
      // but the name field stays off because the index option is 0.
      EXPECT_EQ(Enabled(dialog, kIndexFileEditId), !extended && c.stored.append != 0);
      Click(dialog, IDCANCEL);
    }));
    // The extension's box was switched before Cancel, so this also shows that a click alone does
    // not reach the settings.
    ExpectStored(c.stored);
  }
  EXPECT_TRUE(boxes_->seen().empty());
}

TEST_F(LinkTypesTest, OkTakesTheValuesAndCancelOrTheExtensionOffKeepsThem) {
  // Both options are off here, and the clicks below rely on it: a click toggles a box, so one
  // click on each turns it on.
  const StoredForms kBefore = {0, {"old.example"}, 0, "index.html"};
  const struct {
    const char* what;
    bool extended;  // the extension's box when the button is pressed
    bool append;
    const char* aliases_text;
    const char* name_text;
    int button;
    StoredForms after;
  } kCases[] = {
      {"OK, every line trimmed and empty ones dropped", true, true, "  a.example \r\n\r\n\tb.example/x\r\n\r\n",
       "default.htm", IDOK, {1, {"a.example", "b.example/x"}, 1, "default.htm"}},
      {"OK without the index option: its name is not looked at", true, false, "a.example", "not/a name", IDOK,
       {1, {"a.example"}, 0, "index.html"}},
      {"OK with every line emptied", true, false, "\r\n  \r\n", "index.html", IDOK, {1, {}, 0, "index.html"}},
      {"OK with the extension off: the rest keeps its values", false, true, "http://bad.example/", "", IDOK,
       {0, {"old.example"}, 0, "index.html"}},
      {"Cancel", true, true, "a.example", "default.htm", IDCANCEL, kBefore},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Store(kBefore);
    WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
      // Checked first, as a user would, so that the fields are enabled for typing.
      Click(dialog, kExtendedLinksBoxId);
      // Has to follow the click on the extension's box, because the index box is disabled until
      // then.
      if (c.append) Click(dialog, kIndexFileBoxId);
      SetItemText(dialog, kAliasesEditId, c.aliases_text);
      SetItemText(dialog, kIndexFileEditId, c.name_text);
      if (!c.extended) Click(dialog, kExtendedLinksBoxId);
      Click(dialog, c.button);
    });
    ExpectStored(c.after);
    // In memory only until exit.
    DWORD type = REG_NONE;
    EXPECT_EQ(RegistryText(scratch_, "Extended link forms", &type), "(missing)");
  }
  EXPECT_TRUE(boxes_->seen().empty());
}

TEST_F(LinkTypesTest, ABadAddressIsRefusedNamingItsLineWhichIsSelected) {
  const struct {
    const char* text;
    const char* caption;
    const char* named;  // what the box says first
    DWORD start, end;   // the selection afterwards
  } kCases[] = {
      {"a.example\r\nhttps://b.example", "Other address with http:// or https://",
       "Line 2 of the other addresses, \"https://b.example\",", 11, 28},
      {"a.example\r\n\r\n  b.example/ \r\nc.example", "Other address ends with a slash",
       "Line 3 of the other addresses, \"b.example/\",", 13, 26},
      {"a.example\\", "Other address ends with a slash", "Line 1 of the other addresses, \"a.example\\\",", 0, 10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Store({0, {"old.example"}, 0, "index.html"});
    // The boxes seen add up over the cases, and each case expects exactly one.
    boxes_->Clear();
    HWND seen_dialog = nullptr;
    WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
      // Kept for the check of the box's owner below. The dialog is closed by then, so the handle
      // serves only for comparison.
      seen_dialog = dialog;
      Click(dialog, kExtendedLinksBoxId);
      SetItemText(dialog, kAliasesEditId, c.text);
      Click(dialog, IDOK);
      EXPECT_TRUE(IsWindow(dialog));
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kAliasesEditId));
      EXPECT_EQ(Selection(dialog, kAliasesEditId), std::make_pair(c.start, c.end));
      EXPECT_EQ(ItemText(dialog, kAliasesEditId), c.text);
      // The refused OK left the dialog open, so it still has to be closed.
      Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(boxes_->seen().size(), 1u);
    const SeenBox& box = boxes_->seen()[0];
    EXPECT_EQ(box.caption, c.caption);
    // Position 0 means that the text begins with the named line, not merely that it contains it.
    EXPECT_EQ(box.text.find(c.named), 0u) << box.text;
    EXPECT_EQ(box.icon, BoxIcon::kError);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(box.owner, seen_dialog);
    ExpectStored({0, {"old.example"}, 0, "index.html"});
  }

  // Too long for the Base URL's area.
  boxes_->Clear();
  WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
    Click(dialog, kExtendedLinksBoxId);
    // The index option stays off, so the length of this one address is all there is to refuse.
    SetItemText(dialog, kAliasesEditId, std::string(127, 'x'));
    Click(dialog, IDOK);
    Click(dialog, IDCANCEL);
  });
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_EQ(boxes_->seen()[0].caption, "Other address too long");
}

TEST_F(LinkTypesTest, ABadIndexFileNameIsRefusedAndNothingChanges) {
  const struct {
    const char* name;
    const char* caption;
  } kCases[] = {
      {"", "Empty index file name"},
      {"docs\\index.html", "Invalid index file name"},
      {"index.html\" onload=\"x", "Invalid index file name"},
      {"index.html ", "Invalid index file name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Store({0, {}, 0, "index.html"});
    boxes_->Clear();
    WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
      Click(dialog, kExtendedLinksBoxId);
      // Without this box checked, OK does not look at the name and would accept every case.
      Click(dialog, kIndexFileBoxId);
      // A valid address, so that the name is the only reason for a refusal. It also shows that OK
      // is all or nothing: the expected list of addresses stays empty although this one was good.
      SetItemText(dialog, kAliasesEditId, "a.example");
      SetItemText(dialog, kIndexFileEditId, c.name);
      Click(dialog, IDOK);
      EXPECT_TRUE(IsWindow(dialog));
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kIndexFileEditId));
      Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(boxes_->seen().size(), 1u);
    EXPECT_EQ(boxes_->seen()[0].caption, c.caption);
    EXPECT_EQ(boxes_->seen()[0].icon, BoxIcon::kError);
    ExpectStored({0, {}, 0, "index.html"});
  }
  // The field takes no more than a file name can have.
  WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
    // This limit holds for typing and pasting; SetWindowTextA is not bound by it.
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kIndexFileEditId), EM_GETLIMITTEXT, 0, 0), 255);
    Click(dialog, IDCANCEL);
  });
}

TEST_F(LinkTypesTest, F1ShowsEachControlsTopic) {
  Store({1, {}, 1, "index.html"});
  WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
    const struct {
      int id;
      const char* text;  // nullptr: the topic of that context id in the table
    } kCases[] = {
        {kExtendedLinksBoxId, nullptr},
        {kAliasesLabelId, nullptr},
        {kAliasesEditId, nullptr},
        {kIndexFileBoxId, nullptr},
        {kIndexFileEditId, nullptr},
        {kIndexFileNoteId, nullptr},
        {kLinkTypesTextId, "No Help topic is associated with this item."},
        {kAliasesGroupId, "No Help topic is associated with this item."},
        {IDOK, "Closes this dialog box and saves any changes you have made."},
    };
    for (const auto& c : kCases) {
      HWND control = GetDlgItem(dialog, c.id);
      // Built by hand as Windows builds it for F1 and sent straight to the dialog. The focus need
      // not move, and labels and the group box, which cannot take the focus, can be asked about
      // too.
      HELPINFO info = {};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = c.id;
      info.hItemHandle = control;
      SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      HWND popup = HelpPopupWindow();
      ASSERT_TRUE(popup) << c.id;
      // With no text in the row, the expected one comes from the help table: control id to context
      // id, context id to topic. Changing a topic's wording therefore does not break this test.
      std::string expected = c.text ? c.text : FindHelpTopic(ContextIdOf(LINK_TYPES_HELP_IDS, c.id))->text;
      EXPECT_EQ(Text(popup), expected) << c.id;
      // Both windows have to lead to the same top window along their chain of owners.
      EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), GetAncestor(dialog, GA_ROOTOWNER)) << c.id;
    }
    // Each control of its own has a topic of its own on the dialog's page.
    EXPECT_STREQ(FindHelpTopic(HelpContextId(kAliasesEditId, kLinkTypesDialogId))->page, "link-types.html");
    SendMessageA(HelpPopupWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    Click(dialog, IDCANCEL);
  });
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkTypesTest, InTheOptionsMenuWithAMnemonicOfItsOwnAndGrayedDuringARun) {
  // Menu positions count from zero, so this is the second menu of the bar.
  HMENU options = GetSubMenu(GetMenu(main_window), 1);
  std::vector<char> mnemonics;
  bool found = false;
  for (int i = 0; i < GetMenuItemCount(options); ++i) {
    char text[128] = "";
    GetMenuStringA(options, i, text, sizeof text, MF_BYPOSITION);
    if (GetMenuItemID(options, i) == static_cast<UINT>(kCmdLinkTypes)) {
      found = true;
      EXPECT_STREQ(text, "&Link Types...");
    }
    const char* amp = strchr(text, '&');
    // Separators and items without a mnemonic have no '&', and a '&' at the very end has no letter
    // after it; both are passed over.
    if (amp && amp[1]) {
      // Compared without regard to case, as menus match their letters. Each item is held against
      // those before it, which covers every pair once.
      for (char seen : mnemonics) EXPECT_NE(tolower(seen), tolower(amp[1])) << text;
      mnemonics.push_back(amp[1]);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_STREQ(MenuHelpText(kCmdLinkTypes), "Choose which forms of links are converted, and the site's other addresses...");

  SetIdleState(0);
  EXPECT_TRUE(MenuState(kCmdLinkTypes) & MFS_GRAYED);
  SetIdleState(1);
  EXPECT_FALSE(MenuState(kCmdLinkTypes) & MFS_GRAYED);
  // The command that reaches the window all the same opens nothing while a run goes on.
  job_running = 1;
  // Should the dialog open after all, the callback cancels it, so the test fails on the returned
  // value and does not wait on an open dialog.
  EXPECT_FALSE(WithDialog(kCmdLinkTypes, kCaption, [](HWND dialog) { Click(dialog, IDCANCEL); }));
  // A global the window code reads as well, so it is put back before the test ends.
  job_running = 0;
}

TEST_F(LinkTypesTest, EveryTextFitsItsControlNoControlOverlapsAnotherAndEachMnemonicIsItsOwn) {
  WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
    ExpectTidyLayout(dialog);
    Click(dialog, IDCANCEL);
  });
}

TEST_F(LinkTypesTest, WhatOkTookReachesTheRegistryAtExit) {
  WithDialog(kCmdLinkTypes, kCaption, [&](HWND dialog) {
    // Without a stored choice the index file is on, with index.html.
    EXPECT_TRUE(Checked(dialog, kIndexFileBoxId));
    EXPECT_EQ(ItemText(dialog, kIndexFileEditId), "index.html");
    // Only the extension needs a click: the index option is already on by default, and a click on
    // it would turn it off.
    Click(dialog, kExtendedLinksBoxId);
    SetItemText(dialog, kAliasesEditId, "a.example\r\nold.example/site");
    SetItemText(dialog, kIndexFileEditId, "default.htm");
    Click(dialog, IDOK);
  });
  Command(kCmdExit);
  // The registry is read only after the loop has ended, because the values are written at exit.
  EXPECT_EQ(RunMessageLoop(), 0);
  DWORD type = REG_NONE;
  // The number 1 as a REG_DWORD, lowest byte first. The explicit length keeps the three zeros in
  // the expected string.
  EXPECT_EQ(RegistryText(scratch_, "Extended link forms", &type), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  // Each address ends with a zero and one more closes the list: 9 + 1 + 16 + 1 + 1 = 28 bytes.
  EXPECT_EQ(RegistryText(scratch_, "Site aliases", &type), std::string("a.example\0old.example/site\0\0", 28));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(RegistryText(scratch_, "Append index file", &type), std::string("\x01\0\0\0", 4));
  // Eleven characters and the closing zero, which is stored with the text.
  EXPECT_EQ(RegistryText(scratch_, "Index file name", &type), std::string("default.htm\0", 12));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}
