# Dear ImGui 1.92 as static libraries, with the project's own configuration for every target:
# 32-bit ImWchar (characters beyond the BMP survive typing and pasting) and no demo windows.
set(IMGUI_DIR "${CMAKE_SOURCE_DIR}/third_party/imgui" CACHE PATH "Dear ImGui 1.92 sources (scripts/setup fetches them)")
if(NOT EXISTS "${IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui not found in ${IMGUI_DIR}: run scripts/setup, or pass -DIMGUI_DIR=/path/to/imgui")
endif()
file(STRINGS "${IMGUI_DIR}/imgui.h" imgui_version REGEX "^#define IMGUI_VERSION_NUM")
string(REGEX MATCH "[0-9]+" imgui_version "${imgui_version}")
if(imgui_version LESS 19200)
  message(FATAL_ERROR "Dear ImGui 1.92 or newer is needed; ${IMGUI_DIR} holds version number ${imgui_version}")
endif()

set(IMGUI_CORE_SOURCES
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/imgui_demo.cpp ${IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp)

function(brevita_imgui_library name)
  add_library(${name} STATIC ${IMGUI_CORE_SOURCES})
  target_include_directories(${name} SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/misc/cpp)
  target_compile_definitions(${name} PUBLIC IMGUI_USE_WCHAR32 IMGUI_DISABLE_DEMO_WINDOWS)
  if(WIN32)
    # Japanese input methods: the Win32 backend positions the composition window (MinGW leaves it off).
    target_compile_definitions(${name} PUBLIC IMGUI_ENABLE_WIN32_DEFAULT_IME_FUNCTIONS)
    target_link_libraries(${name} PUBLIC imm32)
  else()
    find_package(Freetype REQUIRED)
    target_sources(${name} PRIVATE ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)
    target_compile_definitions(${name} PUBLIC IMGUI_ENABLE_FREETYPE)
    target_link_libraries(${name} PUBLIC Freetype::Freetype)
  endif()
endfunction()

brevita_imgui_library(imgui)
