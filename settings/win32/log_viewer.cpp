// log_viewer.cpp: View log (and View report) hands the activity log (the link report) to a separate
// text viewer and never waits for it.
#include <cstdlib>
#include <string>
#include <vector>

#include "job/activity_log.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/shell_launch.h"

namespace {

// Notepad of the Windows directory that "windir" names, when it is there.
bool FindNotepad(std::string* windows_dir) {
  const char* windir = getenv("windir");
  if (!windir || !*windir) return false;
  std::string notepad = std::string(windir) + "\\notepad.exe";
  DWORD attributes = GetFileAttributesA(notepad.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  *windows_dir = windir;
  return true;
}

}  // namespace

void ViewLog(HWND owner) { ViewTextFile(owner, log_path); }

std::string WindowReportPath() { return FileBesideLog("zolvane-links.csv"); }

void ViewTextFile(HWND owner, const std::string& path) {
  std::string windows_dir;
  if (!FindNotepad(&windows_dir)) {
    // No Notepad: the viewer the system associates with the file.
    shell_execute_call(owner, "open", path.c_str(), nullptr, nullptr, SW_SHOW);
    return;
  }
  // Notepad takes the rest of its command line as the file name, blanks included.
  std::string line = "\"" + windows_dir + "\\notepad.exe\" " + path;
  std::vector<char> command_line(line.begin(), line.end());
  command_line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  if (create_process_call(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                          nullptr, &startup, &process)) {
    // Not waited for; the handles are only let go.
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
  }
}
