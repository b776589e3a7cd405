#!/usr/bin/env bash
# Holds the README and docs/ to the tree: every relative link leads to a file (and its #anchor to
# a heading there), every path of the tree they name exists (what a build makes is named from
# the build folder, such as build/..., and not checked), and every command they show can run: a script of the tree with only options the
# script knows (and, in a code block, as many arguments as a "Usage:" line of its header takes),
# `padwatch` with only options the launcher knows, a build target that CMake defines, a CTest
# label the tests carry, or a command found on PATH. Fresh roots are made by
# scripts/make-root.sh, never by a hand-written mmdebstrap recipe, which drifts from what the
# tests need. Measured figures (package counts, test totals) live in docs/figures.md alone,
# which scripts/fresh-root.sh writes from a run: a figure copied elsewhere goes stale.
# Usage: check_docs.sh <source dir> <markdown file>...   (files relative to the source dir)
set -u
# Words are split below, never globbed: the docs write patterns such as *.pad.
set -f
source_dir=$1
shift
cd "$source_dir" || exit 1
failures=0
fail() { echo "FAIL: $doc: $*"; failures=$((failures + 1)); }

# The folders and files at the top of the tree that a path in the docs may start with.
tops=$(find . -mindepth 1 -maxdepth 1 ! -name '.*' ! -name 'build*' ! -name 'obj-*' -printf '%f ')
# The anchors of a markdown file's headings, as GitHub makes them.
anchors() {
    sed -n 's/^#\{1,6\} \(.*\)/\1/p' "$1" | tr '[:upper:]' '[:lower:]' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

# check_path WORD: WORD names a path of the tree when it starts with one of its top entries.
check_path() {
    local path=$1
    path=${path%%[,;:)\`\'\"]*}
    path=${path%.}
    [[ " $tops" == *" ${path%%/*} "* ]] || return 0
    # A pattern: its folder must exist and the pattern match something there.
    case $path in
        *'<'* | *'*'* | *'{'* | *...*)
            local dir=${path%%[<*{]*}
            dir=${dir%...*}
            dir=${dir%/*}
            [ -d "$dir" ] || fail "names $path, but there is no folder $dir"
            return 0 ;;
    esac
    [ -e "$path" ] || fail "names $path, which does not exist"
}

# usage_takes SCRIPT COUNT OPTIONS: whether one "Usage:" line of the script's header (or a line
# right after it naming the script again) takes COUNT arguments besides the options, which are
# given as " --a --b ". <x> is one argument, [...] an optional one, "..." after either any more,
# a literal option must be among the options shown; a script with no Usage line takes anything.
usage_takes() {
    awk -v name="${1##*/}" -v count="$2" -v shown="$3" '
        NR > 40 { exit }
        !/^#/ { if (on) exit; next }
        /Usage:/ { on = 1; any = 1; sub(/.*Usage: */, "") }
        !on { next }
        {
            line = $0; sub(/^# */, "", line); sub(/  +\(.*/, "", line)
            at = index(line, name)
            if (at == 0) { on = 0; next }
            line = substr(line, at + length(name))
            need = 0; most = 0; endless = 0; ok = 1; depth = 0
            n = split(line, words, / +/)
            for (i = 1; i <= n; i++) {
                w = words[i]
                if (w == "") continue
                if (depth == 0 && w ~ /^\[/) { most++; if (w !~ /\]/) depth = 1; if (w ~ /\.\.\.$/) endless = 1; continue }
                if (depth) { if (w ~ /\]/) depth = 0; if (w ~ /\.\.\.$/) endless = 1; continue }
                if (w == "|") break
                if (w ~ /^-/) { if (index(shown, " " w " ") == 0) ok = 0; continue }
                if (w ~ /\.\.\.$/) endless = 1
                need++; most++
            }
            if (ok && count >= need && (endless || count <= most)) { found = 1; exit }
        }
        END { exit !(found || !any) }
    ' "$1"
}

# check_command WORDS...: one command of a shown line, after sudo, env and assignments.
check_command() {
    local words=("$@") i=0 cmd
    while [ $i -lt ${#words[@]} ]; do
        case ${words[$i]} in
            sudo | env | exec | time | '(' | '{') i=$((i + 1)) ;;
            -u) i=$((i + 2)) ;;   # env -u NAME
            [A-Za-z_]*=*) check_path "${words[$i]#*=}"; i=$((i + 1)) ;;
            *) break ;;
        esac
    done
    [ $i -lt ${#words[@]} ] || return 0
    cmd=${words[$i]}
    local args=("${words[@]:$((i + 1))}")
    case $cmd in
        .) [ ${#args[@]} -eq 0 ] || check_path "${args[0]}"; return 0 ;;
        build* | /* | '~'* | '$'* | '"$'* | ..*) return 0 ;;   # built, or outside the tree
        */*)
            check_path "$cmd"
            [ -f "$cmd" ] || return 0
            [ "$in_span" = yes ] || [ -x "$cmd" ] || fail "shows $cmd, which is not executable"
            local arg count=0 options=" "
            for arg in "${args[@]}"; do
                case $arg in
                    --*) grep -q -- "${arg%%=*}" "$cmd" || fail "shows $cmd $arg, an option $cmd does not know" ;;
                esac
                case $arg in
                    -*) options="$options$arg " ;;
                    '<'* | '>'* | '2>'*) break ;;   # redirections end the arguments
                    *) count=$((count + 1)) ;;
                esac
            done
            [ "$in_span" = yes ] || usage_takes "$cmd" "$count" "$options" ||
                fail "shows $cmd ${args[*]}, whose arguments no Usage line of $cmd takes"
            return 0 ;;
        mmdebstrap)
            [ "$in_span" = yes ] ||
                fail "shows a root made by hand with mmdebstrap: scripts/make-root.sh makes one with what the commands need"
            return 0 ;;
        padwatch)
            local arg
            for arg in "${args[@]}"; do
                case $arg in
                    -*) grep -q -- "^ *${arg%%=*}[ |)]\|[ |]${arg%%=*}[ |)]" launcher/padwatch.in ||
                        fail "shows padwatch $arg, an option the launcher does not know" ;;
                esac
            done
            return 0 ;;
    esac
    [ "$in_span" = yes ] || command -v "$cmd" >/dev/null 2>&1 || fail "shows $cmd, which is no command here"
    local n
    for n in $(seq 0 $((${#args[@]} - 1))); do
        local next=${args[$((n + 1))]:-}
        case $cmd:${args[$n]} in
            cmake:--target)
                grep -rqE "add_(executable|library|custom_target)\($next( |$)" --include=CMakeLists.txt . ||
                    fail "shows cmake --target $next, which no CMakeLists.txt defines" ;;
            ctest:-L | ctest:-LE)
                # (A label a test preset filters on is one some test carries: lint_presets holds them to it.)
                [ -d "tests/$next" ] || grep -rqE "LABELS ([a-z_ ]* )?$next( |\)|$)" --include=CMakeLists.txt . ||
                    grep -qE "\"label\": \"[^\"]*[(|^]${next}[|)\$]" CMakePresets.json ||
                    fail "shows ctest ${args[$n]} $next, a label no test has" ;;
            ctest:--preset | cmake:--workflow)
                [ "$next" != --preset ] || next=${args[$((n + 2))]:-}
                grep -qE "^ *\{?\"name\": \"$next\"" CMakePresets.json ||
                    fail "shows $cmd ${args[$n]} $next, a preset CMakePresets.json does not have" ;;
        esac
    done
}

# check_line LINE: a shown command line, cut at its comment and at &&, ||, ; and |.
check_line() {
    local line=$1 piece
    # shellcheck disable=SC2001  # a pattern with an alternative, which ${//} can't express
    line=$(sed 's/\(^\| \)#.*//' <<<"$line")
    while IFS= read -r piece; do
        # shellcheck disable=SC2206  # split into words on purpose
        local words=($piece)
        [ ${#words[@]} -eq 0 ] || check_command "${words[@]}"
    done < <(sed -e 's/&&/\n/g' -e 's/||/\n/g' -e 's/;/\n/g' -e 's/|/\n/g' -e 's/\$(/\n/g' -e 's/)//g' <<<"$line")
}

for doc in "$@"; do
    [ -f "$doc" ] || { fail "no such file"; continue; }
    dir=$(dirname "$doc")

    # Links, [text](target), those of pictures included.
    while IFS= read -r target; do
        case $target in http:* | https:* | mailto:*) continue ;; esac
        file=${target%%#*}
        anchor=
        [[ $target == *'#'* ]] && anchor=${target#*#}
        if [ -z "$file" ]; then file=$doc; else file=$dir/$file; fi
        if [ ! -e "$file" ]; then
            fail "links to $target, which does not exist"
        elif [ -n "$anchor" ] && ! anchors "$file" | grep -qx -- "$anchor"; then
            fail "links to $target, but $file has no heading for #$anchor"
        fi
    done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/')

    # Shown command lines: indented code blocks and fenced ones (split_code prints them, or with
    # "text" the rest of the page); a block fenced as ```text shows output, no commands.
    split_code() {
        awk -v want="$1" '
            /^```/ { if (!fenced) output = ($0 ~ /^```text/); fenced = !fenced; next }
            fenced { if (want == "code" && !output) print; next }
            /^    / && (blank || code) { sub(/^ +/, ""); if (want == "code") print; code = 1; next }
            { code = 0; blank = ($0 ~ /^[ \t]*$/); if (want == "text") print }
        ' "$doc"
    }
    in_span=no
    while IFS= read -r line; do
        check_line "$line"
    done < <(split_code code)

    # Measured figures: in docs/figures.md alone.
    if [ "$doc" != docs/figures.md ]; then
        while IFS= read -r figure; do
            fail "states a measured figure ($figure): such figures are in docs/figures.md, written by scripts/fresh-root.sh"
        done < <(grep -v '^<!--' "$doc" | grep -oE '[0-9]+ (packages|passed|failed|skipped)\b|[0-9]+ (unit )?tests? skips?\b|[0-9]+ → [0-9]+|[0-9]+ \([0-9]+ added\)')
    fi

    # Code spans, which may run over a line break: paths of the tree, and the commands among them;
    # those of the tree are held to the tree, others only in code blocks (a span may name a tool
    # you'd pipe into, such as less).
    in_span=yes
    while IFS= read -r span; do
        case $span in
            scripts/* | tests/*.sh* | ctest\ * | cmake\ * | padwatch\ * | sudo\ * | apt-get\ * | dpkg*\ *) check_line "$span" ;;
            *)
                for word in $span; do check_path "$word"; done ;;
        esac
    done < <(split_code text | tr '\n' ' ' | grep -o '`[^`]*`' | sed 's/^`\(.*\)`$/\1/')
done

[ "$failures" -eq 0 ] && echo "docs ok: $*"
[ "$failures" -eq 0 ]
