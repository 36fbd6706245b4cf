#!/bin/sh
# The panel as a native Wayland client in a real compositor: headless sway, driven
# by its own IPC (swaymsg), screenshots by grim, keys by wtype. On the demo
# configuration, with sleep delays made short by the Run.Cfg written here, it checks:
#   - the window is sway's (xdg_shell, not XWayland), full screen on the 1024x768
#     output;
#   - a screenshot shows the home plan (it matches vespin-cfg's rendering of the
#     root plan, not that of the Salon); a press on the Salon card enters it and
#     "Précédent" comes back;
#   - the idle inhibitor is held while awake and released in sleep stage 3
#     (inhibit_idle in sway's tree), held again after the wake;
#   - with the command pair set, the off command runs at stage 3 and the on command
#     at the wake (they write to a file); Backspace then stops the panel in order;
#   - without it, the outputs are switched off by the output power protocol (sway's
#     get_outputs) and on at the wake; SIGTERM then stops the panel in order.
# sway refuses to run as root: as root, the compositor and the panel run as the
# system user vespin-wayland-test (created when missing).
# Usage: sway_panel_test.sh <vespin> <vespin-cfg> <virtual pointer> <demo folder>
# Exits 77 (skipped) when a tool is missing or sway cannot start here.

vespin=$1
cfgtool=$2
pointer=$3
demo=$4

skip() {
    echo "SKIP: $*"
    exit 77
}

for tool in sway swaymsg grim wtype ffmpeg python3 setpriv; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    skip "Qt's Wayland platform plugin (qt6-wayland) is not installed"

work=
sway_pid=
pointer_pid=
program_pid=

cleanup() {
    for pid in $program_pid $pointer_pid $sway_pid; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    [ -n "$work" ] && rm -rf "$work"
}

fail() {
    echo "FAIL: $*"
    echo "--- panel output:"; cat "$work/out" 2>/dev/null
    echo "--- panel errors:"; cat "$work/err" 2>/dev/null
    echo "--- commands run:"; cat "$work/commands.log" 2>/dev/null
    echo "--- sway:"; grep -v '\[DEBUG\]' "$work/sway.log" 2>/dev/null | tail -n 30
    exit 1
}

# Tries a command until it succeeds, for N seconds at most (sh has no local
# variables: these names are its own).
wait_seconds() {
    _wait_end=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -ge "$_wait_end" ] && return 1
        sleep 0.1
    done
}
wait_for() { wait_seconds 20 "$@"; }

work=$(mktemp -d)
trap cleanup EXIT
trap 'exit 1' INT TERM
chmod 755 "$work"

# Who runs the compositor and the panel.
if [ "$(id -u)" -eq 0 ]; then
    user=vespin-wayland-test
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$user" || skip "cannot create the user $user to run sway"
    fi
    run_as="setpriv --reuid=$user --regid=$user --clear-groups --"
else
    user=$(id -un)
    run_as=
fi

mkdir -m 700 "$work/run"
mkdir -m 755 "$work/home" "$work/cfg"
cat >"$work/sway.conf" <<EOF
output * mode 1024x768
xwayland disable
EOF
: >"$work/commands.log"
chmod 666 "$work/commands.log"

# Everything sees the compositor only: no X display, the private runtime folder.
user_env() {
    $run_as env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u QT_QPA_PLATFORM \
        HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
        "$@"
}

[ "$user" = "$(id -un)" ] || chown -R "$user" "$work/run" "$work/home" "$work/cfg"

# A clone in a private folder (root's home): the user gets copies of the programs.
if ! $run_as test -x "$vespin" || ! $run_as test -x "$pointer"; then
    mkdir -m 755 "$work/bin"
    cp "$vespin" "$pointer" "$work/bin/"
    vespin=$work/bin/$(basename "$vespin")
    pointer=$work/bin/$(basename "$pointer")
fi

$run_as env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -d -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
sway_ready() {
    kill -0 "$sway_pid" 2>/dev/null || return 0
    ls "$work/run"/sway-ipc.*.sock >/dev/null 2>&1 && ls "$work/run"/wayland-[0-9] >/dev/null 2>&1
}
wait_for sway_ready
kill -0 "$sway_pid" 2>/dev/null || skip "sway cannot start here: $(tail -n 3 "$work/sway.log")"
sway_ready || skip "sway gave no socket within 10 s"
swaysock=$(ls "$work/run"/sway-ipc.*.sock | head -n 1)
wl=$(basename "$(ls "$work/run"/wayland-[0-9] | head -n 1)")

sw() { user_env SWAYSOCK="$swaysock" swaymsg "$@"; }

# A headless seat has no input device: a virtual pointer gives the panel one.
$run_as env XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY="$wl" "$pointer" \
    >"$work/pointer.out" 2>&1 &
