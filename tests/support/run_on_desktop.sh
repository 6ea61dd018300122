#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on a private desktop: an Xvfb server on a free display with the openbox window
# manager, optionally at a given Xft.dpi (the setting desktops use for the display scale).
#   run_on_desktop.sh [--dpi N] command...
# Stops openbox and the server afterwards.
set -eu
here=$(dirname "$0")
exec sh "$here/run_under_xvfb.sh" --screen 1600x1200x24 sh "$here/with_openbox.sh" "$@"
