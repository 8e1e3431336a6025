# The manual printer, a program of its own. Included from app/CMakeLists.txt.
add_executable(zebmanul ${CMAKE_CURRENT_LIST_DIR}/zebmanul.cpp)
target_include_directories(zebmanul PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zebmanul PRIVATE zeb_manual zeb_host)
target_compile_definitions(zebmanul PRIVATE ZEB_VERSION="${PROJECT_VERSION}")
install(TARGETS zebmanul RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/data/ORDER.FRM ${CMAKE_SOURCE_DIR}/data/ZEB.DOC DESTINATION share/zeb)
