# The launcher for the build tree and the install rules: executable, pictures,
# launcher, desktop entry and icon.
include(GNUInstallDirs)

set(PADWATCH_LAUNCHER_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../launcher/padwatch.in)
set(PADWATCH_DESKTOP_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../launcher/padwatch.desktop.in)
get_filename_component(PADWATCH_LAUNCHER_TEMPLATE ${PADWATCH_LAUNCHER_TEMPLATE} ABSOLUTE)
get_filename_component(PADWATCH_DESKTOP_TEMPLATE ${PADWATCH_DESKTOP_TEMPLATE} ABSOLUTE)

# Build tree: <build>/padwatch-launch runs <build>/padwatch from the source pictures.
include(${CMAKE_CURRENT_LIST_DIR}/shell_quote.cmake)
padwatch_shell_quote(PADWATCH_LAUNCH_DATA_DIR_SH "${PADWATCH_DATA_DIR}")
padwatch_shell_quote(PADWATCH_LAUNCH_EXECUTABLE_SH "$<TARGET_FILE:padwatch>")
configure_file(${PADWATCH_LAUNCHER_TEMPLATE} ${CMAKE_BINARY_DIR}/launcher/padwatch-launch.gen @ONLY)
file(GENERATE
  OUTPUT ${CMAKE_BINARY_DIR}/padwatch-launch
  INPUT ${CMAKE_BINARY_DIR}/launcher/padwatch-launch.gen
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Desktop icons, remade whenever the pad picture changes.
set(PADWATCH_ICON_SIZES 48 64 128)
set(PADWATCH_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(padwatch_icon_files)
foreach(size ${PADWATCH_ICON_SIZES})
  list(APPEND padwatch_icon_files ${PADWATCH_ICON_DIR}/padwatch-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${padwatch_icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PADWATCH_ICON_DIR}
  COMMAND padwatch_make_icon ${PADWATCH_DATA_DIR}/${PADWATCH_PAD_PICTURE} ${PADWATCH_ICON_DIR} ${PADWATCH_ICON_SIZES}
  DEPENDS padwatch_make_icon ${PADWATCH_DATA_DIR}/${PADWATCH_PAD_PICTURE}
  COMMENT "Making the desktop icons from the pad picture"
  VERBATIM)
add_custom_target(padwatch_icons ALL DEPENDS ${padwatch_icon_files})

# Install tree.
set(PADWATCH_INSTALL_PKGDATADIR ${CMAKE_INSTALL_DATADIR}/padwatch)
set(PADWATCH_INSTALL_PKGLIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/padwatch)

install(TARGETS padwatch RUNTIME DESTINATION ${PADWATCH_INSTALL_PKGLIBEXECDIR})
set(padwatch_picture_paths)
foreach(picture ${PADWATCH_PICTURES})
  list(APPEND padwatch_picture_paths ${PADWATCH_DATA_DIR}/${picture})
endforeach()
install(FILES ${padwatch_picture_paths} DESTINATION ${PADWATCH_INSTALL_PKGDATADIR})

foreach(size ${PADWATCH_ICON_SIZES})
  install(FILES ${PADWATCH_ICON_DIR}/padwatch-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME padwatch.png)
endforeach()

# The launcher, the desktop entry and the man page name absolute paths under the
# prefix, which `cmake --install --prefix` may change, so they are filled in at
# install time (with the man page, changelog, copyright and AppStream metadata).
function(padwatch_install_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
padwatch_install_path(padwatch_bin_expr ${CMAKE_INSTALL_BINDIR})
padwatch_install_path(padwatch_data_expr ${PADWATCH_INSTALL_PKGDATADIR})
padwatch_install_path(padwatch_exe_expr ${PADWATCH_INSTALL_PKGLIBEXECDIR})
padwatch_install_path(padwatch_apps_expr ${CMAKE_INSTALL_DATADIR}/applications)
padwatch_install_path(padwatch_man_expr ${CMAKE_INSTALL_MANDIR}/man1)
padwatch_install_path(padwatch_doc_expr ${CMAKE_INSTALL_DATAROOTDIR}/doc/padwatch)
padwatch_install_path(padwatch_metainfo_expr ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

install(CODE "
  # One staging folder per destination, so concurrent installs don't collide.
  string(MD5 padwatch_stage_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(padwatch_stage \"${CMAKE_BINARY_DIR}/launcher/stage-\${padwatch_stage_key}\")
  set(padwatch_source_dir \"${PROJECT_SOURCE_DIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(PADWATCH_RELEASE_DATE \"${PADWATCH_RELEASE_DATE}\")
  set(PADWATCH_APP_ID \"${PADWATCH_APP_ID}\")
  set(padwatch_data_dir \"${padwatch_data_expr}\")
  set(padwatch_program_dir \"${padwatch_exe_expr}\")
  set(padwatch_bin_dir \"${padwatch_bin_expr}\")
  set(padwatch_apps_dir \"${padwatch_apps_expr}\")
  set(padwatch_man_dir \"${padwatch_man_expr}\")
  set(padwatch_doc_dir \"${padwatch_doc_expr}\")
  set(padwatch_metainfo_dir \"${padwatch_metainfo_expr}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_launcher.cmake)

# Paths the demo script (scripts/demo.sh) takes from the build.
if(TARGET vpad_preload)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/demo-paths.sh CONTENT
"padwatch_launch='${CMAKE_BINARY_DIR}/padwatch-launch'
padwatch_preload='$<TARGET_FILE:vpad_preload>'
padwatch_tour='$<TARGET_FILE:vpad_tour>'
")
endif()
