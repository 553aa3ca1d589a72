; zolvane.nsi: the installer and uninstaller of The Zolvane for 32- and 64-bit Windows.
; packaging/build_packages.cmake runs makensis on it with the version, the staged files and the
; generated file list (FILES_NSH), so that the uninstaller removes exactly what this build installs.
;
; The installer is a 32-bit program, so that it runs on both; it holds the programs of both widths and
; installs the one that matches the system, into the same folder and under the same uninstall entry
; either way. On a 64-bit Windows it reads and writes the registry's 64-bit view, where the entry of
; an earlier 64-bit-only installer already is.
;
; It installs for the current user by default (a folder of the user's own, an uninstall entry under
; HKCU, no administrator rights: the activity log beside the program can then be written), or for all
; users on request (the page's choice, or /ALLUSERS: Program Files, HKLM, administrator rights).
; Installing over an earlier installation of either kind removes it first, so one copy and one
; uninstall entry remain.

!ifndef VERSION | VERSION_QUAD | FILES_NSH | ICON | OUTFILE
  !error "run through packaging/build_packages.cmake, which defines VERSION, VERSION_QUAD, FILES_NSH, ICON and OUTFILE"
!endif

Unicode true
Target x86-unicode
ManifestDPIAware true
; Rights are asked for only by an installation for all users, which relaunches itself to get them.
RequestExecutionLevel user
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation rather than leaving a program with parts missing.
AllowSkipFiles off

!define PRODUCT "The Zolvane"
!define PUBLISHER "Ombrix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\The Zolvane"
; The program's own settings (the current user's), which an uninstall keeps unless asked.
!define SETTINGS_KEY "Software\Ombrix\The Zolvane"
!define PUBLISHER_KEY "Software\Ombrix"
; In the Start menu of the installation's kind: the user's own, or the one of all users.
!define SHORTCUT "$SMPROGRAMS\The Zolvane.lnk"
; The exit status of a silent run that needs administrator rights it was not started with.
!define ERROR_ELEVATION_REQUIRED 740

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The current user's default; .onInit changes it for all users and for an earlier installation.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"
!include "Sections.nsh"
!include "x64.nsh"
!include "${FILES_NSH}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

Var AllUsers        ; 1: for all users (Program Files, HKLM); 0: for the current user (HKCU)
Var IsAdmin         ; 1 when this process has administrator rights
Var FolderGiven     ; 1 when /D= named the folder: it is kept whatever the kind
Var EarlierUserDir  ; the folder of the current user's earlier installation, or ""
Var EarlierAllDir   ; the folder of the earlier installation for all users, or ""
Var ForMeButton
Var ForAllButton

Page custom KindPageShow KindPageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The finish page offers to start the program just installed (checked).
!define MUI_FINISHPAGE_RUN "$INSTDIR\zolvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "The program is removed. Your settings and the activity log (zolvane.log) stay unless you tick them here."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The registry's native view: the 64-bit one on a 64-bit Windows, the only one on a 32-bit Windows.
!macro UseNativeRegView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; Both kinds' uninstall entries, read once: they say where an earlier installation is.
!macro ReadEarlierInstallations
  !insertmacro UseNativeRegView
  ReadRegStr $EarlierUserDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $EarlierAllDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
!macroend

!macro ReadAdminRights
  UserInfo::GetAccountType
  Pop $0
  StrCpy $IsAdmin 0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${EndIf}
!macroend

; Shell folders and SHCTX follow the kind: $SMPROGRAMS, and the uninstall entry's root key.
!macro UseKindContext
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ReadEarlierInstallations
  !insertmacro ReadAdminRights
  ; /D= has set the folder before this runs; anything but the default is the user's own choice.
  SetShellVarContext current
  StrCpy $FolderGiven 0
  ${If} $INSTDIR != "$LOCALAPPDATA\Programs\${PRODUCT}"
    StrCpy $FolderGiven 1
  ${EndIf}
  Call ChooseKind
  Call ChooseFolder
  Call ShowInstalledSize
  !insertmacro UseKindContext
  ${If} ${Silent}
    Call SilentRightsCheck
  ${EndIf}
FunctionEnd

