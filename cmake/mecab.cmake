# MeCab for the Windows build: compiled from Debian's mecab source package (scripts/setup unpacks it into
# third_party/mecab), with the IPADIC files Debian's own tools compiled copied into an `ipadic` folder beside the exe.
set(MECAB_DIR "${CMAKE_SOURCE_DIR}/third_party/mecab" CACHE PATH "MeCab 0.996 sources (scripts/setup fetches them)")
set(MECAB_DICTIONARY_SOURCE /var/lib/mecab/dic/ipadic-utf8 CACHE PATH "Debian's compiled IPADIC (UTF-8)")
set(MECAB_DICTIONARY_FILES char.bin dicrc matrix.bin sys.dic unk.dic)

if(NOT EXISTS "${MECAB_DIR}/src/tagger.cpp" OR NOT EXISTS "${MECAB_DICTIONARY_SOURCE}/sys.dic")
  message(WARNING "MeCab's sources or IPADIC not found: the word-class lint rules are off in this build")
  target_sources(brevita_lint PRIVATE src/text/lint/words_none.cpp src/text/lint/words_folder_win32.cpp)
  return()
endif()

# What the tagger needs: no command-line tools, no dictionary compiler, no training.
set(MECAB_SOURCES)
foreach(name char_property connector context_id dictionary dictionary_rewriter feature_index iconv_utils libmecab
             nbest_generator param string_buffer tagger tokenizer utils viterbi writer)
  list(APPEND MECAB_SOURCES ${MECAB_DIR}/src/${name}.cpp)
endforeach()
add_library(mecab STATIC ${MECAB_SOURCES})
# Written for C++03 (it uses `register`); its warnings are not ours to fix.
set_target_properties(mecab PROPERTIES CXX_STANDARD 11)
target_compile_options(mecab PRIVATE -w)
target_include_directories(mecab SYSTEM PUBLIC ${MECAB_DIR}/src)
# What its configure script would put in config.h, for Windows. The resource file is always given (-r), so the
# default path is never read. DLL_EXPORT is mecab.h's only spelling without dllimport (see lint/words_mecab.cpp).
target_compile_definitions(mecab PRIVATE DIC_VERSION=102 VERSION="0.996" PACKAGE="mecab" MECAB_DEFAULT_RC="mecabrc"
                                         HAVE_WINDOWS_H HAVE_UNSIGNED_LONG_LONG_INT UNICODE _UNICODE
                                         _stdcall=__stdcall DLL_EXPORT)
target_link_libraries(mecab PUBLIC advapi32)

target_sources(brevita_lint PRIVATE src/text/lint/words_mecab.cpp src/text/lint/words_folder_win32.cpp)
target_link_libraries(brevita_lint PRIVATE mecab)

set(ipadic_outputs)
foreach(file ${MECAB_DICTIONARY_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/ipadic/${file}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MECAB_DICTIONARY_SOURCE}/${file} ${CMAKE_BINARY_DIR}/ipadic/${file}
    DEPENDS ${MECAB_DICTIONARY_SOURCE}/${file})
  list(APPEND ipadic_outputs ${CMAKE_BINARY_DIR}/ipadic/${file})
endforeach()
add_custom_target(ipadic ALL DEPENDS ${ipadic_outputs})
add_dependencies(brevita_lint ipadic)
