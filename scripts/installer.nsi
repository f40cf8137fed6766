; Installer of the Windows program (made by scripts/windows.sh):
;   makensis -DVERSION=x -DFILES=files.nsh -DUNFILES=unfiles.nsh -DOUTFILE=setup.exe installer.nsi
; Installs for the current user into a folder the user can write: the program keeps QENTA.ini and
; by default QENTA.db beside qenta.exe. The uninstaller removes exactly the files it installed and
; folders that are then empty; the database, settings, backups and PDFs stay. An update over an
; older installation replaces the program files only.
; 64-bit, like the program (and runnable under a Wine without 32-bit support).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define PRODUCT "QENTA-Prüfungen"
!define REGKEY "Software\QENTA-Pruefungen"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QENTA-Pruefungen"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The foot of every page names the program, not the installer maker's version.
BrandingText "${PRODUCT} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${REGKEY}" "InstallDir"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von ${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "${PRODUCT}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\qenta.exe"
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} starten"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
; What stays after uninstalling, and where: said before anything is removed.
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} wird aus dem unten genannten Ordner entfernt. Die Daten des Vereins bleiben dort erhalten: die Datenbank (QENTA.db), die Einstellungen (QENTA.ini), die Datensicherungen (Ordner „Sicherung“) und die erstellten PDF-Dateien (Ordner „PDF“)."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  ; Program files only: QENTA.db, QENTA.ini, backups and PDFs are not part of the package.
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  CreateDirectory "$INSTDIR\PDF"
  WriteUninstaller "$INSTDIR\Deinstallieren.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\qenta.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} deinstallieren.lnk" "$INSTDIR\Deinstallieren.exe"
  WriteRegStr HKCU "${REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\qenta.exe"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Deinstallieren.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Deinstallieren.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop-Verknüpfung" SecDesktop
  ; "Ausführen in" of the shortcut: the program folder, where a first start puts QENTA.db.
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\qenta.exe"
SectionEnd

LangString DESC_PROGRAM ${LANG_GERMAN} "Das Programm mit Berichtsvorlagen, Anleitung und Formular."
LangString DESC_DESKTOP ${LANG_GERMAN} "Eine Verknüpfung zum Programm auf dem Desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_PROGRAM)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_DESKTOP)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  ; Only the files this version installed; RMDir without /r removes a folder only when empty, so
  ; QENTA.db, QENTA.ini, the folder "Sicherung" and the PDFs stay.
  !include "${UNFILES}"
  Delete "$INSTDIR\Deinstallieren.exe"
  RMDir "$INSTDIR\PDF"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} deinstallieren.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTKEY}"
  DeleteRegKey HKCU "${REGKEY}"
SectionEnd
