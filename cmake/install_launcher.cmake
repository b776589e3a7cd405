# Run by `cmake --install`: fills the launcher and the desktop entry with the
# paths under the final prefix, which only now is known. The install rules set
# padwatch_stage, padwatch_template_dir, padwatch_version and the padwatch_*_dir paths.
include(${CMAKE_CURRENT_LIST_DIR}/shell_quote.cmake)

padwatch_shell_quote(PADWATCH_LAUNCH_DATA_DIR_SH "${padwatch_data_dir}")
padwatch_shell_quote(PADWATCH_LAUNCH_EXECUTABLE_SH "${padwatch_program_dir}/padwatch")
padwatch_desktop_exec_quote(PADWATCH_LAUNCHER_EXEC "${padwatch_bin_dir}/padwatch")
set(PROJECT_VERSION "${padwatch_version}")
configure_file("${padwatch_template_dir}/padwatch.in" "${padwatch_stage}/padwatch" @ONLY)
configure_file("${padwatch_template_dir}/padwatch.desktop.in" "${padwatch_stage}/padwatch.desktop" @ONLY)
file(INSTALL DESTINATION "${padwatch_bin_dir}" TYPE PROGRAM FILES "${padwatch_stage}/padwatch")
file(INSTALL DESTINATION "${padwatch_apps_dir}" TYPE FILE FILES "${padwatch_stage}/padwatch.desktop")
