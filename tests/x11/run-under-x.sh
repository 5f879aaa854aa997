#!/bin/sh
# run-under-x.sh PROGRAM [ARGS...]: runs PROGRAM on a private X server (Xvfb) with a window
# manager (openbox), then stops both. Without Xvfb or openbox the program runs with no display
# and ZUV_X11_MISSING naming what is missing, so that its tests skip.
missing=""
command -v Xvfb >/dev/null 2>&1 || missing="Xvfb"
command -v openbox >/dev/null 2>&1 || missing="$missing${missing:+ }openbox"
if [ -n "$missing" ]; then
    echo "run-under-x: no X server ($missing missing): the tests that need one skip"
    ZUV_X11_MISSING="$missing" QT_QPA_PLATFORM=offscreen exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/zuv-x11.XXXXXX") || exit 1
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
# Xvfb writes the display number it took once it accepts connections.
read -r display <"$dir/displayfd"
openbox_pid=""
cleanup() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM
if [ -z "$display" ]; then
    echo "run-under-x: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
openbox_pid=$!
# The tests wait for the window manager themselves (it announces itself on the root window).
"$@"
status=$?
exit $status
