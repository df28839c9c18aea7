# CPack's pre-build script: every program and DLL staged for a package, signed before it is
# packed (the ZIP, the NSIS installer and the MSI then hold signed files).
include("${CPACK_LEIAUTE_ASSINA}")
if(NOT DEFINED ENV{LEIAUTE_CERTIFICADO} OR "$ENV{LEIAUTE_CERTIFICADO}" STREQUAL "")
  return()
endif()
file(GLOB_RECURSE arquivos "${CPACK_TEMPORARY_DIRECTORY}/*.exe" "${CPACK_TEMPORARY_DIRECTORY}/*.com"
     "${CPACK_TEMPORARY_DIRECTORY}/*.dll")
if(NOT arquivos)
  message(FATAL_ERROR "nothing to sign in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(arquivo IN LISTS arquivos)
  get_filename_component(nome "${arquivo}" NAME)
  leiaute_assina("${arquivo}" "${nome}")
endforeach()
