// history_list.cpp: the input histories in their registry keys and in their combo boxes.
#include "settings/win32/history_list.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

const char kHistoryLetters[] = "abcdefghijklmnopqrstuvwxyz{|}~";
const char kHistoryKeyClass[] = "MRUListClass";
const char kHistoryOrderValue[] = "MRUList";

namespace {

// A stored text ends at its first NUL and never runs past the size the registry reported.
std::string TextOfValue(const std::vector<char>& data, DWORD stored_size) {
  const char* begin = data.data();
  const char* end = begin + std::min<size_t>(stored_size, data.size());
  return std::string(begin, std::find(begin, end, '\0'));
}

// Size of a value, or 0 when it is missing.
DWORD ValueSize(HKEY key, const char* name) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return 0;
  return size;
}

}  // namespace

int LoadHistory(HKEY root, const char* key_path, HistoryList& list) {
  // Empty the list.
  list.entries.clear();

  // Open the existing key.
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, key_path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 1;

  // A key without an order text (or an empty one) is an empty history.
  DWORD order_size = ValueSize(key, kHistoryOrderValue);
  if (order_size == 0) {
    RegCloseKey(key);
    return 0;
  }

  // Read the order text; its registry type is not checked.
  std::vector<char> order;
  try {
    order.assign(static_cast<size_t>(order_size) + 1, '\0');
  } catch (const std::bad_alloc&) {
    RegCloseKey(key);
    return 2;
  }
  DWORD read_size = order_size;
  if (RegQueryValueExA(key, kHistoryOrderValue, nullptr, nullptr,
                       reinterpret_cast<BYTE*>(order.data()), &read_size) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 3;
  }
  const std::string letters = TextOfValue(order, read_size);

  // Room for one entry per letter.
  std::vector<std::string> loaded;
  try {
    loaded.reserve(letters.size());
  } catch (const std::bad_alloc&) {
    RegCloseKey(key);
    return 4;
  }

  // Each letter names one value; letters that cannot be read are skipped, and letters are
  // taken as they come (twice is twice, outside the alphabet is read like any other).
  for (char letter : letters) {
    const char name[2] = {letter, '\0'};
    DWORD size = ValueSize(key, name);
    if (size == 0) continue;
    try {
      std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
      DWORD got = size;
      if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                           &got) != ERROR_SUCCESS)
        continue;
      loaded.push_back(TextOfValue(data, got));
    } catch (const std::bad_alloc&) {
      continue;
    }
  }

  // Close the key.
  RegCloseKey(key);
  list.entries.swap(loaded);
  return 0;
}

int SaveHistory(HKEY root, const char* key_path, const HistoryList& list) {
  // Create or open the key.
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, key_path, 0, const_cast<char*>(kHistoryKeyClass),
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 1;

  // At most one entry per letter is stored.
  const size_t n = std::min<size_t>(list.entries.size(), kMaxStoredHistory);

  // Entry i goes to the value named by letter i, with its terminating NUL.
  for (size_t i = 0; i < n; ++i) {
    const char name[2] = {kHistoryLetters[i], '\0'};
    const std::string& text = list.entries[i];
    if (RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS) {
      RegCloseKey(key);
      return 2;
    }
  }

  // The order text: the first n letters and a NUL. Leftover letter values of a longer,
  // earlier list stay; the order text no longer names them.
  const std::string order(kHistoryLetters, n);
  if (RegSetValueExA(key, kHistoryOrderValue, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(order.c_str()),
                     static_cast<DWORD>(n + 1)) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 3;
  }

  // Close the key.
  RegCloseKey(key);
  return 0;
}

void MoveToTop(HWND combo, const char* text) {
  // An entry equal to the text, case ignored, goes from its old place.
  LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(text));
  if (found != CB_ERR) SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(found), 0);

  // The text as given stands at the top.
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));

  // The edit field shows it.
  SetWindowTextA(combo, text);

  // One entry over the limit drops the last one (a longer hand-edited list stays long).
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  if (count > kMaxComboHistory) SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(count - 1), 0);
}

int FillComboFromHistory(HWND combo, const HistoryList& list) {
  for (const std::string& entry : list.entries) {
    LRESULT added = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    if (added == CB_ERR || added == CB_ERRSPACE) return 1;
  }
  // Entry 0 in the edit field. Not asked of an empty list: some combo boxes clear the edit
  // field on a failed selection, and the field must then stay as it was.
  if (!list.entries.empty()) SendMessageA(combo, CB_SETCURSEL, 0, 0);
  return 0;
}

int ReadComboIntoHistory(HWND combo, HistoryList& list) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  if (count < 0) count = 0;
  std::vector<std::string> read_back;
  try {
    read_back.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return 4;
  }
  for (LRESULT i = 0; i < count; ++i) {
    // An entry whose text cannot be had is left out rather than kept empty.
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    try {
      std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
      LRESULT got = SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(text.data()));
      if (got < 0) continue;
      read_back.emplace_back(text.data(), std::min(static_cast<size_t>(got), text.size() - 1));
    } catch (const std::bad_alloc&) {
      continue;
    }
  }
  list.entries.swap(read_back);
  return 0;
}
