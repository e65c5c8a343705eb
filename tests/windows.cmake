# The Windows test binaries, run under Wine by wine_test.py (the CTest tests of the cross build run on Linux).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
add_subdirectory(${GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(brevita_test_support STATIC support/test_service.cpp support/test_service_win32.cpp)
target_include_directories(brevita_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brevita_test_support PUBLIC gtest nlohmann_json::nlohmann_json winhttp)

add_executable(client_tests api_key_test.cpp proofreading_test.cpp explanation_test.cpp transport_test.cpp integrity_test.cpp
  files_test.cpp files_win32_test.cpp usage_test.cpp check_in_parts_test.cpp)
target_link_libraries(client_tests PRIVATE brevita_client brevita_check_parts brevita_test_support gtest_main)

add_executable(trust_ca support/trust_ca_win32.cpp)
target_link_libraries(trust_ca PRIVATE crypt32)
add_executable(post_chars support/post_chars_win32.cpp)

find_program(BREVITA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(BREVITA_PYTHON python3 REQUIRED)
set(WINE_TEST ${BREVITA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/wine_test.py ${CMAKE_BINARY_DIR})
# One fresh Wine prefix per run, shared by the tests that follow.
add_test(NAME wine_prefix COMMAND ${WINE_TEST} prefix)
add_test(NAME wine_client COMMAND ${WINE_TEST} client)
add_test(NAME wine_window COMMAND ${WINE_TEST} window)
add_test(NAME wine_local_check COMMAND ${WINE_TEST} local)
add_test(NAME wine_fix_diff COMMAND ${WINE_TEST} fixdiff)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
set_tests_properties(wine_client wine_window wine_local_check wine_fix_diff PROPERTIES FIXTURES_REQUIRED wine
  TIMEOUT 300)
add_test(NAME windows_imports
  COMMAND ${BREVITA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports.py
          $<TARGET_FILE:BrevitaProof> $<TARGET_FILE:brevita-check>)

# The Markdown renderer on the Windows build of MD4C, and its tables placed as grids.
add_executable(markdown_tests markdown_test.cpp file_name_test.cpp advice_grid_place_test.cpp)
target_link_libraries(markdown_tests PRIVATE brevita_markdown brevita_screen gtest_main)
add_test(NAME wine_markdown COMMAND ${WINE_TEST} markdown)
set_tests_properties(wine_markdown PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180)
# A team's dictionary on the Windows builds of yaml-cpp and PCRE2 (its JIT too), and through brevita-check.exe.
add_executable(dictionary_tests dictionary_test.cpp)
target_include_directories(dictionary_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(dictionary_tests PRIVATE brevita_lint brevita_suggestions gtest_main)
# A Windows without any Japanese font: a prefix of its own (no fixture), where the window says so in one line.
add_test(NAME wine_nofont COMMAND ${WINE_TEST} nofont)
set_tests_properties(wine_nofont PROPERTIES TIMEOUT 300)
# A serif (Mincho) Japanese face listed first and a sans one: the window draws in the sans one.
add_test(NAME wine_font_choice COMMAND ${WINE_TEST} fontchoice)
set_tests_properties(wine_font_choice PROPERTIES TIMEOUT 300)
add_test(NAME wine_language_server COMMAND ${WINE_TEST} lsp)
set_tests_properties(wine_language_server PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
add_test(NAME wine_dictionary COMMAND ${WINE_TEST} dictionary)
set_tests_properties(wine_dictionary PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
# Word splitting from threads that come and go, on MeCab built for Windows.
add_executable(lint_words_tests lint_words_test.cpp)
target_link_libraries(lint_words_tests PRIVATE brevita_lint gtest_main)
add_test(NAME wine_lint_words COMMAND ${WINE_TEST} words)
set_tests_properties(wine_lint_words PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180)
# Eight starts with a 4,000-character article (command line or draft), each pasted whole ten times, fixed with
# すべて修正 and closed: the lint workers' threads start and end throughout.
add_test(NAME wine_article COMMAND ${WINE_TEST} article)
set_tests_properties(wine_article PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
# The zip users unpack, and the program's icon, version information and manifest as Windows reads them.
add_test(NAME windows_package
  COMMAND ${BREVITA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/package_test.py windows ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(windows_package PROPERTIES TIMEOUT 300)
