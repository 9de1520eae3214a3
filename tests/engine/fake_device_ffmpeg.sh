#!/bin/bash
# A test double of ffmpeg for a VAAPI encoder on a machine without the device (see
# test_hardware_jobs.cpp): takes the encoder's device arguments off the line and encodes with
# libx264, noting how many encodes are going as each begins and holding each until as many as the
# bound allow are going. Arguments: the real ffmpeg, the folder of the marks, the bound, the files
# of the run, then ffmpeg's own. An encode is a run whose last argument is a file (the device's
# one-frame probe writes to "-"); the last one of the run to begin has no one left to wait for.
real=$1
marks=$2
bound=$3
files=$4
shift 4
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -vaapi_device|-rc_mode) shift 2; continue ;;
    h264_vaapi) args+=(libx264) ;;
    *) args+=("${1//,hwupload/}") ;;
  esac
  shift
done
if [ "${args[-1]}" = "-" ]; then exec "$real" "${args[@]}"; fi
running() { ls "$marks" | grep -c ^running; }
touch "$marks/running.$$"
running >> "$marks/at-once"
for _ in $(seq 600); do
  [ "$(running)" -ge "$bound" ] || [ "$(wc -l < "$marks/at-once")" -ge "$files" ] && break
  sleep 0.1
done
"$real" "${args[@]}"
status=$?
rm -f "$marks/running.$$"
exit $status
