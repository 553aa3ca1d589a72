// resource.h: every dialog, control and menu command id of the program, read by the .rc script and
// by the code.
// The values are fixed: the help topics' context ids are formed from them, and the help pages, the
// tests and the stored settings rely on them. The .rc compiler reads only the preprocessor, so each
// id is a macro; the code names it by the typed constant below it. The named resources (the menu
// "MainMenu", the accelerators "ZOLVANE", the icons "BigIcon" and "SmallIcon") keep their names.
// The program has no string table.
#ifndef ZOLVANE_RESOURCES_RESOURCE_H
#define ZOLVANE_RESOURCES_RESOURCE_H

// Dialog templates.
#define IDD_ABOUT 200
#define IDD_ADVANCED_PREFERENCES 400
#define IDD_RESULTS_REDIRECTION 500
#define IDD_LINK_TYPES 700

// Main window controls, in creation order (which is also the tab order); ids run without a gap.
#define IDC_STATUS_BAR 101
#define IDC_SEPARATOR 102
#define IDC_BASE_URL_LABEL 103
#define IDC_FILTER_LABEL 104
#define IDC_WEB_ROOT_LABEL 105
#define IDC_STARTING_DIR_LABEL 106
#define IDC_STATUS_LINE 107
#define IDC_BROWSE_WEB_ROOT 108
#define IDC_BROWSE_STARTING_DIR 109
#define IDC_START_BUTTON 110
#define IDC_STOP_BUTTON 111
#define IDC_BASE_URL_COMBO 112
#define IDC_FILTER_COMBO 113
#define IDC_WEB_ROOT_COMBO 114
#define IDC_STARTING_DIR_COMBO 115
#define IDC_INCLUDE_SUBDIRS 116
#define IDC_PROGRESS_BAR 117

// Main menu commands; Start and Stop Processing also stand in the accelerator table.
#define IDM_EXIT 601
#define IDM_START_PROCESSING 602
#define IDM_STOP_PROCESSING 603
#define IDM_ADVANCED_PREFERENCES 604
#define IDM_BEEP_AFTER_LONG_WORK 605
#define IDM_MAKE_BACKUPS 606
#define IDM_HELP_TOPICS 609
#define IDM_ABOUT 611
#define IDM_RESULTS_REDIRECTION 612
#define IDM_LINK_TYPES 613
#define IDM_RESTORE_BACKUPS 614
#define IDM_PREVIEW 615

// Advanced Preferences. The three radios are consecutive: the first plus m stands for
// error-handling mode m.
#define IDC_ERROR_HANDLING_GROUP 401
#define IDC_PROMPT_RADIO 402
#define IDC_SKIP_RADIO 403
#define IDC_STOP_RADIO 404
#define IDC_ERROR_HANDLING_TEXT 405
#define IDC_LOG_GROUP 406
#define IDC_LOGGING_BOX 407
#define IDC_VIEW_LOG 408
#define IDC_CLEAR_LOG 409
#define IDC_LOG_SIZE 410
#define IDC_LINK_REPORT_BOX 411
#define IDC_VIEW_REPORT 412
#define IDC_PARALLEL_BOX 413

// Results Redirection. The two radios are consecutive: the first plus r stands for
// results_redirection r.
#define IDC_REDIRECTION_TEXT 501
#define IDC_REDIRECTION_GROUP 502
#define IDC_REPLACE_RADIO 503
#define IDC_MOVE_RADIO 504
#define IDC_REDIR_DIR_COMBO 505
#define IDC_MOVE_TO_LABEL 506
#define IDC_BROWSE_REDIR_DIR 507
#define IDC_COPY_OTHER_FILES_BOX 508

// Link Types: the extended link forms, the site's other addresses, the index file name.
#define IDC_LINK_TYPES_TEXT 701
#define IDC_EXTENDED_LINKS_BOX 702
#define IDC_ALIASES_GROUP 703
#define IDC_ALIASES_LABEL 704
#define IDC_ALIASES_EDIT 705
#define IDC_INDEX_FILE_BOX 706
#define IDC_INDEX_FILE_EDIT 707
#define IDC_INDEX_FILE_NOTE 708

// About box. Its OK button has IDCANCEL's value, so that Esc and the caption's close button close
// the box as OK does.
#define IDC_ABOUT_OK 2
#define IDC_ABOUT_ICON 202
#define IDC_ABOUT_TITLE 203
#define IDC_ABOUT_TEXT 204
#define IDC_ABOUT_LOG_HOME 205

#ifndef RC_INVOKED

constexpr int kAboutDialogId = IDD_ABOUT;
constexpr int kAdvancedPreferencesDialogId = IDD_ADVANCED_PREFERENCES;
constexpr int kResultsRedirectionDialogId = IDD_RESULTS_REDIRECTION;
constexpr int kLinkTypesDialogId = IDD_LINK_TYPES;

