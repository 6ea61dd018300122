#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian package on this computer, uses it as its users and its timer do, upgrades,
# removes and purges it, and leaves the computer as it found it, also when a check fails:
#   check_installed.sh prefixbook_VERSION_ARCH.deb        (as root)
# Refuses to run where prefixbook is installed or has left /var/lib/prefixbook. Prints a line per
# check passed; stops at the first failure, saying what failed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support
cty=$here/../../resources/cty/cty-20250930.dat

fail() {
  echo "check_installed: FAILED: $*" >&2
  exit 1
}
passed() { echo "check_installed: ok: $*"; }

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 prefixbook_VERSION_ARCH.deb" >&2; exit 2; }
deb=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || fail "must run as root: it installs the package and adds users"

home=/var/lib/prefixbook
table=$home/DXCC22.db
service=/lib/systemd/system/prefixbook-update.service
timer=/lib/systemd/system/prefixbook-update.timer
wants=/etc/systemd/system/timers.target.wants/prefixbook-update.timer
# What deb-systemd-helper records of the timer's enablement.
helper_state=(/var/lib/systemd/deb-systemd-helper-enabled/prefixbook-update.timer.dsh-also
  /var/lib/systemd/deb-systemd-helper-enabled/timers.target.wants/prefixbook-update.timer)
reader=pbreader$$ # outside the group prefixbook
member=pbmember$$ # in it
export DEBIAN_FRONTEND=noninteractive PYTHONDONTWRITEBYTECODE=1

package_state() { dpkg-query -W -f='${db:Status-Status}' prefixbook 2>/dev/null || echo not-installed; }

# What this test would undo must not be someone else's.
state=$(package_state)
[ "$state" = not-installed ] || fail "prefixbook is on this computer already (dpkg: $state); purge it first"
[ ! -e "$home" ] || fail "$home exists already; it is not this test's to remove"
for user in "$reader" "$member"; do
  ! getent passwd "$user" >/dev/null || fail "the user $user exists already"
done
for link in "$wants" "${helper_state[@]}"; do
  [ ! -e "$link" ] && [ ! -L "$link" ] || fail "$link exists already; it is not this test's to remove"
done
had_user=no
getent passwd prefixbook >/dev/null && had_user=yes
had_group=no
getent group prefixbook >/dev/null && had_group=yes

