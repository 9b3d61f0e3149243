# The Windows resources of the programs: the window's icon (src/resources/icon_130*.png
# packed into one .ico by tools/make-ico.sh) and the version information that Explorer's
# Properties show (name, version, maker, description), one .rc file a program from
# src/resources/program.rc.in.
#
#   pellox_windows_resources(TARGET NAME DESCRIPTION)
enable_language(RC)

set(PELLOX_MAKER "NewPellox developers")
set(PELLOX_COPYRIGHT "Copyright (c) 2026 The NewPellox developers, MIT License")
set(PELLOX_ICON "${CMAKE_BINARY_DIR}/newpellox.ico")
set(PELLOX_ICON_PICTURES)
foreach(size 16 32 48 64 128)
  list(APPEND PELLOX_ICON_PICTURES "${PROJECT_SOURCE_DIR}/src/resources/icon_130_${size}.png")
endforeach()
list(APPEND PELLOX_ICON_PICTURES "${PROJECT_SOURCE_DIR}/src/resources/icon_130.png")  # 256
add_custom_command(
  OUTPUT ${PELLOX_ICON}
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/make-ico.sh ${PELLOX_ICON} ${PELLOX_ICON_PICTURES}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make-ico.sh ${PELLOX_ICON_PICTURES}
  COMMENT "The programs' icon, newpellox.ico"
  VERBATIM)
add_custom_target(pellox_icon DEPENDS ${PELLOX_ICON})

function(pellox_windows_resources target name description)
  set(PELLOX_RC_NAME ${name})
  set(PELLOX_RC_DESCRIPTION ${description})
  set(PELLOX_RC_ICON ${PELLOX_ICON})
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
  configure_file(${PROJECT_SOURCE_DIR}/src/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon file; the build does not see that by itself.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${PELLOX_ICON})
  add_dependencies(${target} pellox_icon)
endfunction()
