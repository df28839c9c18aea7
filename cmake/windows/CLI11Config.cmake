include(${CMAKE_CURRENT_LIST_DIR}/cabecalhos_host.cmake)
leiaute_cabecalhos_host(CLI11::CLI11 CLI)
