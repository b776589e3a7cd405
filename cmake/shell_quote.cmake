# Quoting of install paths for the launcher (POSIX shell) and the desktop entry's
# Exec key, so any prefix works: blanks, quotes and dollar signs included.

# 'text', with each ' written as '\''.
function(padwatch_shell_quote out text)
  string(REPLACE "'" "'\\''" quoted "${text}")
  set(${out} "'${quoted}'" PARENT_SCOPE)
endfunction()

# One Exec argument: double-quoted with \ " ` $ escaped, then every backslash doubled
# for the string value of the entry, and % doubled for its field codes.
function(padwatch_desktop_exec_quote out text)
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${text}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()
