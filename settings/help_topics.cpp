// help_topics.cpp: the context-help table of the option dialogs and the pop-up text of each topic.
#include "settings/help_topics.h"

// Links a control to its help in two steps that meet in one number. A control id is first turned
// into a context id, by a search of a pair table for a dialog or by a fixed switch for the main
// window, and that number is then looked up in the topic list to get a page and a pop-up text. The
// number carries the dialog as well as the control: 402 in dialog 400 gives 402 * 65536 + 400 =
// 26345872. A pair and its topic must therefore be built from the same two ids, or the second step
// finds nothing. The tables are constant and the lookups keep no state.
const uint32_t HELP_IDS[] = {
    kBrowseRedirDirId, HelpContextId(kBrowseRedirDirId, kResultsRedirectionDialogId),
    kErrorHandlingGroupId, kNoHelpTopic,
    kPromptRadioId, HelpContextId(kPromptRadioId, kAdvancedPreferencesDialogId),
    kSkipRadioId, HelpContextId(kSkipRadioId, kAdvancedPreferencesDialogId),
    kStopRadioId, HelpContextId(kStopRadioId, kAdvancedPreferencesDialogId),
    kLogGroupId, HelpContextId(kLogGroupId, kAdvancedPreferencesDialogId),
    kLoggingBoxId, HelpContextId(kLoggingBoxId, kAdvancedPreferencesDialogId),
    kViewLogId, HelpContextId(kViewLogId, kAdvancedPreferencesDialogId),
    kClearLogId, HelpContextId(kClearLogId, kAdvancedPreferencesDialogId),
    kRedirectionTextId, kNoHelpTopic,
    kRedirectionGroupId, kNoHelpTopic,
    kReplaceRadioId, HelpContextId(kReplaceRadioId, kResultsRedirectionDialogId),
    kMoveRadioId, HelpContextId(kMoveRadioId, kResultsRedirectionDialogId),
    kRedirDirComboId, HelpContextId(kRedirDirComboId, kResultsRedirectionDialogId),
    kLinkReportBoxId, HelpContextId(kLinkReportBoxId, kAdvancedPreferencesDialogId),
    kViewReportId, HelpContextId(kViewReportId, kAdvancedPreferencesDialogId),
    kParallelBoxId, HelpContextId(kParallelBoxId, kAdvancedPreferencesDialogId),
    kCopyOtherFilesBoxId, HelpContextId(kCopyOtherFilesBoxId, kResultsRedirectionDialogId),
    0, 0,
};

// A label and the note beside a control show that control's topic.
const uint32_t LINK_TYPES_HELP_IDS[] = {
    kLinkTypesTextId, kNoHelpTopic,
    kExtendedLinksBoxId, HelpContextId(kExtendedLinksBoxId, kLinkTypesDialogId),
    kAliasesGroupId, kNoHelpTopic,
    kAliasesLabelId, HelpContextId(kAliasesEditId, kLinkTypesDialogId),
    kAliasesEditId, HelpContextId(kAliasesEditId, kLinkTypesDialogId),
    kIndexFileBoxId, HelpContextId(kIndexFileBoxId, kLinkTypesDialogId),
    kIndexFileEditId, HelpContextId(kIndexFileEditId, kLinkTypesDialogId),
    kIndexFileNoteId, HelpContextId(kIndexFileBoxId, kLinkTypesDialogId),
    0, 0,
};

