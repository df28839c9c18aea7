# The Windows package (cpack, or the target "package" in a Windows build): one ZIP,
# build/windows-x64/leiaute-cheque-<version>-windows-x64.zip (windows-x86 likewise), whose one
# folder holds leiaute-cheque.exe, the stand-in Quorvel.dll beside it (where the program looks
# first), the README and the licence.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME leiaute-cheque)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_SYSTEM_NAME windows-x86)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
