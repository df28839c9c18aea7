# The shapes of our own targets: a library of a folder, a program, a test program. Our warnings
# are given here and nowhere else, so that no target of ours is built without them (and no
# target of GoogleTest's or Qt's is built with them).

include_guard(GLOBAL)

# The warnings of every target of ours. -Wshadow because a name that hides another of an
# enclosing scope (a member, a parameter, a lambda's own variable) reads as one thing and is
# another; the inner name is renamed, never the warning turned off.
function(leiaute_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
endfunction()

# A library of ours:
#   leiaute_biblioteca(nome [STATIC|SHARED|OBJECT|INTERFACE] [QT] [OCULTA]
#                      [FONTES ...] [POSIX ...] [WIN ...])
# FONTES are built everywhere, POSIX everywhere but Windows, WIN on Windows only: the folders
# keep one file per system for what the systems do differently. QT builds it with
# qt_add_library (AUTOMOC). OCULTA is for code that goes into the stand-in's shared library:
# position-independent, its symbols hidden unless marked for export. The folder's `include`,
# when there is one, is the library's public face (PUBLIC, INTERFACE for an interface
# library); what it links is said by the caller with target_link_libraries, PUBLIC or PRIVATE.
function(leiaute_biblioteca nome)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STATIC;SHARED;OBJECT;INTERFACE;QT;OCULTA" ""
                        "FONTES;POSIX;WIN")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "leiaute_biblioteca(${nome}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(tipo STATIC)
  foreach(t SHARED OBJECT INTERFACE)
    if(arg_${t})
      set(tipo ${t})
    endif()
  endforeach()
  set(fontes ${arg_FONTES})
  if(WIN32)
    list(APPEND fontes ${arg_WIN})
  else()
    list(APPEND fontes ${arg_POSIX})
  endif()
  if(arg_QT)
    qt_add_library(${nome} ${tipo} ${fontes})
  else()
    add_library(${nome} ${tipo} ${fontes})
  endif()
  set(visibilidade PUBLIC)
  if(tipo STREQUAL "INTERFACE")
    set(visibilidade INTERFACE)
  else()
    leiaute_warnings(${nome})
  endif()
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${nome} ${visibilidade} ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(arg_OCULTA)
    set_target_properties(${nome} PROPERTIES
      POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# An executable of ours that is neither the program nor a test: the simulated printer, the
# benchmark, the fuzzers, the drivers that the Windows tests run. QT builds it with
# qt_add_executable.
#   leiaute_executavel(nome [QT] fonte...)
function(leiaute_executavel nome)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "")
  if(arg_QT)
    qt_add_executable(${nome} ${arg_UNPARSED_ARGUMENTS})
  else()
    add_executable(${nome} ${arg_UNPARSED_ARGUMENTS})
  endif()
  leiaute_warnings(${nome})
endfunction()

# Paths that a program of ours needs when it runs (a program it starts, a library it loads, a
# data file it reads):
#   leiaute_caminhos(alvo NOME=valor ...)
# Each NOME is a `const char *const NOME` in namespace `caminho`, declared in "caminhos.h" and
# defined in one small generated unit; a value may be a generator expression. Not compile
# definitions: a path differs from one checkout to the next, and a definition that holds one
# makes every unit of the target differ too, so that the compiler cache cannot give another
# clone what this one compiled. Here only the small unit does.
function(leiaute_caminhos alvo)
  set(pasta ${CMAKE_CURRENT_BINARY_DIR}/${alvo}_caminhos)
  set(declaracoes "")
  set(definicoes "")
  foreach(par IN LISTS ARGN)
    string(FIND "${par}" "=" igual)
    if(igual LESS 1)
      message(FATAL_ERROR "leiaute_caminhos(${alvo}): \"${par}\" is not NOME=valor")
    endif()
    string(SUBSTRING "${par}" 0 ${igual} nome)
    math(EXPR depois "${igual} + 1")
    string(SUBSTRING "${par}" ${depois} -1 valor)
    string(APPEND declaracoes "extern const char *const ${nome};\n")
    string(APPEND definicoes "const char *const ${nome} = \"${valor}\";\n")
  endforeach()
  set(aviso "// Made by leiaute_caminhos() (cmake/leiaute.cmake) for ${alvo}; not to be edited.\n")
  file(GENERATE OUTPUT ${pasta}/caminhos.h CONTENT
    "${aviso}#pragma once\n\nnamespace caminho {\n${declaracoes}}  // namespace caminho\n")
  file(GENERATE OUTPUT ${pasta}/caminhos.cpp CONTENT
    "${aviso}#include \"caminhos.h\"\n\nnamespace caminho {\n${definicoes}}  // namespace caminho\n")
  target_sources(${alvo} PRIVATE ${pasta}/caminhos.cpp)
  target_include_directories(${alvo} PRIVATE ${pasta})