constexpr int kStatusBarId = IDC_STATUS_BAR;
constexpr int kSeparatorId = IDC_SEPARATOR;
constexpr int kBaseUrlLabelId = IDC_BASE_URL_LABEL;
constexpr int kFilterLabelId = IDC_FILTER_LABEL;
constexpr int kWebRootLabelId = IDC_WEB_ROOT_LABEL;
constexpr int kStartingDirLabelId = IDC_STARTING_DIR_LABEL;
constexpr int kStatusLineId = IDC_STATUS_LINE;
constexpr int kBrowseWebRootId = IDC_BROWSE_WEB_ROOT;
constexpr int kBrowseStartingDirId = IDC_BROWSE_STARTING_DIR;
constexpr int kStartButtonId = IDC_START_BUTTON;
constexpr int kStopButtonId = IDC_STOP_BUTTON;
constexpr int kBaseUrlComboId = IDC_BASE_URL_COMBO;
constexpr int kFilterComboId = IDC_FILTER_COMBO;
constexpr int kWebRootComboId = IDC_WEB_ROOT_COMBO;
constexpr int kStartingDirComboId = IDC_STARTING_DIR_COMBO;
constexpr int kIncludeSubdirsId = IDC_INCLUDE_SUBDIRS;
constexpr int kProgressBarId = IDC_PROGRESS_BAR;
constexpr int kFirstControlId = kStatusBarId;
constexpr int kLastControlId = kProgressBarId;

constexpr int kCmdExit = IDM_EXIT;
constexpr int kCmdStartProcessing = IDM_START_PROCESSING;
constexpr int kCmdStopProcessing = IDM_STOP_PROCESSING;
constexpr int kCmdAdvancedPreferences = IDM_ADVANCED_PREFERENCES;
constexpr int kCmdBeepAfterLongWork = IDM_BEEP_AFTER_LONG_WORK;
constexpr int kCmdMakeBackups = IDM_MAKE_BACKUPS;
constexpr int kCmdHelpTopics = IDM_HELP_TOPICS;
constexpr int kCmdAbout = IDM_ABOUT;
constexpr int kCmdResultsRedirection = IDM_RESULTS_REDIRECTION;
constexpr int kCmdLinkTypes = IDM_LINK_TYPES;
constexpr int kCmdRestoreBackups = IDM_RESTORE_BACKUPS;
constexpr int kCmdPreview = IDM_PREVIEW;

constexpr int kErrorHandlingGroupId = IDC_ERROR_HANDLING_GROUP;
constexpr int kPromptRadioId = IDC_PROMPT_RADIO;
constexpr int kSkipRadioId = IDC_SKIP_RADIO;
constexpr int kStopRadioId = IDC_STOP_RADIO;
constexpr int kErrorHandlingTextId = IDC_ERROR_HANDLING_TEXT;
constexpr int kLogGroupId = IDC_LOG_GROUP;
constexpr int kLoggingBoxId = IDC_LOGGING_BOX;
constexpr int kViewLogId = IDC_VIEW_LOG;
constexpr int kClearLogId = IDC_CLEAR_LOG;
constexpr int kLogSizeId = IDC_LOG_SIZE;
constexpr int kLinkReportBoxId = IDC_LINK_REPORT_BOX;
constexpr int kViewReportId = IDC_VIEW_REPORT;
constexpr int kParallelBoxId = IDC_PARALLEL_BOX;

constexpr int kRedirectionTextId = IDC_REDIRECTION_TEXT;
constexpr int kRedirectionGroupId = IDC_REDIRECTION_GROUP;
constexpr int kReplaceRadioId = IDC_REPLACE_RADIO;
constexpr int kMoveRadioId = IDC_MOVE_RADIO;
constexpr int kRedirDirComboId = IDC_REDIR_DIR_COMBO;
constexpr int kMoveToLabelId = IDC_MOVE_TO_LABEL;
constexpr int kBrowseRedirDirId = IDC_BROWSE_REDIR_DIR;
constexpr int kCopyOtherFilesBoxId = IDC_COPY_OTHER_FILES_BOX;

constexpr int kLinkTypesTextId = IDC_LINK_TYPES_TEXT;
constexpr int kExtendedLinksBoxId = IDC_EXTENDED_LINKS_BOX;
constexpr int kAliasesGroupId = IDC_ALIASES_GROUP;
constexpr int kAliasesLabelId = IDC_ALIASES_LABEL;
constexpr int kAliasesEditId = IDC_ALIASES_EDIT;
constexpr int kIndexFileBoxId = IDC_INDEX_FILE_BOX;
constexpr int kIndexFileEditId = IDC_INDEX_FILE_EDIT;
constexpr int kIndexFileNoteId = IDC_INDEX_FILE_NOTE;

constexpr int kAboutOkId = IDC_ABOUT_OK;
constexpr int kAboutIconId = IDC_ABOUT_ICON;
constexpr int kAboutTitleId = IDC_ABOUT_TITLE;
constexpr int kAboutTextId = IDC_ABOUT_TEXT;
constexpr int kAboutLogHomeId = IDC_ABOUT_LOG_HOME;

#endif  // RC_INVOKED

#endif