; /ALLUSERS or /CURRENTUSER decide; without them an upgrade keeps the earlier installation's kind,
; and a first installation is the current user's.
Function ChooseKind
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    Return
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
    Return
  ${EndIf}
  StrCpy $AllUsers 0
  ${If} $EarlierUserDir == ""
  ${AndIf} $EarlierAllDir != ""
    StrCpy $AllUsers 1
  ${EndIf}
FunctionEnd

; The earlier installation's folder of the same kind, else the kind's default; a folder named by
; /D= stays.
Function ChooseFolder
  ${If} $FolderGiven == 1
    Return
  ${EndIf}
  ${If} $AllUsers == 1
    ; The Program Files of the system's width: $PROGRAMFILES on a 32-bit Windows.
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${EndIf}
    ${If} $EarlierAllDir != ""
      StrCpy $INSTDIR $EarlierAllDir
    ${EndIf}
  ${Else}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${If} $EarlierUserDir != ""
      StrCpy $INSTDIR $EarlierUserDir
    ${EndIf}
  ${EndIf}
FunctionEnd

; $0: 1 when this kind needs administrator rights: an installation for all users, or one for the
; current user that has to remove an earlier installation for all users.
Function NeedsAdmin
  StrCpy $0 0
  ${If} $AllUsers == 1
  ${OrIf} $EarlierAllDir != ""
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; A silent run cannot ask for rights: without them it ends before anything is written.
Function SilentRightsCheck
  Call NeedsAdmin
  ${If} $0 == 1
  ${AndIf} $IsAdmin != 1
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
FunctionEnd

Function KindPageShow
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom ${PRODUCT} is installed."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 20u "Install ${PRODUCT} for you alone, or for everyone who uses this computer."
  Pop $0
  ${NSD_CreateRadioButton} 10u 24u -10u 12u "For &me only (no administrator rights needed)"
  Pop $ForMeButton
  ${NSD_CreateLabel} 22u 37u -22u 20u "In a folder of your own, where the activity log can be kept beside the program."
  Pop $0
  ${NSD_CreateRadioButton} 10u 62u -10u 12u "For &all users of this computer (administrator rights needed)"
  Pop $ForAllButton
  ${NSD_CreateLabel} 22u 75u -22u 28u "In Program Files. Only an administrator may write there, so the activity log cannot be kept beside the program."
  Pop $0
  ${If} $AllUsers == 1
    ${NSD_Check} $ForAllButton
  ${Else}
    ${NSD_Check} $ForMeButton
  ${EndIf}
  nsDialogs::Show
FunctionEnd

; The choice takes effect here; one that needs rights this process lacks relaunches the installer
; with them, or keeps the page when that cannot be.
Function KindPageLeave
  ${NSD_GetState} $ForAllButton $0
  StrCpy $1 0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $1 1
  ${EndIf}
  ${If} $1 != $AllUsers
    StrCpy $AllUsers $1
    Call ChooseFolder
  ${EndIf}
  !insertmacro UseKindContext
  Call NeedsAdmin
  ${If} $0 != 1
  ${OrIf} $IsAdmin == 1
    Return
  ${EndIf}
  ${If} $AllUsers == 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is installed for all users in $EarlierAllDir. One installation replaces the other, and only an administrator can remove that one: choose $\"For all users$\" to update it, or have an administrator uninstall it first."
    Abort
  ${EndIf}
  ClearErrors
  ExecShell "runas" "$EXEPATH" "/ALLUSERS"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Installing for all users needs administrator rights, which were not given. Choose $\"For me only$\", or start the installer again with Run as administrator."
    Abort
  ${EndIf}
  Quit
FunctionEnd

; Runs the uninstaller of the earlier installation in DIR ($R0) for its kind ($R1, /ALLUSERS or
; /CURRENTUSER), keeping the user's settings and log. Its own uninstall.exe stays behind when run in
; place, so it goes here; the folder goes only when nothing of the user's is left in it. An entry
; whose uninstaller is missing leads nowhere and is dropped (root key in $R2: 1 for HKLM).
Function RemoveEarlierInstallation
  ${If} $R0 == ""
    Return
  ${EndIf}
  ${IfNot} ${FileExists} "$R0\uninstall.exe"
    ${If} $R2 == 1
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Else}
      DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
    Return
  ${EndIf}
  DetailPrint "Removing the earlier installation in $R0"
  ClearErrors
  ExecWait '"$R0\uninstall.exe" /S $R1 _?=$R0' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP "The earlier installation in $R0 could not be removed (its uninstaller ended with $0). Nothing was installed." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$R0\uninstall.exe"
  RMDir "$R0"
