# The Windows packages (cpack, or the target "package" in a Windows build), both of one content:
# leiaute-cheque.exe (the window; the command line too), leiaute-cheque.com (the same program for
# a console, which cmd and PowerShell find first), the stand-in Quorvel.dll beside them (where the
# program looks first), the README and the licence.
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.zip, one folder, for those who want no
#   installer (windows-x86 likewise);
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.exe, an NSIS installer: Program Files,
#   a Start-menu shortcut named with the window's title, an uninstaller and its Add/Remove
#   Programs entry; /S installs or uninstalls silently;
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.msi, the same for Windows Installer
#   (msiexec /i ... /qn), made with wixl where it is installed (packaging/msi).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
# A sample to look at, under the program's folder: never where the shortcut starts the window,
# so that it cannot reach a real printer by accident.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/exemplos/LEIAUTE.TXT DESTINATION exemplo)

set(CPACK_GENERATOR ZIP NSIS)

# The MSI (packaging/msi), when Debian's wixl is here: CPack's External generator runs
# packaging/msi/msi.cmake on the staged files. Its custom actions' DLL is built with the program.
find_program(LEIAUTE_WIXL wixl)
if(LEIAUTE_WIXL)
  leiaute_biblioteca(leiaute_msi_acoes SHARED FONTES ${PROJECT_SOURCE_DIR}/packaging/msi/acoes.cpp)
  target_link_libraries(leiaute_msi_acoes PRIVATE msi version)
  target_compile_definitions(leiaute_msi_acoes PRIVATE UNICODE _UNICODE)
  set_target_properties(leiaute_msi_acoes PROPERTIES
    PREFIX ""
    OUTPUT_NAME leiaute-msi-acoes
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/msi)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(leiaute_msi_acoes PRIVATE -Wl,--kill-at)  # entry points by plain name
  endif()
  list(APPEND CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/msi/msi.cmake)
  set(CPACK_LEIAUTE_MSI_WIXL ${LEIAUTE_WIXL})
  set(CPACK_LEIAUTE_MSI_MODELO ${PROJECT_SOURCE_DIR}/packaging/msi/leiaute-cheque.wxs.in)
  set(CPACK_LEIAUTE_MSI_ACOES ${CMAKE_BINARY_DIR}/msi/leiaute-msi-acoes.dll)
  # Fixed for ever, one for each architecture: what tells Windows Installer that a package is
  # a version of this program.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_LEIAUTE_MSI_64 ON)
    set(CPACK_LEIAUTE_MSI_UPGRADE_CODE 20640AC0-D85E-4583-828E-64F3C958A3B4)
  else()
    set(CPACK_LEIAUTE_MSI_64 OFF)
    set(CPACK_LEIAUTE_MSI_UPGRADE_CODE 7959EB47-E692-473E-B11A-2046DC4F23F7)
  endif()
endif()
set(CPACK_PACKAGE_NAME leiaute-cheque)
set(CPACK_PACKAGE_VENDOR "Leiaute de Cheque")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_SYSTEM_NAME windows-x86)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

set(LEIAUTE_TITULO "Alteração dos Leiautes de Cheque")
set(CPACK_PACKAGE_INSTALL_DIRECTORY leiaute-cheque)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY leiaute-cheque)
set(CPACK_NSIS_PACKAGE_NAME "${LEIAUTE_TITULO}")
set(CPACK_NSIS_DISPLAY_NAME "${LEIAUTE_TITULO}")
# The Start-menu folder and, in it, the shortcut to the window, named with its title.
set(CPACK_PACKAGE_EXECUTABLES leiaute-cheque "${LEIAUTE_TITULO}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The window reads LEIAUTE.TXT from its current folder, and Program Files is no place for the
# operator's file: the shortcut starts it in the shared Documents folder (the installer runs for
# all users), made again over the one that CPack makes in the program's folder.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath '$DOCUMENTS'
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\${LEIAUTE_TITULO}.lnk' '$INSTDIR\\leiaute-cheque.exe'
  SetOutPath '$INSTDIR'")
set(CPACK_NSIS_INSTALLED_ICON_NAME leiaute-cheque.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The printer maker's Quorvel.dll is never replaced nor removed (cmake/windows/dll-do-fabricante.nsh):
# set aside before the files are written, put back after; the stand-in then goes to substituta\.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "
  !insertmacro LeiauteGuardaDllDoFabricante '$INSTDIR'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  !insertmacro LeiauteDevolveDllDoFabricante '$INSTDIR'")
# CPack's uninstaller removes the program's key under the publisher's but leaves the publisher's
# key itself, empty; the start-menu folder is found again from the Uninstall entry.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  !insertmacro LeiauteGuardaDllDoFabricante '$INSTDIR'
  !insertmacro LeiauteRemoveSubstitutaAParte '$INSTDIR'
  DeleteRegKey SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}\\leiaute-cheque'
  DeleteRegKey /ifempty SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}'")
