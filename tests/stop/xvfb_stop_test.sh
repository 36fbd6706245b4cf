#!/bin/sh
# Asks the real program to stop while one of its windows runs an event loop of its
# own, in a real X server with real pointer and key events: the context menu, the
# object dialog, the question of a save, the message box of an unreadable file.
# SIGTERM, or Backspace typed in that window, must close it as if cancelled and end
# the panel in order within 5 s, exit status 0, with the configuration files and
# their backups as they were. A Backspace typed in a text field of a dialog still
# deletes a character.
# Usage: xvfb_stop_test.sh <vespin> <configuration folder>
# Exits 77 (skipped) when Xvfb or xdotool is missing.

vespin=$1
fixture=$2

. "$(dirname "$0")/../support/xvfb.sh"
xvfb_start

mkdir -p "$work/keys"
# The secret key of the saves goes to a scratch folder.
XDG_CONFIG_HOME="$work/keys"
VESPIN_REPORT_WINDOWS=1
export XDG_CONFIG_HOME VESPIN_REPORT_WINDOWS

said_times() { [ "$(grep -c "^vespin: shown $1" "$work/out")" -ge "$2" ]; }
in_edit_mode() { xdotool search --name 'Param.*trage en cours' >/dev/null 2>&1; }
frame_shown() { xdotool search --onlyvisible --name '^Vespin - ' >/dev/null 2>&1; }
# Ended: gone, or a zombie this shell has not waited for yet.
ended() {
    state_letter=$(cut -d ' ' -f 3 "/proc/$program_pid/stat" 2>/dev/null)
    [ -z "$state_letter" ] || [ "$state_letter" = Z ]
}
running() { ! ended; }

# The configuration files and their backups, with their checksums (the kind of
# anything that is not a regular file); the versions a cancelled save sets aside
# are left out.
files() {
    (cd "$cfg" && for f in Run.* Trans.*; do
        [ -e "$f" ] || continue
        case $f in *.new) continue ;; esac
        if [ -f "$f" ]; then cksum "$f"; else echo "$f <not a file>"; fi
    done)
}

# Waits up to 5 s for the panel to end; its exit status.
ends_within_5s() {
    n=0
    until ended; do
        n=$((n + 1))
        [ "$n" -le 50 ] || fail "$case: the panel did not end within 5 s"
        sleep 0.1
    done
    wait "$program_pid"
    status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "$case: exit status $status"
}

# A fresh copy of the configuration and a panel of its own on it.
start_panel() {
    run=$((run + 1))
    cfg="$work/cfg$run"
    mkdir -p "$cfg" "$work/run$run"
    chmod 700 "$work/run$run"
    cp "$fixture/Run.Cfg" "$fixture/Trans.Cfg" "$cfg/"
    XDG_RUNTIME_DIR="$work/run$run"
    export XDG_RUNTIME_DIR
}

launch_panel() {
    launch "$vespin" --folder "$cfg"
    wait_for frame_shown || fail "$case: the panel did not show"
}

# The first right press once the panel has loaded enters edit mode (one taken while
# it loads is ignored).
enter_edit_mode() {
    tries=0
    until in_edit_mode; do
        tries=$((tries + 1))
        [ "$tries" -le 10 ] || fail "$case: edit mode did not start"
        xdotool mousemove 300 300 sleep 0.1 click 3
        wait_for_tries 30 in_edit_mode
    done
}

open_menu() {
    menus=$(grep -c '^vespin: shown QMenu' "$work/out")
    xdotool mousemove 300 300 sleep 0.1 click 3
    wait_for said_times QMenu $((menus + 1)) || fail "$case: the context menu did not open"
    sleep 0.2
}

# "Ajouter", the first entry of the open menu: the object dialog on a new object.
open_new_object_dialog() {
    xdotool key Down sleep 0.1 key Return
    wait_for said_times vespin::ObjectDialog 1 || fail "$case: the object dialog did not open"
    sleep 0.3
}

# What the state needs in the folder before the panel starts.
prepare() {
    case $1 in
        unreadable)
            rm "$cfg/Trans.Cfg"
            mkfifo "$cfg/Trans.Cfg"
            ;;
        question)
            # A folder in the place of the oldest backup: the save asks to remove it.
            mkdir -p "$cfg/Run.ba9/inside"
            ;;
    esac
}

# Reaches a state: its window is open when it returns.
reach() {
    case $1 in
        unreadable)
            launch_panel
            ;;
        menu)
            launch_panel
            enter_edit_mode
            open_menu
            ;;
        dialog)
            launch_panel
            enter_edit_mode
            open_menu
            open_new_object_dialog
            # An edit never confirmed.
            xdotool key ctrl+a sleep 0.1 type --delay 20 "Jamais"
            ;;
        question)
            launch_panel
            enter_edit_mode
            open_menu
            # "Quitter le paramétrage", the last entry.
            xdotool key Up sleep 0.1 key Return
            ;;
    esac
    case $1 in
        unreadable | question)
            wait_for said_times QMessageBox 1 || fail "$case: the message box did not open"
            sleep 0.3
            ;;
    esac
}

# One row: the state, then the stop request (TERM, INT, HUP or a key), then the
# checks.
check_stop() {
    state=$1
    request=$2
    case="$state + $request"
    start_panel
    prepare "$state"
    before=$(files)
    reach "$state"
    running || fail "$case: the panel ended before the stop request"
    case $request in
        TERM | INT | HUP) kill "-$request" "$program_pid" ;;
        *) xdotool key "$request" ;;
    esac
    ends_within_5s
    [ "$(files)" = "$before" ] || fail "$case: files changed: $(files)"
    for left in "$cfg"/*.pending "$cfg"/*.tmp; do
        [ -e "$left" ] && fail "$case: $left left behind"
    done
    if [ "$state" = question ]; then
        # The new version the save was installing is set aside, not lost.
        [ -f "$cfg/Run.Cfg.new" ] && [ -f "$cfg/Trans.Cfg.new" ] ||
            fail "$case: the new version was not set aside"
    fi
    echo "ok: $case"
}

run=0
check_stop menu TERM
check_stop menu BackSpace
check_stop dialog TERM
check_stop question TERM
check_stop question BackSpace
check_stop unreadable INT
check_stop unreadable BackSpace

# A Backspace typed in a text field of a dialog deletes a character: the label
# confirmed and saved has lost its last letter, and the panel ran on.
case="dialog + BackSpace in the label"
start_panel
launch_panel
enter_edit_mode
open_menu
open_new_object_dialog
xdotool key ctrl+a sleep 0.1 type --delay 20 "Lampex"
xdotool key BackSpace sleep 0.1 key Return
open_menu
xdotool key Up sleep 0.1 key Return
saved() { grep -q '"Lampe"' "$cfg/Trans.Cfg"; }
wait_for saved || fail "$case: the label was not saved as typed"
running || fail "$case: the panel ended"
kill -TERM "$program_pid"
ends_within_5s
echo "ok: $case"

echo "PASS"
exit 0
