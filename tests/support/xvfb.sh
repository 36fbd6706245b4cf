# Shared by the scripts that drive a program in a real X server with xdotool.
# Sourced (POSIX sh), it gives:
#   xvfb_start        exits 77 (skipped) when Xvfb or xdotool is missing; makes the
#                     scratch folder $work, removed with everything started here on
#                     exit; starts Xvfb on a free display and exports DISPLAY
#   launch CMD...     runs the program on that display in the background, its output
#                     in $work/out and its errors in $work/err
#   wait_for CMD...   waits up to about 20 s for a command to succeed
#   wait_for_tries N CMD...   tries it N times, a tenth of a second apart
#   fail TEXT...      prints the reason, the program's output and errors, the Xvfb log
#                     and every file named in $show_on_fail, then exits 1

work=
xvfb_pid=
program_pid=
show_on_fail=

xvfb_cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    [ -n "$work" ] && rm -rf "$work"
}

fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out" 2>/dev/null
    echo "--- program errors:"; cat "$work/err" 2>/dev/null
    echo "--- Xvfb:"; cat "$work/xvfb.log" 2>/dev/null
    for file in $show_on_fail; do
        echo "--- $file:"; cat "$file" 2>/dev/null
    done
    exit 1
}

wait_for() {
    wait_for_tries 200 "$@"
}

# Tries a command up to N times, a tenth of a second apart. (sh has no local
# variables: these names are its own, so a caller's counters stay as they are.)
wait_for_tries() {
    _wait_for_max=$1
    shift
    _wait_for_tries=0
    until "$@"; do
        _wait_for_tries=$((_wait_for_tries + 1))
        [ "$_wait_for_tries" -ge "$_wait_for_max" ] && return 1
        sleep 0.1
    done
}

xvfb_display_ready() { [ -s "$work/display" ]; }

xvfb_start() {
    for tool in Xvfb xdotool; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    work=$(mktemp -d)
    trap xvfb_cleanup EXIT
    trap 'exit 1' INT TERM
    # Xvfb picks a free display itself and writes its number once it accepts clients.
    # No reset when the last client leaves: a program started right after another
    # ended would find the server resetting and fail to connect.
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for xvfb_display_ready || fail "Xvfb did not start"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

launch() {
    QT_QPA_PLATFORM=xcb "$@" >"$work/out" 2>"$work/err" &
    program_pid=$!
}
