#!/bin/sh
# Drives the panel view in a real X server with real pointer events: a tap on a
# plan-access zone, then swipes over the empty area, each checked by the plan the
# view reports.
# Usage: xvfb_swipe_test.sh <vespin_swipe_host> <configuration folder>
# Exits 77 (skipped) when Xvfb or xdotool is missing.

host=$1
config=$2

. "$(dirname "$0")/../support/xvfb.sh"
xvfb_start
launch "$host" "$config"

# The number of PLAN lines so far, and the latest one.
plan_count() { grep -c '^PLAN ' "$work/out"; }
last_plan() { grep '^PLAN ' "$work/out" | tail -n 1 | cut -c6-; }
shows() { [ "$(last_plan)" = "$1" ]; }
expect_plan() {
    wait_for shows "$1" || fail "expected plan '$1', the view shows '$(last_plan)'"
}

expect_plan "Maison"

# A tap on the zone leading to the child numbered 1.
xdotool mousemove 400 300 click 1
expect_plan "Salon"

# Swipes over the empty area: a pressed pointer dragged in steps, then released.
swipe() {
    xdotool mousemove "$1" 500 sleep 0.1 mousedown 1 sleep 0.05 \
        mousemove "$(( ($1 + $2) / 2 ))" 500 sleep 0.05 mousemove "$2" 500 sleep 0.05 mouseup 1
}

swipe 600 200  # to the left: next sibling
expect_plan "Cuisine"
swipe 200 600  # to the right: previous sibling
expect_plan "Salon"
swipe 200 600  # wraps round to the last
expect_plan "Garage"
swipe 400 460  # 60 pixels: less than an eighth of the width, nothing happens
sleep 0.5
shows "Garage" || fail "a short swipe changed the plan to '$(last_plan)'"

[ "$(plan_count)" -eq 5 ] || fail "unexpected plan changes"
echo "PASS"
exit 0
