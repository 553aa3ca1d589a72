// dropped_folder.h: the folder a drag and drop brings onto a directory field.
#ifndef ZOLVANE_SETTINGS_WIN32_DROPPED_FOLDER_H
#define ZOLVANE_SETTINGS_WIN32_DROPPED_FOLDER_H

#include <windows.h>

#include <shellapi.h>

#include <string>

// The first dropped item as a folder: a folder itself, a file its folder; empty when nothing usable
// was dropped. at receives the drop point in the client area of the window that took the drop.
std::string DroppedFolder(HDROP drop, POINT* at);
// The folder a path names for a directory field: the path itself when it is a folder, else the
// folder that holds it ("C:\site\index.html" gives "C:\site", "C:\a.txt" gives "C:\").
std::string FolderOfPath(const std::string& path);
// The child of parent under a client point (the smallest, when they nest), or nullptr.
HWND ChildUnderPoint(HWND parent, POINT at);

#endif
