#!/bin/sh
# Drives edit mode in a real X server with real pointer and key events: the right
# button twice (edit mode, then the menu), "Ajouter", the object dialog filled and
# confirmed, then "Quitter le paramétrage". Trans.Cfg must then hold the new object
# and Trans.ba1 the file as it was.
# Usage: xvfb_edit_test.sh <vespin_edit_host> <configuration folder>
# Exits 77 (skipped) when Xvfb or xdotool is missing.

host=$1
fixture=$2

. "$(dirname "$0")/../support/xvfb.sh"
xvfb_start
show_on_fail="$work/cfg/Trans.Cfg"

mkdir -p "$work/cfg" "$work/keys"
cp "$fixture/Trans.Cfg" "$work/cfg/Trans.Cfg"
# The secret key of the saves goes to a scratch folder.
XDG_CONFIG_HOME="$work/keys"
export XDG_CONFIG_HOME

launch "$host" "$work/cfg"

said() { grep -q "^$1\$" "$work/out"; }
count() { grep -c "^$1\$" "$work/out"; }
wait_for said "READY" || fail "the view did not start"
wait_for said "LOADED" || fail "the view did not load"

# First right press: edit mode, no menu.
xdotool mousemove 200 300 sleep 0.2 click 3
wait_for said "TITLE Paramétrage en cours" || fail "edit mode did not start"

# Clicks the entry of the menu just opened (the n-th menu) with that command.
choose() {
    menus_seen() { [ "$(count MENU)" -ge "$1" ]; }
    wait_for menus_seen "$1" || fail "menu $1 did not open"
    item=$(grep "^ITEM $2 " "$work/out" | tail -n 1)
    [ -n "$item" ] || fail "menu $1 has no entry $2"
    set -- $item
    xdotool mousemove "$3" "$4" sleep 0.2 click 1
}

# Second right press: the menu; "Ajouter" is 1335.
xdotool mousemove 200 300 sleep 0.2 click 3
choose 1 1335
wait_for said "DIALOG Modification d'un objet" || fail "the object dialog did not open"
sleep 0.5
# The label field has the focus: a new label, then OK.
xdotool key ctrl+a sleep 0.1 type --delay 20 "Lampe du hall"
sleep 0.2
xdotool key Return

# The menu again: "Quitter le paramétrage" is 1406.
sleep 0.5
xdotool mousemove 300 350 sleep 0.2 click 3
choose 2 1406
loaded_twice() { [ "$(count LOADED)" -ge 2 ]; }
wait_for loaded_twice || fail "leaving edit mode did not reload"

grep -q '"Lampe du hall"' "$work/cfg/Trans.Cfg" || fail "Trans.Cfg does not hold the new object"
cmp -s "$fixture/Trans.Cfg" "$work/cfg/Trans.ba1" || fail "Trans.ba1 is not the previous file"
grep -q '"Heure"' "$work/cfg/Trans.Cfg" || fail "the object that was there is gone"
[ "$(grep '^TITLE' "$work/out" | tail -n 1)" != "TITLE Paramétrage en cours" ] ||
    fail "the title did not come back"
echo "PASS"
exit 0
