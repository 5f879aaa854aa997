#!/usr/bin/env bash
# Kills a running zuv (kill -9) at random moments during start-ups, calls, drops and closes,
# again and again, then checks that every call zuv began to count is in "Entry.dat" exactly
# once and that no record file is torn.
#
# usage: scripts/kill-test.sh [--announce] [KILLS] [BUILD_DIR]   (defaults: 300 kills, build)
#
# --announce: the connection, disconnection and impulse are announced by sound and notice, and
# calls are priced in 2-second impulses, so that kills also fall inside the handlers' waits. The
# sounds really play (aplay) into an ALSA device whose output pipe is read at a slow pace, so
# each lasts about half a second.
#
# Each call is made on a phonebook entry of its own ("Hovor-<n>"), dialled and dropped with
# rasctl; zuv runs headless with scripted answers (the recovery question and the close question
# answered Yes) in a temporary program folder and platform root. After a kill the line is
# dropped, so that the next start recovers the call from "Tmp.dat" instead of counting it anew.
# A call counts as begun when "Status.dat" records it connected: zuv writes that record after
# "Tmp.dat". The check: every begun call has exactly one record, no call has two, "Entry.dat"
# and "Status.dat" read whole, no torn end was ever set aside and "Tmp.dat" is gone at the end.
set -euo pipefail

announce=0
if [[ "${1:-}" == --announce ]]; then announce=1; shift; fi
kills=${1:-300}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$here" && cd "$build/bin" && pwd)
for tool in zuv rasctl zuvdump zuvdemo; do
    [[ -x "$bin/$tool" ]] || { echo "kill-test: $bin/$tool is missing; build first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-kill-test.XXXXXX")
