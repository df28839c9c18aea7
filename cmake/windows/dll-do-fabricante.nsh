; The printer maker's Quorvel.dll, kept by the installer and the uninstaller: a Quorvel.dll in the
; program's folder that does not bear the stand-in's version resource (InternalName
; "leiaute-cheque-substituta") is the maker's. It is set aside before any file is written or
; removed and put back afterwards; the stand-in of this version then goes to substituta\. A
; maker's DLL in the system folder or named at installation is used where it is, and the
; stand-in waits in substituta\ too (cmake/windows/NSIS.template.in).
!include LogicLib.nsh

; $R9 = the machine of the program file FILE (0x8664, 0x14C, ...), 0 when it is none.
!macro LeiauteMaquina FILE
  Push $R0
  Push $R1
  Push $R2
  StrCpy $R9 0
  ClearErrors
  FileOpen $R0 "${FILE}" r
  ${IfNot} ${Errors}
    FileReadByte $R0 $R1
    FileReadByte $R0 $R2
    ${If} $R1 = 77   ; "MZ"
    ${AndIf} $R2 = 90
      FileSeek $R0 0x3C SET
      FileReadByte $R0 $R1
      FileReadByte $R0 $R2
      IntOp $R2 $R2 << 8
      IntOp $R1 $R1 | $R2
      FileReadByte $R0 $R2
      IntOp $R2 $R2 << 16
      IntOp $R1 $R1 | $R2
      FileSeek $R0 $R1 SET
      FileReadWord $R0 $R2      ; "PE" (0x4550), little-endian
      ${If} $R2 = 0x4550
        FileReadWord $R0 $R2    ; the rest of the signature, 0
        FileReadWord $R0 $R9
      ${EndIf}
    ${EndIf}
    FileClose $R0
  ${EndIf}
  Pop $R2
  Pop $R1
  Pop $R0
!macroend

; After the files, where this version's stand-in goes. Beside the program only when no maker's
; DLL would be passed over for it: one set aside from there goes back in its place; one named
; (/QUORVEL_DLL=, now or at an earlier install: $DLL_INDICADA) or of the program's bitness
; (MAQUINA) in the system folder, which the program's lookup reaches after its own folder, is
; used as it is; the stand-in then waits in substituta\. With /SEM_SUBSTITUTA
; ($SEM_SUBSTITUTA = 1) it goes altogether.
!macro LeiauteColocaSubstituta FOLDER
  ${If} ${FileExists} "${FOLDER}\Quorvel.dll.fabricante"
    !insertmacro LeiauteDevolveDllDoFabricante "${FOLDER}"
    DetailPrint "Mantida a Quorvel.dll do fabricante em ${FOLDER}"
  ${Else}
    StrCpy $R8 ""
    ${If} $DLL_INDICADA != ""
      StrCpy $R8 $DLL_INDICADA
    ${ElseIf} ${FileExists} "$SYSDIR\Quorvel.dll"
      !insertmacro LeiauteMaquina "$SYSDIR\Quorvel.dll"
      ${If} $R9 = ${MAQUINA}
        !insertmacro LeiauteEhSubstituta "$SYSDIR\Quorvel.dll"
        ${If} $R9 != 1
          StrCpy $R8 "$SYSDIR\Quorvel.dll"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ${If} $SEM_SUBSTITUTA == 1
      Delete "${FOLDER}\Quorvel.dll"
    ${ElseIf} $R8 != ""
      CreateDirectory "${FOLDER}\substituta"
      Delete "${FOLDER}\substituta\Quorvel.dll"
      Rename "${FOLDER}\Quorvel.dll" "${FOLDER}\substituta\Quorvel.dll"
    ${EndIf}
    ${If} $R8 != ""
      DetailPrint "Biblioteca de comunicação com o ECF: a do fabricante, $R8"
    ${EndIf}
    ${If} $R8 == ""
      !insertmacro LeiauteRemoveSubstitutaAParte "${FOLDER}"
    ${EndIf}
  ${EndIf}
  ${If} $SEM_SUBSTITUTA == 1
    !insertmacro LeiauteRemoveSubstitutaAParte "${FOLDER}"
  ${EndIf}