endfunction()

# A test program and its CTest tests:
#   leiaute_teste(nome FONTES ... [LIGA ...] [DEFINICOES ...] [CAMINHOS ...] [DEPENDE ...]
#                 [INCLUI_RAIZ]
#                 [QT] [SEM_DESCOBERTA | SO_PROGRAMA] [PREFIXO p]
#                 [AMBIENTE ...] [PROPRIEDADES ...] [LABELS ...])
# Every CTest name is <group>.<name>: the group is the test folder's name (LEIAUTE_GRUPO_TESTE
# when a folder sets another), the name GoogleTest's Suite.Test for a GoogleTest program (asked
# of it when ctest runs), or the program's name for one that is run whole (SEM_DESCOBERTA: a Qt
# Test program, for one). SO_PROGRAMA builds the program alone; its folder adds its tests. A
# program links GoogleTest's main unless it is QT (Qt Test). LIGA are linked
# privately, DEFINICOES are compile definitions (never a path: CAMINHOS, leiaute_caminhos() above, are
# for paths), DEPENDE targets built before it (what it runs
# or loads but does not link), INCLUI_RAIZ gives it the checkout's root as an include folder
# (for "tests/..." headers). AMBIENTE, PROPRIEDADES and LABELS go to every test it adds; PREFIXO
# replaces the group's "<group>." before discovered names.
function(leiaute_teste nome)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT;SEM_DESCOBERTA;SO_PROGRAMA;INCLUI_RAIZ" "PREFIXO"
    "FONTES;LIGA;DEFINICOES;CAMINHOS;DEPENDE;AMBIENTE;PROPRIEDADES;LABELS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "leiaute_teste(${nome}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_QT)
    leiaute_executavel(${nome} QT ${arg_FONTES})
    target_link_libraries(${nome} PRIVATE Qt6::Test)
  else()
    leiaute_executavel(${nome} ${arg_FONTES})
  endif()
  target_link_libraries(${nome} PRIVATE ${arg_LIGA})
  if(NOT arg_QT)
    target_link_libraries(${nome} PRIVATE GTest::gtest_main)
  endif()
  # A test program's own code is built for debugging (-Og) where the code it tests is optimized:
  # what a test measures is the program's or the libraries', and GoogleTest's expanded macros
  # at -O2 cost about twice the compile time for nothing a test shows.
  target_compile_options(${nome} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<NOT:$<CONFIG:Debug>>>:-Og>)
  if(arg_INCLUI_RAIZ)
    target_include_directories(${nome} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  if(arg_DEFINICOES)
    target_compile_definitions(${nome} PRIVATE ${arg_DEFINICOES})
  endif()
  if(arg_CAMINHOS)
    leiaute_caminhos(${nome} ${arg_CAMINHOS})
  endif()
  if(arg_QT)
    # Qt Test defines the build folder into each unit for QFINDTESTDATA, which no test of ours
    # uses; "." keeps the units the same in every clone.
    set_target_properties(${nome} PROPERTIES QT_TESTCASE_BUILDDIR ".")
  endif()
  if(arg_DEPENDE)
    add_dependencies(${nome} ${arg_DEPENDE})
  endif()
  if(arg_SO_PROGRAMA)
    return()
  endif()

  leiaute_grupo_teste(grupo)
  # Every test bears its group as a label too: `ctest -L <group>` runs one folder's tests.
  list(APPEND arg_LABELS ${grupo})
  if(arg_SEM_DESCOBERTA)
    add_test(NAME ${grupo}.${nome} COMMAND ${nome})
    if(arg_PROPRIEDADES)
      set_tests_properties(${grupo}.${nome} PROPERTIES ${arg_PROPRIEDADES})
    endif()
    # Lists, each given whole (set_tests_properties would take their items for pairs).
    if(arg_AMBIENTE)
      set_property(TEST ${grupo}.${nome} APPEND PROPERTY ENVIRONMENT ${arg_AMBIENTE})
    endif()
    if(arg_LABELS)
      set_property(TEST ${grupo}.${nome} APPEND PROPERTY LABELS ${arg_LABELS})
    endif()
    return()
  endif()
  set(prefixo "${grupo}.")
  if(DEFINED arg_PREFIXO)
    set(prefixo "${arg_PREFIXO}")
  endif()
  set(propriedades)
  if(arg_PROPRIEDADES)
    set(propriedades PROPERTIES ${arg_PROPRIEDADES})
  endif()
  # NO_PRETTY_VALUES: a parameterized case is named by its name suffix (or index), never by a
  # dump of its parameter's bytes, which CMake keeps after a named suffix.
  gtest_discover_tests(${nome} TEST_PREFIX "${prefixo}" NO_PRETTY_VALUES ${propriedades})
  # A program that was not built lists no tests: this one fails loudly instead (matched by the
  # same -R and -L as the program's own tests).
  add_test(NAME ${grupo}.${nome}
    COMMAND ${CMAKE_COMMAND} -DPROGRAMA=$<TARGET_FILE:${nome}> -DALVO=${nome}
      -P ${PROJECT_SOURCE_DIR}/cmake/programa_construido.cmake)
  set_property(TEST ${grupo}.${nome} APPEND PROPERTY LABELS ${arg_LABELS})
  # gtest_discover_tests hands its PROPERTIES on as one flat list, so a list value (two
  # variables, two labels) would lose all but its first item and take the rest for properties.
  # The lists are set here instead, on the tests the program gave (${nome}_TESTS), after them.
  # (cmake_parse_arguments keeps a ';' given inside one argument escaped: "a;b" is one item.)
  set(listas)
  if(arg_AMBIENTE)
    string(REPLACE "\\;" ";" itens "${arg_AMBIENTE}")
    string(APPEND listas " ENVIRONMENT [==[${itens}]==]")
  endif()
  if(arg_LABELS)
    string(REPLACE "\\;" ";" itens "${arg_LABELS}")
    string(APPEND listas " LABELS [==[${itens}]==]")
  endif()
  if(listas)
    set(arquivo ${CMAKE_CURRENT_BINARY_DIR}/${nome}_listas.cmake)
    file(GENERATE OUTPUT ${arquivo} CONTENT
      "if(${nome}_TESTS)\n  set_tests_properties(\${${nome}_TESTS} PROPERTIES${listas})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${arquivo})
  endif()
endfunction()

# The group of the tests of the current folder: LEIAUTE_GRUPO_TESTE, else the folder's name.
function(leiaute_grupo_teste var)
  if(DEFINED LEIAUTE_GRUPO_TESTE)
    set(${var} ${LEIAUTE_GRUPO_TESTE} PARENT_SCOPE)
  else()
    get_filename_component(pasta ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(${var} ${pasta} PARENT_SCOPE)
  endif()
endfunction()