work=$(mktemp -d)
chmod 755 "$work"
server_pid=
watcher_pid=
cleanup() {
  local code=$?
  set +e
  trap - EXIT INT TERM
  [ -n "$watcher_pid" ] && { kill "$watcher_pid" 2>/dev/null; wait "$watcher_pid" 2>/dev/null; }
  [ -n "$server_pid" ] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
  if [ "$(package_state)" != not-installed ]; then
    apt-get purge -y -qq prefixbook >/dev/null 2>&1 || dpkg --purge prefixbook >/dev/null 2>&1
  fi
  rm -rf "$home"
  for user in "$reader" "$member"; do
    # What a window session that failed left in the temporary folders, before its owner goes.
    if getent passwd "$user" >/dev/null; then
      # The processes of a window session that failed, by their ids: all of them the test's.
      pgrep -u "$user" | xargs -r kill -KILL 2>/dev/null
      find /tmp /var/tmp /dev/shm -xdev -user "$user" -prune -exec rm -rf {} + 2>/dev/null
    fi
    getent passwd "$user" >/dev/null && userdel "$user"
    getent group "$user" >/dev/null && groupdel "$user"
  done
  [ "$had_user" = no ] && getent passwd prefixbook >/dev/null && userdel prefixbook
  [ "$had_group" = no ] && getent group prefixbook >/dev/null && groupdel prefixbook
  # The timer's enablement and the units' masks, should the purge have left them.
  rm -f "$wants" "${helper_state[@]}"
  for unit in prefixbook-update.service prefixbook-update.timer; do
    [ "$(readlink "/etc/systemd/system/$unit")" = /dev/null ] && rm -f "/etc/systemd/system/$unit"
  done
  rm -rf "$work"
  [ "$code" -eq 0 ] || echo "check_installed: cleaned up after the failure" >&2
  exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

attributes() { stat -c '%U:%G %a %F' "$1"; }
sha() { sha256sum "$1" | cut -d' ' -f1; }
sql() { sqlite3 -batch -readonly "$table" "$1"; }
# SQLite's journal lives only while the table is written: watched from before to after the writer.
watch_journal() {
  rm -f "$work/stop"
  python3 "$here/watch_file.py" "$table-journal" "$work/stop" >"$work/journal" &
  watcher_pid=$!
  until grep -q watching "$work/journal" 2>/dev/null; do sleep 0.05; done
}
# Fails unless the journal was seen with the attributes EXPECTED, and with no others than those and
# the ones of the moment SQLite creates it (ALSO, when given), before it sets the table's mode.
journal_seen() { # WHO EXPECTED [ALSO]
  touch "$work/stop"
  wait "$watcher_pid"
  watcher_pid=
  local seen
  seen=$(sed 1d "$work/journal")
  [ -n "$seen" ] || fail "$table-journal was never seen while $1 wrote the table"
  grep -qx "$2 file" <<<"$seen" || fail "$table-journal, written by $1, was never $2: $seen"
  ! grep -vqx -e "$2 file" ${3:+-e "$3 file"} <<<"$seen" ||
    fail "$table-journal, written by $1, had other attributes than $2: $seen"
}
table_version() { /usr/lib/prefixbook/prefixbook-cli info "$table" | sed -n 's/^version: *//p'; }
# Fails unless the table was refreshed in place by WHAT to VERSION, with 1A moved to CQ ZONE, the
# member's note of DL kept, its owner, group and mode kept, and nothing else left beside it.
refreshed() { # WHAT VERSION ZONE
  [ "$(table_version)" = "$2" ] || fail "$1 left the table at $(table_version), not $2"
  [ "$(sql "SELECT CQ FROM DXCC22 WHERE Prefix = '1A'")" = "$3" ] || fail "$1 did not move 1A to CQ zone $3"
  [ "$(sql "SELECT F7 FROM DXCC22 WHERE Prefix = 'DL'")" = "$expected" ] || fail "$1 lost $member's note of DL"
  [ "$(attributes "$table")" = "prefixbook:prefixbook 664 regular file" ] || fail "after $1 $table is '$(attributes "$table")'"
  [ "$(ls -A "$home")" = DXCC22.db ] || fail "$1 left more than the table in $home: $(ls -A "$home")"
}

# 1. Installing.
apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install $deb"; }
[ "$(package_state)" = installed ] || fail "prefixbook is not installed after apt-get install"
for program in prefixbook prefixbook-cli; do
  [ -L /usr/bin/$program ] && [ "$(readlink -f /usr/bin/$program)" = /usr/lib/prefixbook/$program ] ||
    fail "/usr/bin/$program is not a link to /usr/lib/prefixbook/$program"
  [ -x /usr/lib/prefixbook/$program ] || fail "/usr/lib/prefixbook/$program is not executable"
done
[ "$(readlink /usr/lib/prefixbook/DXCC22.db)" = "$table" ] ||
  fail "/usr/lib/prefixbook/DXCC22.db links to '$(readlink /usr/lib/prefixbook/DXCC22.db)', not $table"
[ "$(attributes "$home")" = "prefixbook:prefixbook 2775 directory" ] ||
  fail "$home is '$(attributes "$home")', not prefixbook:prefixbook 2775"
[ "$(attributes "$table")" = "prefixbook:prefixbook 664 regular file" ] ||
  fail "$table is '$(attributes "$table")', not a file prefixbook:prefixbook 664"
cmp -s "$table" /usr/share/prefixbook/DXCC22.db || fail "$table is not the shipped table"
[ -L "$wants" ] && [ "$(readlink -f "$wants")" = "$(readlink -f "$timer")" ] ||
  fail "the timer is not enabled: no link $wants to $timer"
verified=$(systemd-analyze verify "$service" "$timer" 2>&1) || fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify complains: $verified"
pages=$(man -w prefixbook prefixbook-cli) || fail "man -w prefixbook prefixbook-cli"
[ "$(wc -l <<<"$pages")" -eq 2 ] || fail "man -w found '$pages'"
while read -r page; do
  [ "$(dpkg -S "$page" 2>/dev/null | cut -d: -f1)" = prefixbook ] || fail "man -w found $page, not the package's"
done <<<"$pages"
passed "installed: links, $home and the table's owner, group and mode, the timer enabled, units verified, manual pages"

# The users: one outside the group, one in it.
useradd --no-create-home --user-group --shell /usr/sbin/nologin "$reader"
useradd --no-create-home --user-group --shell /usr/sbin/nologin --groups prefixbook "$member"

# Each runs the window on an X server and accessibility bus of their own.
window() { # USER ARGS...
  local user=$1
  shift
  runuser -u "$user" -- sh "$support/run_under_xvfb.sh" /usr/bin/python3 "$here/installed_window.py" "$@" \
    >"$work/window.log" 2>&1 || { cat "$work/window.log" >&2; return 1; }
}

# 2. Looking up, as a user outside the group.
before=$(sha "$table")
window "$reader" reader || fail "the window as $reader, outside the group prefixbook"
[ "$(sha "$table")" = "$before" ] || fail "the table changed while $reader, outside the group, used it"
passed "as $reader (outside the group): found a callsign, the path field shows the shared table, editing refused, the table unchanged"

# 3. Changing a note, as a member of the group.
note=" - checked by $member"
expected="$(sql "SELECT F7 FROM DXCC22 WHERE Prefix = 'DL'")$note"
watch_journal
window "$member" member "$note" || fail "the window as $member, in the group prefixbook"
# The folder's set-group-ID bit gives the member's journal the group, and SQLite the table's mode,
# so that others of the group (and the timer's user) can roll back what a crash left. For the
# moment between creating it and setting that mode it has the mode of the member's umask.
journal_seen "$member" "$member:prefixbook 664" "$member:prefixbook $(printf %o $((0664 & ~0$(umask))))"
[ "$(sql "SELECT F7 FROM DXCC22 WHERE Prefix = 'DL'")" = "$expected" ] ||
  fail "the note of DL in $table is not what $member posted: $(sql "SELECT F7 FROM DXCC22 WHERE Prefix = 'DL'")"
[ "$(attributes "$table")" = "prefixbook:prefixbook 664 regular file" ] ||
  fail "after $member's change $table is '$(attributes "$table")'"
passed "as $member (in the group): the note posted from the window is in the shared table; its journal $member:prefixbook 664"

# 4. The timer's refresh: the service's command as its user, against a newer country file served here.
mkdir "$work/served"
# A later version, in which the Sovereign Military Order of Malta moved to CQ zone 16.
sed -e 's/=VER20250930,/=VER20251231,/' \
  -e 's/^Sov Mil Order of Malta:   15:/Sov Mil Order of Malta:   16:/' "$cty" >"$work/served/cty.dat"
[ "$(grep -c '=VER20251231,\|^Sov Mil Order of Malta:   16:' "$work/served/cty.dat")" -eq 2 ] ||
  fail "could not make the newer country file from $cty"
[ "$(sql "SELECT CQ FROM DXCC22 WHERE Prefix = '1A'")" = 15 ] && [ "$(table_version)" = VER20250930 ] ||
  fail "the installed table is not the one of VER20250930 with 1A in CQ zone 15"
exec_start=$(sed -n 's/^ExecStart=//p' "$service")
[ -n "$exec_start" ] || fail "no ExecStart in $service"
read -ra command <<<"$exec_start"
# Its environment as systemd gives it: the user's, the variables of the EnvironmentFile (proxy
# settings, all commented out as shipped) and the unit's UMask. The test server is local: no proxy for it.
IFS=: read -r _ _ _ _ _ service_home service_shell < <(getent passwd prefixbook)
environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$service_home"
  USER=prefixbook LOGNAME=prefixbook SHELL="$service_shell")