# The project's licence on the licence page.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The installer and uninstaller bear the program's icon (window/win32/CMakeLists.txt makes it).
set(CPACK_NSIS_MUI_ICON ${LEIAUTE_ICONE_ICO})
set(CPACK_NSIS_MUI_UNIICON ${LEIAUTE_ICONE_ICO})
# A 64-bit program goes into the 64-bit Program Files, from a 64-bit installer (the 32-bit stub
# would write into Program Files (x86) and the 32-bit registry view). The 32-bit installer is
# NSIS's x86 target, Unicode so that the title keeps its accents.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
else()
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
  set(CPACK_NSIS_DEFINES "Unicode true")
endif()
string(APPEND CPACK_NSIS_DEFINES "
!include '${PROJECT_SOURCE_DIR}/cmake/windows/dll-do-fabricante.nsh'")

# CPack's own NSIS template, with three changes, found before CMake's (CPack looks in the module
# path): the pages in Brazilian Portuguese alone; the question before an update, and its failure,
# in Portuguese; the maker's DLL set aside before the old version's uninstaller runs (which,
# from versions before this rule, would remove it).
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in leiaute_nsis)
foreach(trecho
    "  !insertmacro MUI_LANGUAGE \"English\" ;first language is the default language\n"
    "@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\\n$\\nDo you want to uninstall the old version before installing the new one?"
    "\"Uninstall failed.\""
    "  ExecWait '\"$0\" /S _?=$3'"
    "@CPACK_NSIS_DELETE_DIRECTORIES@\n")
  string(FIND "${leiaute_nsis}" "${trecho}" onde)
  if(onde EQUAL -1)
    message(FATAL_ERROR "CMake's NSIS template lacks «${trecho}»: see cmake/pacote-windows.cmake")
  endif()
endforeach()
string(REGEX REPLACE "  !insertmacro MUI_LANGUAGE \"English\"[^\n]*\n(  !insertmacro MUI_LANGUAGE \"[A-Za-z]+\"\n)*"
       "  !insertmacro MUI_LANGUAGE \"PortugueseBR\"\n" leiaute_nsis "${leiaute_nsis}")
string(REPLACE
  "@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\\n$\\nDo you want to uninstall the old version before installing the new one?"
  "@CPACK_NSIS_PACKAGE_NAME@ já está instalado.$\\n$\\nDesinstalar a versão anterior antes de instalar esta?"
  leiaute_nsis "${leiaute_nsis}")
string(REPLACE "\"Uninstall failed.\"" "\"A desinstalação da versão anterior falhou.\""
       leiaute_nsis "${leiaute_nsis}")
string(REPLACE "  ExecWait '\"$0\" /S _?=$3'"
       "  !insertmacro LeiauteGuardaDllDoFabricante '$3'\n  ExecWait '\"$0\" /S _?=$3'"
       leiaute_nsis "${leiaute_nsis}")
string(REPLACE "@CPACK_NSIS_DELETE_DIRECTORIES@\n"
       "@CPACK_NSIS_DELETE_DIRECTORIES@\n  !insertmacro LeiauteDevolveDllDoFabricanteAoDesinstalar '$INSTDIR'\n"
       leiaute_nsis "${leiaute_nsis}")
file(WRITE ${CMAKE_BINARY_DIR}/cpack-nsis/NSIS.template.in "${leiaute_nsis}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/cpack-nsis)
include(CPack)
