# CPack's External generator: the MSI of the staged files, made with wixl (msitools), beside the
# NSIS installer and the ZIP. Run by cpack, with CPACK_TEMPORARY_DIRECTORY holding the files as
# installed; the settings come from cmake/pacote-windows.cmake (CPACK_LEIAUTE_MSI_*).
#
# Every file is a component of its own, with a GUID derived from its path (stable from one
# version to the next, as Windows Installer needs). Quorvel.dll, the stand-in, is installed as
# substituta\Quorvel.dll, in a feature of its own: see packaging/msi/acoes.cpp for why.
file(GLOB_RECURSE arquivos RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER arquivos EXCLUDE REGEX "(^|/)[^/]*\\.json$")
# The top-level folder of the package, when there is one.
set(raiz "${CPACK_TEMPORARY_DIRECTORY}")
list(FIND arquivos "leiaute-cheque.exe" achado)
if(achado EQUAL -1)
  list(FILTER arquivos INCLUDE REGEX "^[^/]+/")
  list(GET arquivos 0 primeiro)
  string(REGEX REPLACE "/.*" "" topo "${primeiro}")
  set(raiz "${CPACK_TEMPORARY_DIRECTORY}/${topo}")
  file(GLOB_RECURSE arquivos RELATIVE "${raiz}" "${raiz}/*")
endif()
if(NOT "leiaute-cheque.exe" IN_LIST arquivos OR NOT "Quorvel.dll" IN_LIST arquivos)
  message(FATAL_ERROR "no leiaute-cheque.exe or Quorvel.dll staged in ${raiz}: ${arquivos}")
endif()
list(SORT arquivos)

if(CPACK_LEIAUTE_MSI_64)
  set(WIN64 yes)
  set(PROGRAM_FILES ProgramFiles64Folder)
  set(arquitetura x64)
else()
  set(WIN64 no)
  set(PROGRAM_FILES ProgramFilesFolder)
  set(arquitetura x86)
endif()
set(UPGRADE_CODE "${CPACK_LEIAUTE_MSI_UPGRADE_CODE}")
set(VERSAO "${CPACK_PACKAGE_VERSION}")
# The custom actions' DLL, copied here to be signed (the build's own copy stays as built), and
# named, as wixl takes the files, relative to the folder it runs in.
include("${CPACK_LEIAUTE_ASSINA}")
set(acoes "${CPACK_TOPLEVEL_DIRECTORY}/leiaute-msi-acoes.dll")
file(COPY_FILE "${CPACK_LEIAUTE_MSI_ACOES}" "${acoes}")
leiaute_assina("${acoes}" "leiaute-msi-acoes.dll")
file(RELATIVE_PATH ACOES "${raiz}" "${acoes}")
set(ICONE "leiaute-cheque.exe")

function(guid saida nome)
  string(UUID g NAMESPACE C518836E-3D9B-4827-A558-D1B38FF6A996 NAME "${arquitetura}/${nome}"
         TYPE SHA1 UPPER)
  set(${saida} ${g} PARENT_SCOPE)
endfunction()
guid(GUID_ATALHO "atalho")

# The files, folder by folder: each folder's components, then its subfolders'.
set(ARQUIVOS "")
set(REFERENCIAS "")
set(REFERENCIA_SUBSTITUTA "")
set(pastas_abertas "")
set(n 0)
foreach(arquivo IN LISTS arquivos)
  set(destino "${arquivo}")
  if(arquivo STREQUAL "Quorvel.dll")
    set(destino "substituta/Quorvel.dll")
  endif()
  get_filename_component(pasta "${destino}" DIRECTORY)
  get_filename_component(nome "${destino}" NAME)
  math(EXPR n "${n} + 1")
  guid(g "${destino}")
  set(componente "      <Component Id=\"c${n}\" Guid=\"${g}\" Win64=\"${WIN64}\">\n        <File Id=\"f${n}\" Name=\"${nome}\" Source=\"${arquivo}\" KeyPath=\"yes\"/>\n      </Component>\n")
  if(pasta STREQUAL "")
    string(APPEND ARQUIVOS "${componente}")
  else()
    string(MAKE_C_IDENTIFIER "d_${pasta}" id_pasta)
    list(APPEND pastas_abertas "${pasta}")
    string(APPEND conteudo_${id_pasta} "${componente}")
  endif()
  if(arquivo STREQUAL "Quorvel.dll")
    string(APPEND REFERENCIA_SUBSTITUTA "      <ComponentRef Id=\"c${n}\"/>\n")
  else()
    string(APPEND REFERENCIAS "      <ComponentRef Id=\"c${n}\"/>\n")
  endif()
endforeach()
list(REMOVE_DUPLICATES pastas_abertas)
foreach(pasta IN LISTS pastas_abertas)
  if(pasta MATCHES "/")
    message(FATAL_ERROR "the MSI takes one level of folders; ${pasta} is deeper")
  endif()
  string(MAKE_C_IDENTIFIER "d_${pasta}" id_pasta)
  string(APPEND ARQUIVOS "      <Directory Id=\"${id_pasta}\" Name=\"${pasta}\">\n${conteudo_${id_pasta}}      </Directory>\n")
endforeach()

set(wxs "${CPACK_TOPLEVEL_DIRECTORY}/leiaute-cheque.wxs")
configure_file("${CPACK_LEIAUTE_MSI_MODELO}" "${wxs}" @ONLY)
set(msi "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
execute_process(
  COMMAND "${CPACK_LEIAUTE_MSI_WIXL}" -a ${arquitetura} -o "${msi}" "${wxs}"
  WORKING_DIRECTORY "${raiz}"
  RESULT_VARIABLE resultado
  OUTPUT_VARIABLE saida
  ERROR_VARIABLE saida)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "wixl failed (${resultado}) on ${wxs}:\n${saida}")
endif()
# The Condition table, which wixl does not write: the feature "Substituta" (the stand-in) is
# left out with SUBSTITUTA=0, or when an earlier installation was given it and this one is given
# no SUBSTITUTA.
execute_process(
  COMMAND "${CPACK_LEIAUTE_MSI_MSIBUILD}" "${msi}"
    -q "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)"
    -q "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('Substituta', 0, 'SUBSTITUTA=\"0\" OR (NOT SUBSTITUTA AND SUBSTITUTA_ANTERIOR=\"0\")')"
  RESULT_VARIABLE resultado
  OUTPUT_VARIABLE saida
  ERROR_VARIABLE saida)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "msibuild failed (${resultado}) adding the Condition table to ${msi}:\n${saida}")
endif()
# Signed last, when the environment names a certificate (cmake/windows/assina.sh).
leiaute_assina("${msi}" "Alteração dos Leiautes de Cheque ${CPACK_PACKAGE_VERSION}")
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
