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
# With service_limit set, the command is stopped (exit code 124 or 137) after that many seconds.
run_service() { # [TRACE]: runs the service's command, recording its system calls in TRACE when given
  runuser -u prefixbook -- env -i "${environment[@]}" \
    sh -c 'umask "$0" && exec "$@"' "${umask_:-0022}" ${service_limit:+timeout --kill-after=5 "$service_limit"} \
    ${1:+strace -f -qq -o "$1"} "${command[@]}" --url "$url" >"$work/update.log" 2>&1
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

# 4b. A member of the group against root's scripts and the updater. The member writes the folder:
# links put at the table's name or at the names of new files must lead no write anywhere else, and
# nothing the member puts in the service user's home (the folder) is read as configuration. Files
# outside the folder: root's (a secret, a folder) and prefixbook's (a folder it may write, a file of
# its own), whose owner, mode and contents are held before and after.
targets=$work/targets
install -d -m 755 "$targets" "$targets/folder"
install -d -o prefixbook -g prefixbook -m 755 "$targets/open"
printf 'root:secret\n' >"$targets/secret" && chmod 600 "$targets/secret"
printf 'kept\n' >"$targets/folder/inside"
printf 'prefixbook own\n' >"$targets/open/owned" && chown prefixbook:prefixbook "$targets/open/owned"
outside() { # the attributes and contents of the files outside the folder, and /etc/shadow's attributes
  stat -c '%n %U:%G %a %F %s' /etc/shadow
  find "$targets" -printf '%p %u:%g %m %y %s\n' | sort
  find "$targets" -type f -exec sha256sum {} + | sort
}
untouched=$(outside)
as_member() { runuser -u "$member" -- "$@"; }
plant() { # TARGET [NAME]: the member replaces NAME in the folder (the table's) with a link to TARGET
  as_member ln -sfn "$1" "$home/${2:-DXCC22.db}"
}
# Root's scripts and the updater end within a bound, whatever the member put there.
bounded() { # SECONDS WHAT COMMAND...: fails when COMMAND runs longer
  local limit=$1 what=$2 status=0
  shift 2
  timeout --kill-after=5 "$limit" "$@" >"$work/bounded.log" 2>&1 || status=$?
  [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || { cat "$work/bounded.log" >&2; fail "$what did not end within $limit s"; }
  return "$status"
}
reconfigure() { bounded 120 "dpkg-reconfigure prefixbook" dpkg-reconfigure -fnoninteractive prefixbook; }
url=http://127.0.0.1:$port/files/cty.dat
service_bounded() { # [TRACE]
  local status=0
  service_limit=120 run_service "$@" || status=$?
  [ "$status" -ne 124 ] && [ "$status" -ne 137 ] ||
    { cat "$work/update.log" >&2; fail "the service's command did not end within 120 s"; }
  return "$status"
}
cp -p "$table" "$work/saved.db"
# Qt's logging rules from the member, in the service user's home: every debug message.
as_member mkdir -p "$home/.config/QtProject"
printf '[Rules]\n*.debug=true\n' | as_member tee "$home/.config/QtProject/qtlogging.ini" >/dev/null

# The table's name a link: to root's secret, to nothing (where prefixbook may write), to a folder of
# root's and to one of prefixbook's, to prefixbook's own file.
for link in "$targets/secret" "$targets/open/DXCC22.db" "$targets/folder" "$targets/open" "$targets/open/owned"; do
  plant "$link"
  reconfigure || { cat "$work/bounded.log" >&2; fail "dpkg-reconfigure with DXCC22.db a link to $link"; }
  grep -q "a symbolic link; --no-follow works only on a regular file" "$work/bounded.log" ||
    { cat "$work/bounded.log" >&2; fail "dpkg-reconfigure with DXCC22.db a link to $link did not say it refused the link"; }
  ! service_bounded || fail "the service's command took DXCC22.db, a link to $link"
  grep -q "a symbolic link; --no-follow works only on a regular file" "$work/update.log" ||
    { cat "$work/update.log" >&2; fail "the service's command with DXCC22.db a link to $link did not say it refused the link"; }
  [ "$(readlink "$table")" = "$link" ] || fail "DXCC22.db, a link to $link, was changed"
  [ "$(outside)" = "$untouched" ] || fail "with DXCC22.db a link to $link, files outside $home changed: $(diff <(echo "$untouched") <(outside))"
done
passed "DXCC22.db a member's link (to a root's secret, to nothing, to folders, to prefixbook's file): dpkg-reconfigure and the service's command refuse it, within 120 s, and nothing outside $home changes"

# Nothing of the member's configuration read: the update looks for Qt's logging rules, not in the
# home; the import of postinst (which reads them only when it logs) runs where the update does.
as_member rm -f "$table"
install -o prefixbook -g prefixbook -m 664 "$work/saved.db" "$table"
service_bounded "$traces/configuration" || { cat "$work/update.log" >&2; fail "the service's command on the regular table"; }
strace -f -qq -v -s 4096 -e trace=%file -o "$traces/postinst" /var/lib/dpkg/info/prefixbook.postinst configure "$(dpkg-query -W -f='${Version}' prefixbook)" \
  >"$work/postinst.log" 2>&1 || { cat "$work/postinst.log" >&2; fail "postinst configure on the regular table"; }
grep -q 'QtProject/qtlogging\.ini' "$traces/configuration" ||
  fail "the service's command never looked for Qt's logging rules: the check would prove nothing"
grep -q 'execve("/usr/lib/prefixbook/prefixbook-cli", \[[^]]*"import".*"XDG_CONFIG_HOME=/nonexistent"' "$traces/postinst" ||
  fail "postinst ran no import with the service's XDG_CONFIG_HOME: $(grep 'execve("/usr/lib/prefixbook/prefixbook-cli"' "$traces/postinst")"
for trace in "$traces/configuration" "$traces/postinst"; do
  ! grep -q "$home/\.config" "$trace" || fail "the member's configuration in $home/.config was looked at: $(grep "$home/\.config" "$trace" | head -3)"
done
passed "the service's command looks for Qt's logging rules, postinst's import runs likewise, neither in the member's $home/.config"
as_member rm -r "$home/.config"

# The table missing, the names of the copy planted as links beforehand: the one of the former
# scripts and some of the temporary ones.
for name in .DXCC22.db.new .DXCC22.db.aaaaaa .DXCC22.db.XXXXXX DXCC22.db-journal; do
  plant "$targets/secret" "$name"
done
rm -f "$table"
reconfigure || { cat "$work/bounded.log" >&2; fail "dpkg-reconfigure with the table missing"; }
[ "$(attributes "$table")" = "prefixbook:prefixbook 664 regular file" ] ||
  fail "dpkg-reconfigure did not copy the shipped table: $table is '$(attributes "$table")'"
cmp -s "$table" /usr/share/prefixbook/DXCC22.db || fail "$table is not the shipped table"
[ "$(outside)" = "$untouched" ] || fail "with planted links, the copy changed files outside $home: $(diff <(echo "$untouched") <(outside))"
passed "the table missing and the copy's names planted as links: dpkg-reconfigure copies the shipped table as prefixbook:prefixbook 664, nothing outside $home changes"
as_member find "$home" -mindepth 1 -maxdepth 1 -type l -delete

# A table of an older version, without the rows of the entities the country file lists by exact
# calls only: the upgrade adds them though its country file is not newer, and changes nothing else.
entity_only="SELECT count(*) FROM DXCC22 WHERE Prefix IN (SELECT Prefix FROM Entities WHERE EntityOnly)"
[ "$(sql "$entity_only")" -gt 0 ] || fail "the shipped table has no rows of entities listed by exact calls only"
rows_before=$(sql "SELECT count(*) FROM DXCC22")
as_member sqlite3 -batch "$table" "DELETE FROM DXCC22 WHERE Prefix IN (SELECT Prefix FROM Entities WHERE EntityOnly);
  DROP TABLE Entities; UPDATE DXCC22 SET F7 = 'the station''s own note' WHERE Prefix = 'LA'"
version_before=$(sql "SELECT Version FROM CountryFileSource")
reconfigure || { cat "$work/bounded.log" >&2; fail "dpkg-reconfigure on a table without the entity-only rows"; }
[ "$(sql "SELECT count(*) FROM DXCC22")" = "$rows_before" ] ||
  fail "the upgrade did not put back the entity-only rows: $(sql "SELECT count(*) FROM DXCC22") rows, $rows_before before"
[ "$(sql "SELECT count(*) FROM DXCC22 WHERE Prefix = '3Y/B' AND Country = 'Bouvet'")" = 1 ] || fail "no row 3Y/B for Bouvet"
[ "$(sql "SELECT F7 FROM DXCC22 WHERE Prefix = 'LA'")" = "the station's own note" ] || fail "the upgrade changed a note"
[ "$(sql "SELECT Version FROM CountryFileSource")" = "$version_before" ] || fail "the upgrade changed the table's version"
passed "an older table gets the rows of the entities listed by exact calls only at the upgrade, its note and version kept"

# A member racing the copy: the moment a new file appears in the folder, a link to root's secret is
# renamed over it, and DXCC22.db made a link to a folder prefixbook may write.
for attempt in 1 2 3; do
  rm -f "$table" "$work/stop"
  as_member python3 "$here/race_link.py" "$home" '\.DXCC22\.db\..+' "$targets/secret" "$work/stop" 120 \
    DXCC22.db "$targets/open" >"$work/race" 2>&1 &
  watcher_pid=$!
  until grep -q watching "$work/race" 2>/dev/null; do
    kill -0 "$watcher_pid" 2>/dev/null || { cat "$work/race" >&2; fail "the racing member did not start"; }
    sleep 0.05
  done
  reconfigure || true # the copy may fail, saying so: the race is the member's to win or lose
  touch "$work/stop"
  wait "$watcher_pid" || { cat "$work/race" >&2; fail "the racing member failed"; }
  watcher_pid=
  grep -q '^replaced ' "$work/race" || { cat "$work/race" "$work/bounded.log" >&2; fail "attempt $attempt: the member never saw the copy's new file"; }
  [ "$(outside)" = "$untouched" ] ||
    fail "attempt $attempt: the member racing the copy changed files outside $home: $(diff <(echo "$untouched") <(outside))"
  as_member find "$home" -mindepth 1 -maxdepth 1 \( -type l -o -name '.DXCC22.db.*' \) -delete
done
passed "a member racing the copy of a missing table (a link renamed over the new file, DXCC22.db a link to a folder), 3 times: nothing outside $home changes"

# A member holding the table locked past postinst's limit: the refresh is stopped and apt goes on.
# The limit of a copy of the installed script is made shorter than SQLite's wait for the lock.
install -o prefixbook -g prefixbook -m 664 "$work/saved.db" "$table"
grep -q '^limit=[0-9]*$' /var/lib/dpkg/info/prefixbook.postinst || fail "postinst sets no limit=SECONDS"
sed 's/^limit=[0-9]*$/limit=2/' /var/lib/dpkg/info/prefixbook.postinst >"$work/postinst"
rm -f "$work/stop"
as_member python3 -c 'import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
print("locked", flush=True)
while not os.path.exists(sys.argv[2]):
    time.sleep(0.05)' "$table" "$work/stop" >"$work/lock" 2>&1 &
watcher_pid=$!
until grep -q locked "$work/lock" 2>/dev/null; do
  kill -0 "$watcher_pid" 2>/dev/null || { cat "$work/lock" >&2; fail "the member could not lock the table"; }
  sleep 0.05
done
started=$(date +%s)
bounded 30 "postinst with the table locked" sh "$work/postinst" configure "$(dpkg-query -W -f='${Version}' prefixbook)" ||
  { cat "$work/bounded.log" >&2; fail "postinst failed with the table locked"; }
took=$(($(date +%s) - started))
touch "$work/stop"
wait "$watcher_pid" || true
watcher_pid=
grep -q "did not end within 2 seconds and was stopped" "$work/bounded.log" ||
  { cat "$work/bounded.log" >&2; fail "postinst did not say that it stopped the refresh of the locked table"; }
cmp -s "$table" "$work/saved.db" || fail "the stopped refresh changed the table"
passed "the table held locked by a member: postinst stops its refresh at its limit (2 s for the test; took ${took} s), says so and ends"

# The folder itself a link (an administrator's doing; only root writes /var/lib): postinst leaves it
# as it is and says so, and works in nothing it points to.
mv "$home" "$work/moved"
ln -s "$work/moved" "$home"
before=$(find "$work/moved" -printf '%p %u:%g %m %y %s %T@\n' | sort)
status=0
reconfigure || status=$?
after=$(find "$work/moved" -printf '%p %u:%g %m %y %s %T@\n' | sort)
rm "$home"
mv "$work/moved" "$home"
[ "$status" -eq 0 ] || { cat "$work/bounded.log" >&2; fail "dpkg-reconfigure with $home a link"; }
grep -q "$home is not a folder (a symbolic link or another file): it was left as it is" "$work/bounded.log" ||
  { cat "$work/bounded.log" >&2; fail "dpkg-reconfigure did not say that $home, a link, was left as it is"; }
[ "$after" = "$before" ] || fail "dpkg-reconfigure changed what $home, a link, points to: $(diff <(echo "$before") <(echo "$after"))"
passed "$home a link: dpkg-reconfigure leaves it and what it points to as they are, and says so"

# The table as it was, for the upgrades.
rm -f "$table"
install -o prefixbook -g prefixbook -m 664 "$work/saved.db" "$table"
[ "$(ls -A "$home")" = DXCC22.db ] || fail "the member's files are still in $home: $(ls -A "$home")"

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
# What a member left in the folder is removed with it, and nothing its links lead to.
plant "$targets/folder" away
plant "$targets/secret" secret
as_member mkdir "$home/sub"
as_member ln -s "$targets/open" "$home/sub/open"
apt-get purge -y -qq prefixbook >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get purge"; }
[ ! -e "$home" ] || fail "apt-get purge left $home"
[ "$(outside)" = "$untouched" ] || fail "apt-get purge changed files outside $home: $(diff <(echo "$untouched") <(outside))"
[ ! -e /etc/default/prefixbook-update ] || fail "apt-get purge left /etc/default/prefixbook-update"
for link in "$wants" "${helper_state[@]}"; do
  [ ! -e "$link" ] && [ ! -L "$link" ] || fail "apt-get purge left $link"
done
[ "$(package_state)" = not-installed ] || fail "prefixbook is still known to dpkg after the purge: $(package_state)"
passed "apt-get remove kept $table; apt-get purge removed $home, not what a member's links in it lead to, and the timer's enablement"