pointer_pid=$!
pointer_ready() { grep -q ready "$work/pointer.out" || ! kill -0 "$pointer_pid" 2>/dev/null; }
wait_for pointer_ready
grep -q ready "$work/pointer.out" || skip "no virtual pointer: $(cat "$work/pointer.out")"

# What the screen must look like: the root plan and the Salon, rendered by
# vespin-cfg from the same folder.
cp -r "$demo/." "$work/cfg/"
QT_QPA_PLATFORM=offscreen "$cfgtool" render "$work/cfg" "$work/root.png" >/dev/null 2>&1 ||
    fail "vespin-cfg could not render the root plan"
QT_QPA_PLATFORM=offscreen "$cfgtool" render "$work/cfg" "$work/salon.png" --plan 0 \
    >/dev/null 2>&1 || fail "vespin-cfg could not render the Salon"

# Run.Cfg: sleep allowed, every stage after the same short delay (the idle timer
# ticks every 10 s), the devices on a loopback port where nothing answers. $1: the
# delay; $2 and $3: the command pair, if any.
write_run_cfg() {
    {
        printf '{\n  "ModeLanCamera" : O,\n  "ModeLanEedomus" : O,\n  "ModeLanIPX800" : O,\n'
        printf '  "RepertoireEnregistrement" : "",\n  "Resident" : N,\n  "VeillePossible" : O,\n'
        printf '  "TempVeille1" : %s,\n  "TempVeille2" : %s,\n  "TempVeille3" : %s,\n' "$1" "$1" "$1"
        printf '  "SeuilMiniCamera" : 20,\n  "MargeCamera" : 10,\n'
        printf '  "AdresseApiEedomus" : "http://127.0.0.1:9",\n'
        printf '  "AdresseIconesEedomus" : "http://127.0.0.1:9"'
        if [ -n "$2" ]; then
            printf ',\n  "CommandeEcranEteint" : "%s",\n  "CommandeEcranAllume" : "%s"' "$2" "$3"
        fi
        printf '\n}\n'
    } >"$work/cfg/Run.Cfg"
    [ "$user" = "$(id -un)" ] || chown -R "$user" "$work/cfg"
}

# A simple command, so that $! is the panel's own process (setpriv and env exec it).
launch_panel() {
    $run_as env -u DISPLAY -u SWAYSOCK HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
        XDG_CONFIG_HOME="$work/home/.config" WAYLAND_DISPLAY="$wl" QT_QPA_PLATFORM=wayland \
        "$vespin" --folder "$work/cfg" >"$work/out" 2>"$work/err" &
    program_pid=$!
}

# The panel's window in sway's tree, one JSON line: {fullscreen, width, height,
# shell, inhibit}; empty while it has none.
window_state() {
    sw -t get_tree -r | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        if child.get("pid") == pid:
            print(json.dumps({"fullscreen": child.get("fullscreen_mode"),
                              "width": child["rect"]["width"],
                              "height": child["rect"]["height"],
                              "shell": child.get("shell"),
                              "inhibit": child.get("inhibit_idle")}))
            return True
        if walk(child):
            return True
    return False
walk(json.load(sys.stdin))' "$program_pid"
}
window_is() { window_state | grep -q "$1"; }
full_screen() {
    window_is '"fullscreen": 1, "width": 1024, "height": 768, "shell": "xdg_shell"'
}
inhibited() { window_is '"inhibit": true'; }
not_inhibited() { window_is '"inhibit": false'; }

