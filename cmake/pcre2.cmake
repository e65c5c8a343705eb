# PCRE2 (8-bit, Unicode, JIT) for the Windows build: compiled from Debian's pcre2 source package, which
# scripts/setup unpacks into third_party/pcre2. Defines the static library `pcre2-8`.
set(PCRE2_DIR "${CMAKE_SOURCE_DIR}/third_party/pcre2" CACHE PATH "PCRE2 sources (scripts/setup fetches them)")
if(NOT EXISTS "${PCRE2_DIR}/src/pcre2_compile.c")
  message(FATAL_ERROR "PCRE2 not found in ${PCRE2_DIR}: run scripts/setup, or pass -DPCRE2_DIR=/path/to/pcre2")
endif()

# What its configure script would write: pcre2.h from the generic one, and the default character tables. The
# configuration comes as definitions below (config.h.generic's values, with Unicode and the JIT on).
set(PCRE2_GENERATED ${CMAKE_BINARY_DIR}/pcre2-generated)
configure_file(${PCRE2_DIR}/src/pcre2.h.generic ${PCRE2_GENERATED}/pcre2.h COPYONLY)
configure_file(${PCRE2_DIR}/src/pcre2_chartables.c.dist ${PCRE2_GENERATED}/pcre2_chartables.c COPYONLY)

set(PCRE2_SOURCES ${PCRE2_GENERATED}/pcre2_chartables.c)
foreach(name auto_possess compile config context convert dfa_match error extuni find_bracket jit_compile maketables
             match match_data newline ord2utf pattern_info script_run serialize string_utils study substitute
             substring tables ucd valid_utf xclass) # pcre2_tables.c includes pcre2_ucptables.c
  list(APPEND PCRE2_SOURCES ${PCRE2_DIR}/src/pcre2_${name}.c)
endforeach()
add_library(pcre2-8 STATIC ${PCRE2_SOURCES})
target_include_directories(pcre2-8 SYSTEM PUBLIC ${PCRE2_GENERATED})
target_include_directories(pcre2-8 PRIVATE ${PCRE2_DIR}/src)
target_compile_definitions(pcre2-8 PUBLIC PCRE2_STATIC)
target_compile_definitions(pcre2-8 PRIVATE PCRE2_CODE_UNIT_WIDTH=8 SUPPORT_UNICODE SUPPORT_JIT HAVE_MEMMOVE
                                           HAVE_STDINT_H HAVE_INTTYPES_H HAVE_WINDOWS_H LINK_SIZE=2 NEWLINE_DEFAULT=2
                                           MATCH_LIMIT=10000000 MATCH_LIMIT_DEPTH=10000000 HEAP_LIMIT=20000000
                                           MAX_NAME_SIZE=32 MAX_NAME_COUNT=10000 PARENS_NEST_LIMIT=250)
# Its warnings are not ours to fix.
target_compile_options(pcre2-8 PRIVATE -w)