pid=
reader=
cleanup() {
    if [[ -n "$pid" ]]; then kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    if [[ -n "$reader" ]]; then kill "$reader" 2>/dev/null || true; wait "$reader" 2>/dev/null || true; fi
    if [[ "${KEEP:-0}" == 1 ]]; then echo "kill-test: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

export ZUV_PROGRAM_DIR="$work/program" ZUV_PLATFORM_ROOT="$work/platform"
export ZUV_ANSWERS="$work/answers" ZUV_JOURNAL="$work/journal" QT_QPA_PLATFORM=offscreen
mkdir -p "$ZUV_PROGRAM_DIR" "$ZUV_PLATFORM_ROOT"
printf 'Pravděpodobně\tYes\nMáte aktivní připojení\tYes\n' > "$ZUV_ANSWERS"
if ((announce)); then
    # One second of silence (8 kHz, mono, 16 bits); the player's output pipe is read at 32 KB/s.
    python3 - "$work/sound.wav" <<'PY'
import sys, wave
w = wave.open(sys.argv[1], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(b"\0\0" * 8000); w.close()
PY
    mkfifo "$work/sound.pipe"
    printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' "$work/sound.pipe" > "$work/asound.conf"
    export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$work/asound.conf"
    python3 - "$work/sound.pipe" <<'PY' &
import sys, time
while True:
    with open(sys.argv[1], "rb") as pipe:
        while pipe.read(1600):
            time.sleep(0.05)
PY
    reader=$!
    snd="$work/sound.wav"
    printf '[Setting]\r\nOneTarif=1\r\nGetSound=1\r\nGetMessage=1\r\nCheckConnection=1\r\nCheckDisconnection=1\r\nCheckImpuls=1\r\nImpulsTime=1\r\nSoundPripojeni=%s\r\nSoundOdpojeni=%s\r\nSoundImpuls=%s\r\nMessagePripojeni=Spojeno\r\nMessageOdpojeni=Konec\r\nMessageImpuls=Impuls\r\n[SettingMail]\r\nKontrola=0\r\n' \
        "$snd" "$snd" "$snd" > "$ZUV_PROGRAM_DIR/Zuv.ini"
    "$bin/zuvdemo" "$ZUV_PROGRAM_DIR" --impulse 2 > /dev/null
else
    # No sounds (nothing to play here), no notices; the phonebook is read at every start.
    printf '[Setting]\r\nGetSound=0\r\nGetMessage=0\r\n' > "$ZUV_PROGRAM_DIR/Zuv.ini"
fi

rasctl() { "$bin/rasctl" "$@" >/dev/null; }
tmp_dat="$ZUV_PROGRAM_DIR/Tmp.dat"

# Waits until a condition holds, up to a number of tenths of a second; false when it never did.
wait_for() {
    local tenths=$1; shift
    for ((t = 0; t < tenths; ++t)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
started() { grep -q "^STARTED" "$ZUV_JOURNAL" 2>/dev/null; }
alive() { kill -0 "$pid" 2>/dev/null; }
counting() { [[ -e "$tmp_dat" ]]; }
# A random pause of 0 to $1 milliseconds.
pause() { sleep "$(awk -v ms=$((RANDOM % ($1 + 1))) 'BEGIN { printf "%.3f", ms / 1000 }')"; }

start_zuv() {
    : > "$ZUV_JOURNAL"
    "$bin/zuv" > /dev/null 2>&1 &
    pid=$!
}
end_zuv() {
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

calls=0
phases=(0 0 0 0)
for ((k = 1; k <= kills; ++k)); do
    name="Hovor-$k"
    rasctl add "$name" --plan 0:1,200:8192
    phase=$((RANDOM % 4))
    phases[phase]=$((phases[phase] + 1))
    start_zuv
    case $phase in
        0)  # start-up: recovery, phonebook, settings
            pause 600
            ;;
        1)  # a call: dialling, the counting start, the call going on
            wait_for 100 started || true
            rasctl dial "$name"; calls=$((calls + 1))
            pause 2500
            ;;
        2)  # the drop: the poll that finds the line gone, the record, "Tmp.dat" deleted
            wait_for 100 started || true
            rasctl dial "$name"; calls=$((calls + 1))
            wait_for 50 counting || true
            pause 1000
            rasctl drop "$name" || true
            pause 1500
            ;;
        3)  # the close (SIGTERM): the call recorded as ended, the settings and sums written
            wait_for 100 started || true
            rasctl dial "$name"; calls=$((calls + 1))
            wait_for 50 counting || true
            kill -TERM "$pid" 2>/dev/null || true
            pause 300
            ;;
    esac
    end_zuv
    rasctl drop "$name" 2>/dev/null || true
    if ((k % 50 == 0)); then echo "kill-test: $k kills"; fi
done

# One last clean run takes over what the last kill left, then ends as the user's close does.
start_zuv
wait_for 300 started || { echo "kill-test: the last start did not finish" >&2; exit 1; }
kill -TERM "$pid"
wait "$pid" || { echo "kill-test: the last run failed" >&2; exit 1; }
pid=

# The check.
fail=0
entries=$("$bin/zuvdump" --type connections "$ZUV_PROGRAM_DIR/Entry.dat") || { echo "FAIL: Entry.dat does not read whole"; fail=1; }
states=$("$bin/zuvdump" --type states "$ZUV_PROGRAM_DIR/Status.dat") || { echo "FAIL: Status.dat does not read whole"; fail=1; }
if compgen -G "$ZUV_PROGRAM_DIR/*.torn*" > /dev/null; then echo "FAIL: a torn end was set aside:"; ls "$ZUV_PROGRAM_DIR"/*.torn*; fail=1; fi
if [[ -e "$tmp_dat" ]]; then echo "FAIL: Tmp.dat is left after the last run"; fail=1; fi
if grep -q '!UNANSWERED' "$ZUV_JOURNAL"; then echo "FAIL: a box of the last run was not answered"; fail=1; fi

begun=0 recorded=0 twice=0 lost=0
for ((k = 1; k <= kills; ++k)); do
    n=$(grep -c " name=\"Hovor-$k\" " <<< "$entries" || true)
    if grep -q "name=\"Hovor-$k\" .* state=\"Spojeno\"" <<< "$states"; then
        begun=$((begun + 1))
        if ((n == 0)); then lost=$((lost + 1)); echo "FAIL: Hovor-$k began but is not recorded"; fi
    fi
    if ((n > 1)); then twice=$((twice + 1)); echo "FAIL: Hovor-$k is recorded $n times"; fi
    recorded=$((recorded + (n > 0 ? 1 : 0)))
done
((lost == 0 && twice == 0)) || fail=1

((announce)) && echo "kill-test: sounds and notices on, 2-second impulses"
echo "kill-test: $kills kills (start-up ${phases[0]}, call ${phases[1]}, drop ${phases[2]}, close ${phases[3]}), $calls calls dialled, $begun began counting, $recorded recorded, $twice recorded twice, $lost lost"
if ((fail)); then echo "kill-test: FAILED"; exit 1; fi
echo "kill-test: passed"
