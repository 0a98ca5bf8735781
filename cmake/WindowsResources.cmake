# The version resource and the icon of a Windows program. The icon is made from
# our SVG at build time (sizes 16 to 256), so no binary icon is kept in the tree.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

set(LANGSET_ICON ${CMAKE_BINARY_DIR}/langset.ico)
if(NOT TARGET langset_icon)
  set(pngs)
  foreach(size 16 32 48 256)
    set(png ${CMAKE_BINARY_DIR}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/packaging/emulationsetup.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/emulationsetup.svg VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  add_custom_command(OUTPUT ${LANGSET_ICON}
    COMMAND ${ICOTOOL} -c -o ${LANGSET_ICON} ${pngs}
    DEPENDS ${pngs} VERBATIM)
  add_custom_target(langset_icon DEPENDS ${LANGSET_ICON})
endif()

# langset_windows_resources(TARGET NAME DESCRIPTION [MANIFEST])
function(langset_windows_resources target name description)
  set(LANGSET_RC_MANIFEST "")
  if(ARGC GREATER 3)
    set(LANGSET_RC_MANIFEST "1 24 \"${ARGV3}\"")  # RT_MANIFEST
  endif()
  set(LANGSET_RC_NAME ${name})
  set(LANGSET_RC_DESCRIPTION ${description})
  set(LANGSET_RC_ICON ${LANGSET_ICON})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${LANGSET_ICON};${ARGV3}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} langset_icon)
endfunction()