# The power state of every output: "on" or "off" (sway 1.7 calls it dpms).
# Debian 12's wlroots cannot switch a headless output off: sway then receives the
# power mode and fails to apply it; its debug log shows it received it.
outputs_are() {
    [ "$(sw -t get_outputs -r | python3 -c '
import json, sys
outputs = json.load(sys.stdin)
states = {o.get("power", o.get("dpms")) for o in outputs}
print("on" if states == {True} else "off" if states == {False} else "mixed")')" = "$1" ]
}

# Peak signal-to-noise ratio of a screenshot against a rendering, in whole dB (99
# for identical pictures, 0 when it cannot be measured).
psnr() {
    ffmpeg -hide_banner -nostats -i "$1" -i "$2" \
        -lavfi '[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr' -f null - 2>&1 |
        awk '/average:/ { sub(/.*average:/, ""); v = $1 }
             END { if (v == "inf") print 99; else if (v == "") print 0; else print int(v) }'
}
# The screen shows the plan: the screenshot is close to its rendering (the clock
# and the date may differ) and closer to it than to the other plan's.
shows() {
    user_env WAYLAND_DISPLAY="$wl" grim "$work/run/shot.png" 2>/dev/null || return 1
    this=$(psnr "$work/run/shot.png" "$work/$1.png")
    other=$(psnr "$work/run/shot.png" "$work/$2.png")
    [ "${this:-0}" -ge 25 ] && [ "${this:-0}" -gt "${other:-0}" ]
}

press_at() {
    sw seat seat0 cursor set "$1" "$2" >/dev/null &&
        sw seat seat0 cursor press button1 >/dev/null &&
        sw seat seat0 cursor release button1 >/dev/null
}

said() { grep -q "$1" "$work/err"; }
ran() { [ "$(grep -c "^$1\$" "$work/commands.log")" -ge "$2" ]; }

# Ended: gone, or a zombie this shell has not waited for yet.
ended() {
    state_letter=$(cut -d ' ' -f 3 "/proc/$program_pid/stat" 2>/dev/null)
    [ -z "$state_letter" ] || [ "$state_letter" = Z ]
}
# The panel ends within 5 s, with status 0, its single-instance socket removed.
ends_in_order() {
    wait_seconds 5 ended || fail "$1: the panel did not end within 5 s"
    wait "$program_pid"
    status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
    [ -z "$(ls -A "$work/run/vespin" 2>/dev/null)" ] || fail "$1: the socket was left behind"
    ! said "did not stop" || fail "$1: a worker did not stop"
}

# ---- With the command pair ----
write_run_cfg 8 "sh -c 'echo off >> $work/commands.log'" "sh -c 'echo on >> $work/commands.log'"
launch_panel
wait_for full_screen || fail "the panel did not come up full screen as a Wayland client: $(window_state)"
echo "ok: full screen, native Wayland client"
# A press where the home plan has nothing: the idle time starts again, so that the
# checks below end well before the sleep delay.
press_at 950 700
said 'monitor power: the command pair' || fail "the panel did not say it uses the command pair"
wait_for shows root salon || fail "the screen does not show the home plan"
echo "ok: the home plan is shown"
inhibited || fail "no idle inhibitor while awake: $(window_state)"
echo "ok: idle inhibitor held while awake"

press_at 184 300 # the Salon card
wait_for shows salon root || fail "the press on the Salon card did not enter it"
press_at 52 48 # "Précédent"
wait_for shows root salon || fail "\"Précédent\" did not come back to the home plan"
echo "ok: a room entered and left"

# Stage 3 comes at the first tick of the idle timer (every 10 s from the start)
# more than 8 s after the last press.
wait_seconds 30 ran off 1 || fail "the off command did not run at sleep stage 3"
ran on 1 && fail "the on command ran before the wake"
wait_for not_inhibited || fail "the idle inhibitor was not released in stage 3: $(window_state)"
echo "ok: stage 3 ran the off command and released the idle inhibitor"

press_at 512 740 # the wake
wait_for inhibited || fail "the idle inhibitor was not taken again at the wake"
wait_for ran on 1 || fail "the on command did not run at the wake"
wait_for shows root salon || fail "the wake did not show the home plan"
echo "ok: the wake ran the on command and took the idle inhibitor again"

# wtype's keyboard is a new device: the panel takes it before the key comes.
user_env WAYLAND_DISPLAY="$wl" wtype -s 1000 -k BackSpace
ends_in_order "Backspace"
echo "ok: Backspace stopped the panel in order"

# ---- Without it: the compositor's output power protocol ----
write_run_cfg 8
launch_panel
wait_for full_screen || fail "the second panel did not come up full screen"
said "monitor power: the compositor's output power protocol" ||
    fail "the panel did not say it uses the output power protocol"
outputs_are on || fail "the output was not on at the start"
sway_said() { [ "$(grep -c "$1" "$work/sway.log")" -ge "$2" ]; }
offs=$(grep -c 'Turning off output' "$work/sway.log")
ons=$(grep -c 'Turning on output' "$work/sway.log")
switched_off() { outputs_are off || sway_said 'Turning off output' $((offs + 1)); }
switched_on() { outputs_are on && sway_said 'Turning on output' $((ons + 1)); }
wait_seconds 30 switched_off || fail "sway did not receive the power mode off in stage 3"
if outputs_are off; then
    wait_for said "the compositor switched 1 output(s) off" ||
        fail "the compositor's answer was not seen"
    echo "ok: stage 3 switched the outputs off through the protocol"
else
    echo "ok: stage 3 sent the power mode off through the protocol; sway received it" \
        "(this wlroots cannot switch a headless output off)"
fi
wait_for not_inhibited || fail "the idle inhibitor was not released in stage 3 (outputs off)"
# The panel stays awake at least 8 s after the wake: the checks come within.
press_at 512 740 # the wake
wait_for inhibited || fail "the idle inhibitor was not taken again after the wake"
wait_for switched_on || fail "the wake did not switch the outputs on"
echo "ok: the wake sent the power mode on, sway received it"
[ "$(grep -c . "$work/commands.log")" -eq 2 ] || fail "commands ran without a command pair"

kill -TERM "$program_pid"
ends_in_order "SIGTERM"
echo "ok: SIGTERM stopped the panel in order"

echo "PASS"
exit 0
