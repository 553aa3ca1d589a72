// history_list.h: the input histories in the registry and in the combo boxes that show them.
#ifndef ZOLVANE_SETTINGS_WIN32_HISTORY_LIST_H
#define ZOLVANE_SETTINGS_WIN32_HISTORY_LIST_H

#include <windows.h>

#include "settings/settings_store.h"

// A stored history holds at most one entry per letter of this alphabet.
constexpr int kMaxStoredHistory = 30;
// MoveToTop keeps a combo box's list at this length.
constexpr int kMaxComboHistory = 10;
extern const char kHistoryLetters[];  // "abcdefghijklmnopqrstuvwxyz{|}~"
extern const char kHistoryKeyClass[];  // "MRUListClass"
extern const char kHistoryOrderValue[];  // "MRUList"

// 0 loaded (also when empty), 1 key cannot be opened, 2 no memory for the order text,
// 3 order text cannot be read, 4 no memory for the list. On non-zero the list is empty.
int LoadHistory(HKEY root, const char* key_path, HistoryList& list);
// 0 saved, 1 key cannot be created or opened, 2 an entry cannot be written,
// 3 the order text cannot be written.
int SaveHistory(HKEY root, const char* key_path, const HistoryList& list);

void MoveToTop(HWND combo, const char* text);
// 0, or 1 when the combo box refuses an entry.
int FillComboFromHistory(HWND combo, const HistoryList& list);
// 0, or 4 when there is no memory for the list (the list is then left as it was). An entry whose
// text cannot be had is left out. A running job reads redir_dir_history: read into a list of
// your own and swap it in with ReplaceRedirectionHistory.
int ReadComboIntoHistory(HWND combo, HistoryList& list);

#endif
