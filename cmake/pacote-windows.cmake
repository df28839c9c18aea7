# The Windows packages (cpack, or the target "package" in a Windows build), both of one content:
# leiaute-cheque.exe (the window; the command line too), leiaute-cheque.com (the same program for
# a console, which cmd and PowerShell find first), the stand-in Quorvel.dll beside them (where the
# program looks first; the installers set it aside in substituta\ when a maker's DLL is found or
# named), the README and the licence. Windows 7 SP1 and later; signed when given a certificate.
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.zip, one folder, for those who want no
#   installer (windows-x86 likewise);
# - build/windows-x64/leiaute-cheque-<version>-windows-x64.exe, an NSIS installer: Program Files,
#   a Start-menu shortcut named with the window's title, an uninstaller and its Add/Remove
#   Programs entry; /S installs or uninstalls silently; /QUORVEL_DLL= and /SEM_SUBSTITUTA
#   (cmake/windows/NSIS.template.in);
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
find_program(LEIAUTE_MSIBUILD msibuild)
if(LEIAUTE_WIXL AND LEIAUTE_MSIBUILD)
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
  set(CPACK_LEIAUTE_MSI_MSIBUILD ${LEIAUTE_MSIBUILD})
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
set(CPACK_NSIS_INSTALLED_ICON_NAME leiaute-cheque.exe)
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

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_LEIAUTE_64 ON)
else()
  set(CPACK_LEIAUTE_64 OFF)
endif()

# Our own NSIS template (cmake/windows/NSIS.template.in), found before CMake's (CPack looks in the
# module path): CPack's would need a dozen patches for what ours does plainly (Portuguese pages
# alone, no English on the progress page or the Start menu, the update's question with both
# versions, no downgrade even under /S, QuietUninstallString, the maker's DLL, the finish page,
# the signing of the uninstaller).
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/NSIS.template.in
               ${CMAKE_BINARY_DIR}/cpack-nsis/NSIS.template.in COPYONLY)
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/cpack-nsis)

# NSIS's Brazilian Portuguese texts name the program with a masculine article ("Instalação do
# $(^Name)", "O $(^NameDA) foi instalado"); the program's name, "Alteração ...", is feminine. A
# copy with the article and the participles in the feminine, made from the NSIS installed here;
# tests/windows_wine/instalador.sh checks that no masculine form is left.
find_path(LEIAUTE_NSIS_IDIOMAS PortugueseBR.nlf
  PATHS "/usr/share/nsis/Contrib/Language files" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT LEIAUTE_NSIS_IDIOMAS)
  message(FATAL_ERROR "NSIS's PortugueseBR.nlf not found (is Debian's nsis installed?)")
endif()
set(CPACK_LEIAUTE_NSIS_IDIOMA ${CMAKE_BINARY_DIR}/cpack-nsis/idioma)
foreach(arquivo PortugueseBR.nlf PortugueseBR.nsh)
  file(READ "${LEIAUTE_NSIS_IDIOMAS}/${arquivo}" texto)
  foreach(par
      "do $(^Name|da $(^Name"
      " o $(^Name| a $(^Name"
      "\"O $(^Name|\"A $(^Name"
      "\nO $(^Name|\nA $(^Name"
      "NameDA) será instalado|NameDA) será instalada"
      "NameDA) será desinstalado|NameDA) será desinstalada"
      "NameDA) está sendo instalado|NameDA) está sendo instalada"
      "NameDA) está sendo desinstalado|NameDA) está sendo desinstalada"
      "NameDA) foi instalado|NameDA) foi instalada"
      "NameDA) foi desinstalado|NameDA) foi desinstalada")
    string(REPLACE "|" ";" par "${par}")
    list(GET par 0 de)
    list(GET par 1 para)
    string(REPLACE "${de}" "${para}" texto "${texto}")
  endforeach()
  file(WRITE "${CPACK_LEIAUTE_NSIS_IDIOMA}/${arquivo}" "${texto}")
endforeach()

# Signing (cmake/windows/assina.sh, with the certificate that the environment names when cpack
# runs; nothing without one): every program and DLL staged for the packages before they are
# packed, the NSIS installer and its uninstaller as makensis makes them, the MSI as it is made
# (packaging/msi/msi.cmake) with its custom actions' DLL.
set(CPACK_LEIAUTE_ASSINA_SH ${PROJECT_SOURCE_DIR}/cmake/windows/assina.sh)
set(CPACK_LEIAUTE_ASSINA ${PROJECT_SOURCE_DIR}/cmake/windows/assinatura.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/windows/assina-preparados.cmake)
include(CPack)
