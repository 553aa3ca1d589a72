// help.cpp: the program's help engine: help pages opened in the user's viewer, topic pop-ups for
// the controls of the option dialogs, and the quit at exit.
#include "settings/win32/help.h"

#include <cstring>
#include <string>

#include "settings/help_topics.h"
#include "settings/win32/shell_launch.h"

namespace {

constexpr const char* kIndexPage = "index.html";
constexpr const char* kNoTopicText = "No Help topic is associated with this item.";
constexpr const char* kOkTopicText = "Closes this dialog box and saves any changes you have made.";
constexpr const char* kCancelTopicText = "Closes this dialog box without saving any changes you have made.";
constexpr UINT kWhatsThisCommand = 1;

std::string help_folder;  // empty: the folder beside the program

bool IsOurHelpFile(const char* help_file) {
  if (!help_file) return false;
  const char* name = help_file;
  for (const char* at = help_file; *at; ++at)
    if (*at == '\\' || *at == '/' || *at == ':') name = at + 1;
  return _stricmp(name, "zolvane.hlp") == 0;
}

std::string ProgramFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

const char* ShellErrorText(INT_PTR code) {
  switch (code) {
    case 0:
    case SE_ERR_OOM: return "the system is out of memory or resources";
    case SE_ERR_FNF:
    case SE_ERR_PNF: return "the file was not found";
    case SE_ERR_ACCESSDENIED: return "access was denied";
    case SE_ERR_SHARE: return "the file is in use";
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return "no program is associated with web pages";
    default: return "the program that shows web pages could not be started";
  }
}

void ReportPageProblem(HWND window, const std::string& page, const char* reason) {
  std::string text = "The help page \"" + page + "\" cannot be opened: " + reason +
                     ". Reinstall The Zolvane to restore its help pages, or open the page yourself.";
  HWND owner = window ? GetAncestor(window, GA_ROOT) : nullptr;
  MessageBoxA(owner, text.c_str(), "Help not available", MB_OK | MB_ICONERROR);
}

// The page goes to the viewer that the system associates with it; the engine does not wait.
BOOL OpenHelpPage(HWND window, const char* page) {
  std::string folder = HelpFolder();
  std::string path = folder + "\\" + page;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ReportPageProblem(window, path, "it is not there");
    return FALSE;
  }
  INT_PTR result = reinterpret_cast<INT_PTR>(
      shell_execute_call(window, "open", path.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
  if (result <= 32) {
    ReportPageProblem(window, path, ShellErrorText(result));
    return FALSE;
  }
  return TRUE;
}

const char* TopicTextOf(HWND control, const uint32_t* pairs) {
  int id = GetDlgCtrlID(control);
  uint32_t context_id = ContextIdOf(pairs, static_cast<uint32_t>(id));
  if (context_id == 0) {
    // The table leaves out the buttons every dialog has; they get the usual words.
    if (id == IDOK) return kOkTopicText;
    if (id == IDCANCEL) return kCancelTopicText;
    return kNoTopicText;
  }
  const HelpTopic* topic = context_id == kNoHelpTopic ? nullptr : FindHelpTopic(context_id);
  return topic ? topic->text : kNoTopicText;
}

BOOL PopupTopic(HWND control, const uint32_t* pairs) {
  if (!control || !IsWindow(control)) return FALSE;
  return ShowHelpPopup(control, TopicTextOf(control, pairs)) != nullptr;
}

// A right click on a disabled control reaches the dialog itself: the control under the cursor is
// then meant. The smallest one wins, so a group box does not hide the controls inside it.
HWND ControlUnderCursor(HWND dialog, POINT cursor) {
  HWND best = nullptr;
  LONGLONG best_area = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT rect;
    GetWindowRect(child, &rect);
    if (!PtInRect(&rect, cursor)) continue;
    LONGLONG area = static_cast<LONGLONG>(rect.right - rect.left) * (rect.bottom - rect.top);
    if (!best || area < best_area) {
      best = child;
      best_area = area;
    }
  }
  return best;
}

BOOL WhatsThisMenu(HWND window, const uint32_t* pairs) {
  if (!window || !IsWindow(window)) return FALSE;
  POINT cursor;
  GetCursorPos(&cursor);
  HWND control = window;
  if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) control = ControlUnderCursor(window, cursor);
  if (!control) return FALSE;

  // From the keyboard the cursor may be anywhere: the menu then opens at the control.
  RECT rect;
  GetWindowRect(control, &rect);
  POINT at = cursor;
  if (!PtInRect(&rect, cursor)) at = POINT{rect.left, rect.bottom};

  HMENU menu = CreatePopupMenu();
  if (!menu) return FALSE;
  AppendMenuA(menu, MF_STRING, kWhatsThisCommand, "What's This?");
  UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_RIGHTBUTTON,
                                                 at.x, at.y, 0, GetAncestor(control, GA_ROOT), nullptr));
  DestroyMenu(menu);
  if (chosen != kWhatsThisCommand) return TRUE;
  return PopupTopic(control, pairs);
}

}  // namespace

void SetHelpFolder(const std::string& folder) { help_folder = folder; }

std::string HelpFolder() {
  if (!help_folder.empty()) return help_folder;
  return ProgramFolder() + "\\help";
}

BOOL ShowHelp(HWND window, LPCSTR help_file, UINT command, ULONG_PTR data) {
  if (!IsOurHelpFile(help_file)) return FALSE;
  const uint32_t* pairs = reinterpret_cast<const uint32_t*>(data);
  switch (command) {
    case HELP_FINDER:
      return OpenHelpPage(window, kIndexPage);
    case HELP_CONTEXT: {
      const HelpTopic* topic = FindHelpTopic(static_cast<uint32_t>(data));
      return OpenHelpPage(window, topic ? topic->page : kIndexPage);
    }
    case HELP_WM_HELP:
      return PopupTopic(reinterpret_cast<HWND>(window), pairs);
    case HELP_CONTEXTMENU:
      return WhatsThisMenu(window, pairs);
    case HELP_QUIT:
      // The pages belong to the user's viewer, which may show other documents: only the
      // engine's own pop-up is closed.
      CloseHelpPopup();
      return TRUE;
    default:
      return FALSE;
  }
}
