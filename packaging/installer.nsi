; The Windows setup of Vantri Grocery Management: installs the launcher for the current user,
; without administrator rights, into the per-user programs folder, with Start-menu and desktop
; shortcuts and an entry in "Apps & features". The uninstaller removes exactly that and never the
; shop's data, which the browser keeps in its profile under %LOCALAPPDATA%\Quorvex\Shopmora.
;
; Built by packaging/CMakeLists.txt:
;   makensis -DAPP_NAME=<name> -DVERSION=<major.minor.patch> -DPROGRAM_FILE=<shopmora.exe> -DICON_FILE=<shopmora.ico>
;            -DOUTPUT_FILE=<setup.exe> installer.nsi
; Silent use: "/S" installs without a window, "/D=<folder>" (last on the command line, unquoted)
; chooses the folder. The exit status is 0 on success, 2 when the application is running.

!ifndef APP_NAME
  !error "define APP_NAME"
!endif
!ifndef VERSION
  !error "define VERSION"
!endif
!ifndef PROGRAM_FILE
  !error "define PROGRAM_FILE"
!endif
!ifndef ICON_FILE
  !error "define ICON_FILE"
!endif
!ifndef OUTPUT_FILE
  !error "define OUTPUT_FILE"
!endif

Unicode true
; Debian's NSIS builds 32-bit setups by default; an x86-64 one runs on every 64-bit Windows and
; under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PUBLISHER "Quorvex"
!define PROGRAM "shopmora.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_NAME}"
!define DATA_FOLDER "$LOCALAPPDATA\Quorvex\Shopmora"
; The exit status of a silent run that found the application running.
!define EXIT_APP_RUNNING 2

Name "${APP_NAME}"
OutFile "${OUTPUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
; Installing again goes where the first install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Open ${APP_NAME} now"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${APP_NAME} has been removed"
!define MUI_FINISHPAGE_TEXT "The program and its shortcuts have been removed.$\r$\n$\r$\n\
Your shop's data has NOT been deleted. It stays in this folder:$\r$\n\
${DATA_FOLDER}$\r$\n$\r$\n\
Installing ${APP_NAME} again brings it back as it was. If you ever want to delete that folder \
by hand, first install the program again, open it and download a backup (Backup page, Download \
backup), and keep the backup file somewhere safe."
!insertmacro MUI_UNPAGE_FINISH

; Debian's NSIS has no Bengali language file, so the pages are in English only.
!insertmacro MUI_LANGUAGE "English"

; Stops before anything is changed while the application is running, since replacing or deleting
; a running program's file fails halfway. The window asks the user to close the application and
; try again; a silent run ends with EXIT_APP_RUNNING. The application counts as running when
;  - Windows refuses to open the installed program's file for writing, which it does while that
;    program runs (Wine does not), or
;  - something accepts connections on 127.0.0.1:19743, the address the launcher holds while its
;    window is open (any copy of it, so this also covers a copy started from elsewhere).
!macro DEFINE_ENSURE_NOT_RUNNING prefix
Function ${prefix}IsRunning
  Push $0
  Push $1
  Push $2
  StrCpy $0 0
  ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
    ClearErrors
    FileOpen $1 "$INSTDIR\${PROGRAM}" a
    ${If} ${Errors}
      StrCpy $0 1
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
  ${If} $0 == 0
    System::Alloc 512  ; WSADATA
    Pop $1
    System::Call 'ws2_32::WSAStartup(i 0x0202, p r1) i .r2'
    System::Free $1
    ${If} $2 == 0
      System::Call 'ws2_32::socket(i 2, i 1, i 6) p .r1'  ; AF_INET, SOCK_STREAM, IPPROTO_TCP
      ; sockaddr_in for 127.0.0.1:19743, port and address in network byte order.
      System::Call '*(&i2 2, &i2 0x1F4D, i 0x0100007F, l 0) p .r2'
      System::Call 'ws2_32::connect(p r1, p r2, i 16) i .r0'
      ${If} $0 == 0
        StrCpy $0 1
      ${Else}
        StrCpy $0 0
      ${EndIf}
      System::Free $2
      System::Call 'ws2_32::closesocket(p r1)'
      System::Call 'ws2_32::WSACleanup()'
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function ${prefix}EnsureNotRunning
  retry:
  Call ${prefix}IsRunning
  Pop $0
  ${If} $0 == 1
    SetErrorLevel ${EXIT_APP_RUNNING}
    IfSilent 0 +2
      Quit
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${APP_NAME} is open. Close its window, then click Retry.$\r$\n$\r$\nNothing has been changed yet." \
      IDRETRY retry
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_ENSURE_NOT_RUNNING ""
!insertmacro DEFINE_ENSURE_NOT_RUNNING "un."

; The size in bytes of the file whose path is on the stack, replaced by the size.
Function FileSize
  Exch $0
  Push $1
  FileOpen $1 $0 r
  FileSeek $1 0 END $0
  FileClose $1
  Pop $1
  Exch $0
FunctionEnd

Section "Install"
  Call EnsureNotRunning
  SetErrorLevel 0

  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM}" "${PROGRAM_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The shortcuts start the program in its own folder (the output path above).
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
  CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, of the two files this setup put there (the folder may hold others).
  Push "$INSTDIR\${PROGRAM}"
  Call FileSize
  Pop $0
  Push "$INSTDIR\${UNINSTALLER}"
  Call FileSize
  Pop $1
  IntOp $0 $0 + $1
  IntOp $0 $0 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Call un.EnsureNotRunning
  SetErrorLevel 0

  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$DESKTOP\${APP_NAME}.lnk"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only if empty: whatever else the folder holds is not ours to delete.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