FunctionEnd

Section "-Program" SecProgram
  !insertmacro UseNativeRegView
  ; The earlier installations go first, each with its own uninstaller, which knows what it installed.
  StrCpy $R0 $EarlierUserDir
  StrCpy $R1 "/CURRENTUSER"
  StrCpy $R2 0
  Call RemoveEarlierInstallation
  StrCpy $R0 $EarlierAllDir
  StrCpy $R1 "/ALLUSERS"
  StrCpy $R2 1
  Call RemoveEarlierInstallation
  !insertmacro UseKindContext

  SetOutPath "$INSTDIR"
  ; The way out is registered before the files, so that even an installation that fails half-way
  ; can be removed from Add/Remove Programs.
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zolvane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  !insertmacro ZolvaneInstallFiles

  SetOutPath "$INSTDIR"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\zolvane.exe" "" "$INSTDIR\zolvane.exe" 0

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The space the wizard asks for is what this system's installation writes: the programs of one width
; and the help (the section holds both widths' programs, which the wizard would add up).
Function ShowInstalledSize
  ${If} ${RunningX64}
    SectionSetSize ${SecProgram} ${ZOLVANE_INSTALLED_KB_64}
  ${Else}
    SectionSetSize ${SecProgram} ${ZOLVANE_INSTALLED_KB_32}
  ${EndIf}
FunctionEnd

; Whether the uninstall entry and the shortcut are this folder's: set by un.onInit.
Var OwnsEntry

; Only the names this build installed are removed, never the folder as a whole: the folder may hold
; the user's log, or be one the user chose that holds other things. The entry and the shortcut go
; only when the entry names this folder, as they may belong to another installation otherwise.
Section "-un.Program"
  !insertmacro UseNativeRegView
  !insertmacro UseKindContext
  ${If} $OwnsEntry == 1
    Delete "${SHORTCUT}"
  ${EndIf}
  !insertmacro ZolvaneUninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  ${If} $OwnsEntry == 1
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd

Section /o "un.Your settings and the activity log" SecPurge
  Delete "$INSTDIR\zolvane.log"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${PUBLISHER_KEY}"
SectionEnd

; The kind is the one whose uninstall entry names this folder (/ALLUSERS settles a tie; with no
; entry naming it, only the files go). /PURGE ticks the settings and the log, for a silent uninstall too.
Function un.onInit
  !insertmacro ReadEarlierInstallations
  !insertmacro ReadAdminRights
  ${GetParameters} $R0
  StrCpy $AllUsers 0
  StrCpy $OwnsEntry 0
  ${If} $EarlierUserDir == $INSTDIR
    StrCpy $OwnsEntry 1
  ${EndIf}
  ${If} $EarlierAllDir == $INSTDIR
    StrCpy $OwnsEntry 1
    ${If} $EarlierUserDir != $INSTDIR
      StrCpy $AllUsers 1
    ${Else}
      ClearErrors
      ${GetOptions} $R0 "/ALLUSERS" $R1
      ${IfNot} ${Errors}
        StrCpy $AllUsers 1
      ${EndIf}
    ${EndIf}
  ${EndIf}

  StrCpy $R2 ""
  ClearErrors
  ${GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPurge}
    StrCpy $R2 " /PURGE"
  ${EndIf}

  ${If} $AllUsers == 1
  ${AndIf} $IsAdmin != 1
    Call un.GetAdminRights
  ${EndIf}
  !insertmacro UseKindContext
FunctionEnd

; An installation for all users is removed only with administrator rights: the uninstaller starts
; again with them (not possible silently), or says why it cannot go on.
Function un.GetAdminRights
  SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
  ${If} ${Silent}
    Quit
  ${EndIf}
  ClearErrors
  ExecShell "runas" "$INSTDIR\uninstall.exe" "/ALLUSERS$R2"
  ${IfNot} ${Errors}
    SetErrorLevel 0
    Quit
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is installed for all users in $INSTDIR. Only an administrator can remove it: start $INSTDIR\uninstall.exe again with Run as administrator."
  Quit
FunctionEnd
