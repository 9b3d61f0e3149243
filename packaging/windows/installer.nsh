; What the installer and the uninstaller do besides CPack's own steps.
;
; The PATH entry: the folder of pellox.exe, put on the machine's PATH when the component
; "pellox.exe on the PATH" is chosen (the default, and what a silent install does), and taken
; off again by the uninstaller: that entry and nothing else. Plain registry calls on the
; machine's environment. An NSIS string holds NSIS_MAX_STRLEN characters: a PATH that does
; not fit (or cannot be read) is left as it is, and the details say so.
;
; Defined before it is included (packaging/windows/CMakeLists.txt): PELLOX_UNINSTALL_KEY,
; the installation's key of "Apps & features" (under SHCTX, HKLM for a machine-wide
; installation), PELLOX_PATH_FOLDER, the folder to put on the PATH, under $INSTDIR, and
; PELLOX_VENDOR_KEY, the maker's key under Software, where CPack keeps the installation's own.

!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh

!define PELLOX_ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Var PelloxPath   ; the machine's PATH as read
Var PelloxEntry  ; the folder this installation puts on it

; A component of its own, chosen by default: the work is done at the end of the
; installation, once the files are there (PelloxInstallExtras).
Section "pellox.exe on the PATH (for command prompts)" PelloxPathSection
SectionEnd

; The next entry of the list in $R0: the entry in $R1, the ";" after it in $R2 ("" after the
; last entry), and the rest of the list in $R0.
!macro PelloxNextEntry
  StrCpy $R5 0
  ${Do}
    StrCpy $R2 $R0 1 $R5
    ${If} $R2 == ""
    ${OrIf} $R2 == ";"
      ${ExitDo}
    ${EndIf}
    IntOp $R5 $R5 + 1
  ${Loop}
  StrCpy $R1 $R0 $R5
  IntOp $R5 $R5 + 1
  StrCpy $R0 $R0 "" $R5
!macroend

; The machine's PATH into $PelloxPath; false (with a word in the details) when it cannot be
; read whole.
!macro PelloxReadPath UN
Function ${UN}PelloxReadPath
  ClearErrors
  ReadRegStr $PelloxPath HKLM "${PELLOX_ENVIRONMENT_KEY}" "Path"
  ${If} ${Errors}
    DetailPrint "The PATH cannot be read (missing, or longer than ${NSIS_MAX_STRLEN} characters): it is left as it is."
    Push 0
  ${Else}
    Push 1
  ${EndIf}
FunctionEnd
!macroend
!insertmacro PelloxReadPath ""
!insertmacro PelloxReadPath "un."

Function PelloxAddToPath
  StrCpy $PelloxEntry "$INSTDIR\${PELLOX_PATH_FOLDER}"
  Call PelloxReadPath
  Pop $R0
  ${If} $R0 == 0
    Return
  ${EndIf}
  ; Already there (put by hand, or left by another installation): nothing is added, and so
  ; nothing is taken off later.
  StrCpy $R0 $PelloxPath
  ${Do}
    !insertmacro PelloxNextEntry
    ${If} $R1 == $PelloxEntry
    ${OrIf} $R1 == "$PelloxEntry\"
      DetailPrint "$PelloxEntry is on the PATH already."
      Return
    ${EndIf}
  ${LoopUntil} $R2 == ""
  StrLen $R3 "$PelloxPath;$PelloxEntry"
  ${If} $R3 >= ${NSIS_MAX_STRLEN}
    DetailPrint "The PATH would be longer than ${NSIS_MAX_STRLEN} characters: $PelloxEntry is not put on it."
    Return
  ${EndIf}
  StrCpy $R4 $PelloxPath 1 -1
  ${If} $PelloxPath == ""
  ${OrIf} $R4 == ";"
    StrCpy $R3 "$PelloxPath$PelloxEntry"
  ${Else}
    StrCpy $R3 "$PelloxPath;$PelloxEntry"
  ${EndIf}
  ClearErrors
  WriteRegExpandStr HKLM "${PELLOX_ENVIRONMENT_KEY}" "Path" $R3
  ${If} ${Errors}
    DetailPrint "The PATH cannot be written: $PelloxEntry is not put on it."
    Return
  ${EndIf}
  ; What the uninstaller takes off again.
  WriteRegStr SHCTX "${PELLOX_UNINSTALL_KEY}" "PathEntry" $PelloxEntry
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  DetailPrint "Put $PelloxEntry on the PATH."
FunctionEnd

Function un.PelloxRemoveFromPath
  ReadRegStr $PelloxEntry SHCTX "${PELLOX_UNINSTALL_KEY}" "PathEntry"
  ${If} $PelloxEntry == ""
    Return  ; the installation put nothing on the PATH
  ${EndIf}
  Call un.PelloxReadPath
  Pop $R0
  ${If} $R0 == 0
    Return
  ${EndIf}
  StrCpy $R0 $PelloxPath
  StrCpy $R3 ""  ; the entries before it, each with its ";"
  ${Do}
    !insertmacro PelloxNextEntry
    ${If} $R1 == $PelloxEntry
      ; Off with one ";": the one after it, or (the last entry) the one before it.
      ${If} $R2 == ""
        StrCpy $R3 $R3 -1
      ${EndIf}
      WriteRegExpandStr HKLM "${PELLOX_ENVIRONMENT_KEY}" "Path" "$R3$R0"
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
      DetailPrint "Took $PelloxEntry off the PATH."
      Return
    ${EndIf}
    StrCpy $R3 "$R3$R1$R2"
  ${LoopUntil} $R2 == ""
  DetailPrint "$PelloxEntry is no longer on the PATH."
FunctionEnd

; At the end of the installation: the PATH entry when chosen, and the size that "Apps &
; features" shows (in KB).
!macro PelloxInstallExtras
  ${If} ${SectionIsSelected} ${PelloxPathSection}
    Call PelloxAddToPath
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${PELLOX_UNINSTALL_KEY}" "EstimatedSize" $0
!macroend

!macro PelloxUninstallExtras
  Call un.PelloxRemoveFromPath
!macroend

; Once the uninstaller is done: CPack takes away the installation's key under the maker's,
; and the maker's key goes too when nothing else is left in it.
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "${PELLOX_VENDOR_KEY}"
FunctionEnd
