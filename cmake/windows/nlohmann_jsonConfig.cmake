include(${CMAKE_CURRENT_LIST_DIR}/cabecalhos_host.cmake)
leiaute_cabecalhos_host(nlohmann_json::nlohmann_json nlohmann)
