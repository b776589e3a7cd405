# Reads CTest's output as it comes (scripts/test.sh) and tells how far the run of a tree is: each
# failing test when it ends, and the count of tests done, on one line rewritten in place on a
# terminal (tty=1), else a line at each tenth of the tests.
#   ctest ... | awk -v tree=build -v tty=0 -f scripts/test-progress.awk
function report(final) {
    line = sprintf("%s: %d/%d tests done, %d failed", tree, done, total, failed)
    if (tty) printf "\r%s%s", line, final ? "\n" : ""
    else print line
    fflush()
}
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
    split($1, count, "/")
    done = count[1] + 0
    total = count[2] + 0
    if ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /\*\*\*Skipped/) {
        failed++
        status = "failed"
        if (match($0, /\*\*\*[A-Za-z]+|Not Run|Failed/)) status = substr($0, RSTART, RLENGTH)
        sub(/^\*\*\*/, "", status)
        if (tty) printf "\r\033[K"
        printf "%s: FAILED %s (%s)\n", tree, $4, status
        fflush()
    }
    if (tty) report(0)
    else if (done == total || done * 10 >= (tenth + 1) * total) {
        while (done * 10 >= (tenth + 1) * total) tenth++
        report(0)
    }
}
END {
    if (tty && total) printf "\n"
}