while IFS= read -r line; do
  [[ "$line" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] && environment+=("$line")
done </etc/default/prefixbook-update
while IFS= read -r line; do
  environment+=("$line")
done < <(sed -n 's/^Environment=//p' "$service")
environment+=(no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost)
umask_=$(sed -n 's/^UMask=//p' "$service")

coproc server { exec python3 "$support/country_file_server.py" "$work/served" "$work/requests"; }
server_pid=$server_PID
read -r _ port <&"${server[0]}" && read -r _ tls_port <&"${server[0]}" || fail "the country-file server did not start"
url=http://127.0.0.1:$port/files/cty.dat
# What the command does, system call by system call, is held against the unit's sandbox below.
traces=$work/traces
install -d -o prefixbook -g prefixbook "$traces"
run_service() { # [TRACE]: runs the service's command, recording its system calls in TRACE when given
  runuser -u prefixbook -- env -i "${environment[@]}" \
    sh -c 'umask "$0" && exec "$@"' "${umask_:-0022}" ${1:+strace -f -qq -o "$1"} "${command[@]}" --url "$url" \
    >"$work/update.log" 2>&1
}
watch_journal
run_service "$traces/refresh" || { cat "$work/update.log" >&2; fail "the service's command: ${command[*]} --url $url"; }
journal_seen "the update" "prefixbook:prefixbook 664"
refreshed "the update" VER20251231 16
passed "the service's command as prefixbook: refreshed to VER20251231 and 1A's zone, the note kept, table and journal prefixbook:prefixbook 664"
# A week later, the file unchanged: the timer asks whether it changed and leaves the table as it is.
before=$(sha "$table")
run_service || { cat "$work/update.log" >&2; fail "the service's command: ${command[*]} --url $url"; }
last=$(tail -n 1 "$work/requests")
[ "$(jq -r '.status' <<<"$last")" = 304 ] && [ "$(jq -r '.headers["If-None-Match"]' <<<"$last")" != null ] ||
  fail "the second run did not ask with the file's ETag or was not answered 304: $last"
[ "$(sha "$table")" = "$before" ] || fail "the second run, of an unchanged file, changed the table"
passed "the service's command again, the file unchanged: asked conditionally, answered 304, the table byte-for-byte unchanged"
# Over TLS to a name: resolving it, loading the certificates and the handshake, which stops at the
# test server's self-signed certificate.
url=https://localhost:$tls_port/files/cty.dat
! run_service "$traces/tls" || fail "the download from a server with a self-signed certificate succeeded"
grep -q "certificate" "$work/update.log" || { cat "$work/update.log" >&2; fail "the download over TLS did not reach the certificate"; }
sandbox=$(python3 "$here/sandbox_check.py" "$service" "$traces/refresh" "$traces/tls" 2>&1) || fail "$sandbox"
passed "the service's command keeps within the unit's sandbox: $sandbox"

# 5. Upgrades: the package's own files under a higher version, unpacked and packed again.
dpkg-deb -R "$deb" "$work/unpacked"
version=$(sed -n 's/^Version: //p' "$work/unpacked/DEBIAN/control")
upgrade() { # VERSION: installs the unpacked package as VERSION
  sed -i "s/^Version: .*/Version: $1/" "$work/unpacked/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$work/unpacked" "$work/prefixbook_$1.deb" >/dev/null
  apt-get install -y -qq "$work/prefixbook_$1.deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "apt-get install of version $1"; }
  [ "$(dpkg-query -W -f='${Version}' prefixbook)" = "$1" ] || fail "version $1 is not installed"
}
# With the same country file, older than the table's since the update: the table is left as it is.
before=$(sha "$table")
upgrade "$version+1"
[ "$(sha "$table")" = "$before" ] || fail "upgrading to $version+1 changed the table"
passed "upgraded to $version+1: the table byte-for-byte unchanged"
# With a country file newer than the table's, in which Malta moved on to CQ zone 17: the table is
# refreshed from it where it is, the note and the attributes kept.
shipped=$work/unpacked/usr/share/prefixbook/cty.dat
sed -i -e 's/=VER20250930,/=VER20260601,/' -e 's/^Sov Mil Order of Malta:   15:/Sov Mil Order of Malta:   17:/' "$shipped"
[ "$(grep -c '=VER20260601,\|^Sov Mil Order of Malta:   17:' "$shipped")" -eq 2 ] ||
  fail "could not make the package's newer country file"
sed -i "s|^[0-9a-f]*  usr/share/prefixbook/cty.dat\$|$(md5sum <"$shipped" | cut -d' ' -f1)  usr/share/prefixbook/cty.dat|" \
  "$work/unpacked/DEBIAN/md5sums"
upgrade "$version+2"
refreshed "upgrading to $version+2" VER20260601 17
passed "upgraded to $version+2 with a newer country file: the table refreshed to VER20260601, the note and attributes kept"

# 6. Removing keeps the shared table; purging removes it.
before=$(sha "$table")
apt-get remove -y -qq prefixbook >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove"; }
[ -f "$table" ] && [ "$(sha "$table")" = "$before" ] || fail "apt-get remove did not keep $table"
apt-get purge -y -qq prefixbook >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get purge"; }
[ ! -e "$home" ] || fail "apt-get purge left $home"
[ ! -e /etc/default/prefixbook-update ] || fail "apt-get purge left /etc/default/prefixbook-update"
for link in "$wants" "${helper_state[@]}"; do
  [ ! -e "$link" ] && [ ! -L "$link" ] || fail "apt-get purge left $link"
done
[ "$(package_state)" = not-installed ] || fail "prefixbook is still known to dpkg after the purge: $(package_state)"
passed "apt-get remove kept $table; apt-get purge removed $home and the timer's enablement"
