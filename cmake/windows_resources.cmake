# Gives a Windows program the project's icon, version information (from project(VERSION)) and manifest.
function(brevita_windows_resources target description)
  set(BREVITA_RC_NAME ${target})
  set(BREVITA_RC_DESCRIPTION "${description}")
  set(BREVITA_RC_ICON ${CMAKE_SOURCE_DIR}/data/icons/BrevitaProof.ico)
  set(BREVITA_RC_MANIFEST ${CMAKE_BINARY_DIR}/resources/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/src/shell/app_win32.manifest.in ${BREVITA_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/src/shell/resources_win32.rc.in ${CMAKE_BINARY_DIR}/resources/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/resources/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${BREVITA_RC_ICON} ${BREVITA_RC_MANIFEST})
  if(MSVC) # the manifest is ours: the linker must not add its own
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
