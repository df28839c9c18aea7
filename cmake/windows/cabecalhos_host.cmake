# The header-only packages (nlohmann JSON, CLI11) of this machine, for a cross build: their
# headers are the same for any target, but their own config files name /usr/include, which
# would put the host's C library headers before mingw's. A folder of the build tree holds a
# link to each package's header folder alone, and an imported target points there.
function(leiaute_cabecalhos_host alvo pasta)
  set(raiz ${CMAKE_BINARY_DIR}/cabecalhos_host)
  file(MAKE_DIRECTORY ${raiz})
  file(CREATE_LINK /usr/include/${pasta} ${raiz}/${pasta} SYMBOLIC)
  if(NOT TARGET ${alvo})
    add_library(${alvo} INTERFACE IMPORTED)
    set_target_properties(${alvo} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${raiz})
  endif()
endfunction()
