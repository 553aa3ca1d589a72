// link_types.cpp: the Link Types dialog: the extended link forms on or off, the site's other
// addresses, and the index file name that converted links to a folder end in.
#include <string>
#include <utility>
#include <vector>

#include "settings/help_topics.h"
#include "settings/link_type_checks.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"

namespace {

bool IsChecked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool checked) {
  SendMessageA(GetDlgItem(dialog, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string ControlText(HWND control) {
  int length = GetWindowTextLengthA(control);
  if (length <= 0) return std::string();
  std::vector<char> text(static_cast<size_t>(length) + 1);
  int read = GetWindowTextA(control, text.data(), length + 1);
  return std::string(text.data(), read > 0 ? static_cast<size_t>(read) : 0);
}

// The addresses and the index option serve the extended pass alone; the name's field also
// follows its own check box.
void EnableDependentControls(HWND dialog) {
  BOOL extended = IsChecked(dialog, kExtendedLinksBoxId) ? TRUE : FALSE;
  BOOL index = extended && IsChecked(dialog, kIndexFileBoxId) ? TRUE : FALSE;
  for (int id : {kAliasesGroupId, kAliasesLabelId, kAliasesEditId, kIndexFileBoxId})
    EnableWindow(GetDlgItem(dialog, id), extended);
  EnableWindow(GetDlgItem(dialog, kIndexFileEditId), index);
  EnableWindow(GetDlgItem(dialog, kIndexFileNoteId), index);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

INT_PTR OnInitDialog(HWND dialog) {
  SetChecked(dialog, kExtendedLinksBoxId, settings_store.extended_links != 0);
  SetWindowTextA(GetDlgItem(dialog, kAliasesEditId), JoinedLines(settings_store.site_aliases).c_str());
  SetChecked(dialog, kIndexFileBoxId, settings_store.append_index_file != 0);
  HWND name = GetDlgItem(dialog, kIndexFileEditId);
  SendMessageA(name, EM_LIMITTEXT, kMaxIndexFileNameLength, 0);
  const std::string& stored = settings_store.index_file_name;
  SetWindowTextA(name, stored.empty() ? kDefaultIndexFileName : stored.c_str());
  EnableDependentControls(dialog);
  // The focus stays on the extension's box: the procedure answers FALSE.
  SetFocus(GetDlgItem(dialog, kExtendedLinksBoxId));
  return FALSE;
}

void Refuse(HWND dialog, const std::string& text, const char* caption) {
  MessageBoxA(dialog, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

// Every non-empty line must be an address the Base URL's rules accept; the first that is not is
// named in a box and selected, so that the user sees which one to mend.
bool AcceptAliases(HWND dialog, std::vector<std::string>* aliases) {
  HWND edit = GetDlgItem(dialog, kAliasesEditId);
  std::vector<std::string> accepted;
  for (const AliasLine& line : AliasLines(ControlText(edit))) {
    InputCheckId why = CheckSiteAlias(line.text);
    if (why != kInputsAccepted) {
      Refuse(dialog, AliasRefusalText(line, why), AliasRefusalCaption(why));
      SetFocus(edit);
      SendMessageA(edit, EM_SETSEL, line.offset, line.offset + line.length);
      SendMessageA(edit, EM_SCROLLCARET, 0, 0);
      return false;
    }
    accepted.push_back(line.text);
  }
  *aliases = std::move(accepted);
  return true;
}

bool AcceptIndexName(HWND dialog, std::string* name) {
  HWND edit = GetDlgItem(dialog, kIndexFileEditId);
  std::string text = ControlText(edit);
  switch (CheckIndexFileName(text)) {
    case kIndexNameAccepted:
      *name = text;
      return true;
    case kIndexNameEmpty:
      Refuse(dialog, "You must have at least one character typed for the index file name.", "Empty index file name");
      break;
    case kIndexNameTooLong:
      Refuse(dialog,
             "The index file name is too long. It may have at most " + std::to_string(kMaxIndexFileNameLength) +
                 " characters.",
             "Index file name too long");
      break;
    case kIndexNameNotBare:
      Refuse(dialog,
             "The index file name \"" + text +
                 "\" is not a bare file name. Please type a name such as index.html, without a folder, a drive "
                 "or any of the characters \\ / : * ? \" < > |.",
             "Invalid index file name");
      break;
  }
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  return false;
}

// With the extension off, the addresses and the index option are not looked at and keep what
// they held; a refusal changes nothing at all.
void OnOk(HWND dialog) {
  if (IsChecked(dialog, kExtendedLinksBoxId)) {
    std::vector<std::string> aliases;
    if (!AcceptAliases(dialog, &aliases)) return;
    bool append = IsChecked(dialog, kIndexFileBoxId);
    std::string name = settings_store.index_file_name;
    if (append && !AcceptIndexName(dialog, &name)) return;
    settings_store.site_aliases = std::move(aliases);
    settings_store.append_index_file = append ? 1 : 0;
    settings_store.index_file_name = name;
  }
  settings_store.extended_links = IsChecked(dialog, kExtendedLinksBoxId) ? 1 : 0;
  EndDialog(dialog, 0);
}

INT_PTR OnCommand(HWND dialog, int id) {
  switch (id) {
    case kExtendedLinksBoxId:
    case kIndexFileBoxId: EnableDependentControls(dialog); return FALSE;
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK LinkTypesDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wparam));
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogHelpFrom(LINK_TYPES_HELP_IDS, message, wparam, lparam);
      return FALSE;
    default: return FALSE;
  }
}
