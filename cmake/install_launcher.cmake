# Run by `cmake --install`: fills the launcher, the desktop entry and the man page
# with the paths under the final prefix, which only now is known, and installs
# them with the changelog, the copyright file, the guides of docs/ the man page
# names and the AppStream metadata. The
# install rules set padwatch_stage, padwatch_source_dir, the padwatch_*_dir paths,
# PROJECT_VERSION, PADWATCH_RELEASE_DATE and PADWATCH_APP_ID.
include(${CMAKE_CURRENT_LIST_DIR}/shell_quote.cmake)

padwatch_shell_quote(PADWATCH_LAUNCH_DATA_DIR_SH "${padwatch_data_dir}")
padwatch_shell_quote(PADWATCH_LAUNCH_EXECUTABLE_SH "${padwatch_program_dir}/padwatch")
padwatch_desktop_exec_quote(PADWATCH_LAUNCHER_EXEC "${padwatch_bin_dir}/padwatch")
# Roff takes a backslash as an escape, and a double quote as the edge of a macro
# argument (the page quotes the paths, so blanks stay inside one).
string(REPLACE "\\" "\\e" PADWATCH_MAN_PKGDATADIR "${padwatch_data_dir}")
string(REPLACE "\\" "\\e" PADWATCH_MAN_PKGLIBEXECDIR "${padwatch_program_dir}")
string(REPLACE "\"" "\\(dq" PADWATCH_MAN_PKGDATADIR "${PADWATCH_MAN_PKGDATADIR}")
string(REPLACE "\"" "\\(dq" PADWATCH_MAN_PKGLIBEXECDIR "${PADWATCH_MAN_PKGLIBEXECDIR}")
string(REPLACE "\\" "\\e" PADWATCH_MAN_DOCDIR "${padwatch_doc_dir}")
string(REPLACE "\"" "\\(dq" PADWATCH_MAN_DOCDIR "${PADWATCH_MAN_DOCDIR}")

set(launcher ${padwatch_source_dir}/launcher)
set(packaging ${padwatch_source_dir}/packaging)
set(debian ${padwatch_source_dir}/debian)
configure_file("${launcher}/padwatch.in" "${padwatch_stage}/padwatch" @ONLY)
configure_file("${launcher}/padwatch.desktop.in" "${padwatch_stage}/padwatch.desktop" @ONLY)
configure_file("${launcher}/padwatch.1.in" "${padwatch_stage}/padwatch.1" @ONLY)
configure_file("${debian}/changelog" "${padwatch_stage}/changelog" COPYONLY)
# The guides the man page points to, beside the changelog.
set(padwatch_guides using.md pads.md install.md)
foreach(guide ${padwatch_guides})
  configure_file("${padwatch_source_dir}/docs/${guide}" "${padwatch_stage}/${guide}" COPYONLY)
endforeach()
configure_file("${packaging}/padwatch.metainfo.xml.in" "${padwatch_stage}/${PADWATCH_APP_ID}.metainfo.xml" @ONLY)
# Debian's way: the most compression, no name or time stamp in the header.
foreach(page padwatch.1 changelog ${padwatch_guides})
  execute_process(COMMAND gzip -9nf "${padwatch_stage}/${page}" RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip ${padwatch_stage}/${page} failed")
  endif()
endforeach()

file(INSTALL DESTINATION "${padwatch_bin_dir}" TYPE PROGRAM FILES "${padwatch_stage}/padwatch")
file(INSTALL DESTINATION "${padwatch_apps_dir}" TYPE FILE FILES "${padwatch_stage}/padwatch.desktop")
file(INSTALL DESTINATION "${padwatch_man_dir}" TYPE FILE FILES "${padwatch_stage}/padwatch.1.gz")
file(INSTALL DESTINATION "${padwatch_doc_dir}" TYPE FILE
  FILES "${padwatch_stage}/changelog.gz" "${debian}/copyright" "${padwatch_stage}/using.md.gz"
        "${padwatch_stage}/pads.md.gz" "${padwatch_stage}/install.md.gz")
file(INSTALL DESTINATION "${padwatch_metainfo_dir}" TYPE FILE
  FILES "${padwatch_stage}/${PADWATCH_APP_ID}.metainfo.xml")