!macroend

; $R9 = 1 when FILE is the stand-in, 0 otherwise (another DLL, no version resource, no file).
!macro LeiauteEhSubstituta FILE
  Push $R5
  Push $R6
  Push $R7
  Push $R8
  StrCpy $R9 0
  System::Call 'version::GetFileVersionInfoSizeW(w "${FILE}", *i .R5) i .R6'
  ${If} $R6 != 0
    System::Alloc $R6
    Pop $R7
    System::Call 'version::GetFileVersionInfoW(w "${FILE}", i 0, i R6, p R7) i .R5'
    ${If} $R5 != 0
      System::Call 'version::VerQueryValueW(p R7, w "\StringFileInfo\041604B0\InternalName", *p .R5, *i .R8) i .R6'
      ${If} $R6 != 0
        System::Call '*$R5(&w64 .R8)'
        ${If} $R8 == "leiaute-cheque-substituta"
          StrCpy $R9 1
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Free $R7
  ${EndIf}
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
!macroend

; Before the files: the maker's DLL renamed to Quorvel.dll.fabricante (unless one is set aside
; already, from a run that did not end).
!macro LeiauteGuardaDllDoFabricante FOLDER
  ${If} ${FileExists} "${FOLDER}\Quorvel.dll"
  ${AndIfNot} ${FileExists} "${FOLDER}\Quorvel.dll.fabricante"
    !insertmacro LeiauteEhSubstituta "${FOLDER}\Quorvel.dll"
    ${If} $R9 != 1
      ClearErrors
      Rename "${FOLDER}\Quorvel.dll" "${FOLDER}\Quorvel.dll.fabricante"
      ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "Não foi possível pôr de lado a Quorvel.dll do fabricante em ${FOLDER}: feche os programas que a usam e tente de novo. Nada foi alterado." /SD IDOK
        Abort
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; After the files are installed: the stand-in to substituta\, the maker's DLL back in its place.
; With no maker's DLL, a stand-in left in substituta\ by an earlier install goes.
!macro LeiauteDevolveDllDoFabricante FOLDER
  ${If} ${FileExists} "${FOLDER}\Quorvel.dll.fabricante"
    CreateDirectory "${FOLDER}\substituta"
    Delete "${FOLDER}\substituta\Quorvel.dll"
    Rename "${FOLDER}\Quorvel.dll" "${FOLDER}\substituta\Quorvel.dll"
    Delete "${FOLDER}\Quorvel.dll"
    Rename "${FOLDER}\Quorvel.dll.fabricante" "${FOLDER}\Quorvel.dll"
  ${Else}
    !insertmacro LeiauteRemoveSubstitutaAParte "${FOLDER}"
  ${EndIf}
!macroend

; The stand-in set apart in substituta\, removed (only when it is the stand-in).
!macro LeiauteRemoveSubstitutaAParte FOLDER
  ${If} ${FileExists} "${FOLDER}\substituta\Quorvel.dll"
    !insertmacro LeiauteEhSubstituta "${FOLDER}\substituta\Quorvel.dll"
    ${If} $R9 == 1
      Delete "${FOLDER}\substituta\Quorvel.dll"
    ${EndIf}
  ${EndIf}
  RMDir "${FOLDER}\substituta"
!macroend

; After the uninstaller removed the program's files: the maker's DLL back in its place (the
; folder stays, holding it).
!macro LeiauteDevolveDllDoFabricanteAoDesinstalar FOLDER
  ${If} ${FileExists} "${FOLDER}\Quorvel.dll.fabricante"
    Rename "${FOLDER}\Quorvel.dll.fabricante" "${FOLDER}\Quorvel.dll"
  ${EndIf}
!macroend
