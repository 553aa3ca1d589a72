// menu_help.cpp: the help line the status bar shows for the menu item under the pointer.
#include "ui/main_window.h"

namespace {

// Pairs menu command ids with help sentences in a constant table; the main window's menu-select
// handler looks up the highlighted item's id and sends the text to the status bar.
struct MenuHelpEntry {
  int32_t command_id;
  // Stored inside the entry, so a sentence and its terminator must fit in 100 bytes; a longer
  // literal does not compile.
  char text[100];
};

// Searched in this order.
const MenuHelpEntry kMenuHelp[] = {
    {kCmdExit, "Quit the program"},
    {kCmdStartProcessing, "Start processing files"},
    {kCmdStopProcessing, "Stop processing files"},
    {kCmdPreview, "Do the whole run without writing anything, and show what it would convert"},
    {kCmdRestoreBackups, "Give the pages their backups back, where they are still the backups' conversions..."},
    {kCmdAdvancedPreferences, "Set advanced preferences..."},
    {kCmdResultsRedirection, "Configure redirection of results to a different directory..."},
    {kCmdLinkTypes, "Choose which forms of links are converted, and the site's other addresses..."},
    {kCmdBeepAfterLongWork, "Check if you want the program to beep after more than 30 seconds of work"},
    {kCmdMakeBackups, "Check if you want backups (.bak files) of changed files to be created"},
    {kCmdHelpTopics, "The Zolvane Help Topics..."},
    {kCmdAbout, "About The Zolvane..."},
};

}  // namespace

const char* MenuHelpText(int command_id) {
  // The reference matters: the returned pointer must point into the static table, not into a loop
  // copy that dies on return.
  for (const MenuHelpEntry& entry : kMenuHelp)
    if (entry.command_id == command_id) return entry.text;
  // An id without an entry still yields a valid pointer, never null.
  return "";
}
