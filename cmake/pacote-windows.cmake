# The Windows packages (cpack, or the target "package" in a Windows build), both of one content:
# leiaute-cheque.exe (the window; the command line too), leiaute-cheque.com (the same program for
# a console, which cmd and PowerShell find first), the stand-in Quorvel.dll beside them (where the
# program looks first), the README and the licence.
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.zip, one folder, for those who want no
#   installer (windows-x86 likewise);
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.exe, an NSIS installer: Program Files,
#   a Start-menu shortcut named with the window's title, an uninstaller and its Add/Remove
#   Programs entry; /S installs or uninstalls silently.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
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
# CPack's uninstaller removes the program's key under the publisher's but leaves the publisher's
# key itself, empty; the start-menu folder is found again from the Uninstall entry.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  DeleteRegKey SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}\\leiaute-cheque'
  DeleteRegKey /ifempty SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}'")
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
include(CPack)