// The help pages repeat each text word for word in the section of its control, so that the
// pop-up and the manual never tell two stories.
const HelpTopic kHelpTopics[] = {
    {HelpContextId(kPromptRadioId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "When a file cannot be opened, or an error happens while it is processed, The Zolvane stops and "
     "asks you what to do: skip the file, stop processing or, for a failed file operation, try again."},
    {HelpContextId(kSkipRadioId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "A file that cannot be opened or processed is passed over without a question, and processing "
     "goes on with the next file. At the end of the run you are told that files caused errors."},
    {HelpContextId(kStopRadioId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "The first file that cannot be opened or processed ends the run without a question. The files "
     "converted before it stay converted."},
    {HelpContextId(kLogGroupId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "The activity log is the text file zolvane.log in the folder of the program. While logging is on, "
     "every run adds to it a start line, one line for each converted file, the file errors and a summary."},
    {HelpContextId(kLoggingBoxId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "Check this box to have every run write what it does to the log file zolvane.log. The setting "
     "takes effect from the next run."},
    {HelpContextId(kViewLogId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "Opens the log file in a separate text viewer (Notepad, where it is installed). The button does "
     "nothing while there is no log file."},
    {HelpContextId(kClearLogId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "Deletes the log file at once, without a question. When another program holds the file open, it "
     "cannot be deleted: you are told so, and the log stays as it was."},
    {HelpContextId(kLinkReportBoxId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "Check this box to have every run, a preview too, write the link report zolvane-links.csv beside the "
     "log file: one line for each link of the run's pages that leads to no file of the copy. When it lists "
     "any, the run ends with a box that says how many and offers to open it."},
    {HelpContextId(kViewReportId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "Opens the link report of the last run in a separate text viewer (Notepad, where it is installed). While "
     "there is no report yet, a box says so."},
    // Two lines of what the box does for the user; its page says how it works inside.
    {HelpContextId(kParallelBoxId, kAdvancedPreferencesDialogId), "advanced-preferences.html",
     "Check this box to have runs convert several pages at once, one on each processor core, which makes "
     "runs over many pages faster. The results are the same either way; it takes effect from the next run."},
    {HelpContextId(kReplaceRadioId, kResultsRedirectionDialogId), "results-redirection.html",
     "The converted pages replace the original files in place. When Make Backups is checked, each "
     "changed file is kept as a backup with the extension .bak."},
    {HelpContextId(kMoveRadioId, kResultsRedirectionDialogId), "results-redirection.html",
     "The converted pages are written to the redirection directory instead, in the same folder layout "
     "as below the web root directory; the original files stay as they are."},
    {HelpContextId(kRedirDirComboId, kResultsRedirectionDialogId), "results-redirection.html",
     "The redirection directory. It must exist when you press OK. The list holds the directories used "
     "before, the most recent first."},
    {HelpContextId(kBrowseRedirDirId, kResultsRedirectionDialogId), "results-redirection.html",
     "Opens the folder browser, so that you can pick the redirection directory instead of typing it. "
     "The folder you choose takes effect when you press OK."},
    {HelpContextId(kCopyOtherFilesBoxId, kResultsRedirectionDialogId), "results-redirection.html",
     "With the results moved to a different directory, the files a run does not convert (pictures, style "
     "sheets, scripts and the like) are copied into the redirection directory too, beside the converted "
     "pages, so that the copy of the site works on its own. A file already there with the same size and "
     "time is left as it is; one that differs is replaced, and kept as a .bak when Make Backups is "
     "checked. Backups are never copied."},
    {HelpContextId(kExtendedLinksBoxId, kLinkTypesDialogId), "link-types.html",
     "Check this box to convert the extended link forms too: https:// and // links to the site and to "
     "its other addresses, single-quoted and unquoted values, srcset, more attributes, and links in style "
     "sheets. Unchecked, The Zolvane converts exactly as without it."},
    {HelpContextId(kAliasesEditId, kLinkTypesDialogId), "link-types.html",
     "The site's other addresses, one a line, each written like the Base URL: the host and an optional "
     "path, without http:// and without a slash at the end. Links to them are converted like links to "
     "the Base URL. They are used while the extended link forms are on."},
    {HelpContextId(kIndexFileBoxId, kLinkTypesDialogId), "link-types.html",
     "Check this box to have converted links to a folder end in the index file name, where that file "
     "exists in the web root, so that the copy also works when opened from the disk, where no server "
     "supplies the index page."},
    {HelpContextId(kIndexFileEditId, kLinkTypesDialogId), "link-types.html",
     "The index file name to add, for example index.html. It must be a bare file name, without a "
     "folder, a drive or any of the characters \\ / : * ? \" < > |."},
    // The main window's controls open their page (F1); the text is the page's own sentence on them.
    {HelpContextId(kBaseUrlComboId, 0), "main-window.html",
     "It must not end with a slash or a backslash, and may have at most 126 characters."},
    {HelpContextId(kFilterComboId, 0), "main-window.html", "Files ending in .bak are never taken."},
    {HelpContextId(kStartingDirComboId, 0), "main-window.html",
     "The folder where the walk begins: the Web Root Directory itself or a folder below it."},
    {HelpContextId(kIncludeSubdirsId, 0), "main-window.html",
     "Checked, the walk takes in every folder below the Starting Directory; unchecked, only the Starting "
     "Directory itself."},
    {HelpContextId(kStartButtonId, 0), "main-window.html", "The window stays usable while it works."},
    {kDirectoriesHelpContext, "directories.html",
     "The Starting Directory must be the Web Root Directory itself or a folder below it, written with "
     "the same letter case."},
};
// Taken here because the array's size is known only where its initializer stands; the header
// declares it without a bound, so sizeof cannot be used on it elsewhere. The count follows the
// table when a topic is added or removed.
const size_t kHelpTopicCount = sizeof kHelpTopics / sizeof kHelpTopics[0];

// Sends several controls to one topic, so that a label or a Browse button answers like the box it
// serves. The ids returned are formed with dialog id 0, which keeps them apart from those of the
// dialogs. Each of them has an entry in kHelpTopics, so FindHelpTopic succeeds on any result of
// this function; a new case needs a topic there too.
uint32_t MainWindowHelpContext(int control_id) {
  switch (control_id) {
    // The box and its label share the box's id: 112 and 103 both give 112 * 65536 = 7340032. No
    // topic is listed under the label's own id, so returning that would find no help.
    case kBaseUrlComboId:
    case kBaseUrlLabelId: return HelpContextId(kBaseUrlComboId, 0);
    case kFilterComboId:
    case kFilterLabelId: return HelpContextId(kFilterComboId, 0);
    // Box, label and Browse button form one group here.
    case kWebRootComboId:
    case kWebRootLabelId:
    // The same number as HelpContextId(kWebRootComboId, 0), 114 * 65536 = 7471104. These controls
    // therefore open directories.html, the topic that explains how the two directories must
    // relate, while the other cases lead to main-window.html.
    case kBrowseWebRootId: return kDirectoriesHelpContext;
    // The Starting Directory has a topic of its own, 115 * 65536 = 7536640, and does not share the
    // one for the directory pair.
    case kStartingDirComboId:
    case kStartingDirLabelId:
    case kBrowseStartingDirId: return HelpContextId(kStartingDirComboId, 0);
    case kIncludeSubdirsId: return HelpContextId(kIncludeSubdirsId, 0);
    // Also taken for an id that belongs to no control, such as 0, so a caller gets a usable topic
    // whatever has the focus.
    default: return HelpContextId(kStartButtonId, 0);  // Start, Stop, the status line and the bar
  }
}

// Searches the pairs in order and returns the first match, so a second pair for the same control
// would never be reached. There are three kinds of result: a real context id, kNoHelpTopic for a
// control listed as having no help (401 in HELP_IDS), and 0 for one not listed (405).
// FindHelpTopic has no entry for either of the last two.
uint32_t ContextIdOf(const uint32_t* pairs, uint32_t control_id) {
  // A null table counts as an empty one.
  if (!pairs) return 0;
  // Steps by two because ids and context ids alternate in one flat array. Only a pair with both
  // halves zero ends the walk, and no length is passed, so a table without that closing pair would
  // be read past its end. For control 704 in LINK_TYPES_HELP_IDS the fourth pair matches and gives
  // 705 * 65536 + 700 = 46203580, the topic of the edit box beside that label.
  for (; pairs[0] != 0 || pairs[1] != 0; pairs += 2)
    if (pairs[0] == control_id) return pairs[1];
  // Control id 0 also ends up here, since the closing pair stops the loop before it is compared.
  return 0;
}

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const HelpTopic* FindHelpTopic(uint32_t context_id) {
  // The whole number is compared, dialog part included: control 402 is found with dialog 400 but
  // not with 500. Context ids must be unique in the table, because the first match hides a later
  // one.
  for (const HelpTopic& topic : kHelpTopics)
    if (topic.context_id == context_id) return &topic;
  // Reached for 0 and kNoHelpTopic as well as for an unknown id, so a caller has to test the
  // pointer before it reads the page or the text.
  return nullptr;
}
