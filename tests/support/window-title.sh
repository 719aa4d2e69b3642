#!/bin/sh
# The desktop shows the window's title exactly as the terminal sets it: nothing of the application's
# own name is appended to it. Runs the real executable on a virtual X display and reads the title
# the desktop reads (_NET_WM_NAME).
exec xvfb-run -a sh -c '
  titles() {
    for w in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\).*/\1/p"); do
      xprop -id "$w" _NET_WM_NAME 2>/dev/null
    done
  }
  QT_QPA_PLATFORM=xcb "$0" & pid=$!
  i=0
  while [ $i -lt 150 ]; do
    if titles | grep -qF "= \"$1\""; then
      sleep 0.5 # a title changed after the window shows still counts
      if titles | grep -qF "= \"$1\""; then kill $pid; exit 0; fi
    fi
    i=$((i + 1)); sleep 0.1
  done
  echo "no window is titled exactly \"$1\"; the titles are:"
  titles
  kill $pid; exit 1' "$1" "Tillora | Point of Sale"
