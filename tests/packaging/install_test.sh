#!/usr/bin/env bash
# The packages as an administrator meets them: scripts/package builds them from
# the plain tree (lintian must find no error), apt installs them on this machine,
# the server starts from the unit's own command lines as the unit's user (through
# systemd where it runs; else with setpriv, systemd not being PID 1), makes its
# database and certificate on that first start, and zsql signs on to it; then
# apt purges them and the test checks what is left: the data folder, nothing else.
# Needs root (or sudo); exits 77 (skipped) without.
#   install_test.sh SOURCEDIR BUILDDIR
set -euo pipefail
src=$1 build=$2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "needs root or sudo without a password"; exit 77; }
  SUDO="sudo -n"
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
for p in davu zelmarcd zsql; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q installed; then
    fail "$p is installed on this machine already; the test leaves installed packages alone"
  fi
done
[ ! -e /var/lib/zelmarcd ] || fail "/var/lib/zelmarcd exists already; the test leaves it alone"

work=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || $SUDO kill "$server" 2>/dev/null || true
  # Leave the machine as it was, also after a failure.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q davu zelmarcd zsql >/dev/null 2>&1 || true
  $SUDO rm -rf /var/lib/zelmarcd
  if getent passwd zelmarcd >/dev/null; then $SUDO deluser --quiet --system zelmarcd >/dev/null 2>&1 || true; fi
  if getent group zelmarcd >/dev/null; then $SUDO delgroup --quiet --system zelmarcd >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$src/scripts/package" --build "$build" --out "$work/dist"
(cd "$work/dist" && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  ./davu_*.deb ./zelmarcd_*.deb ./zsql_*.deb) >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }

# What the packages installed.
unit=/lib/systemd/system/zelmarcd.service
[ -f "$unit" ] || unit=/usr/lib/systemd/system/zelmarcd.service
getent passwd zelmarcd >/dev/null || fail "no user zelmarcd"
[ "$(stat -c '%U %a' /var/lib/zelmarcd)" = "zelmarcd 750" ] || fail "/var/lib/zelmarcd: $(stat -c '%U %a' /var/lib/zelmarcd)"
[ "$(stat -c '%U:%G %a' /etc/zelmarcd/zelmarcd.conf)" = "root:zelmarcd 640" ] || fail "zelmarcd.conf permissions"
man_check=--man=yes
command -v man >/dev/null || man_check=--man=no
systemd-analyze verify "$man_check" "$unit" || fail "systemd-analyze verify $unit"
desktop-file-validate /usr/share/applications/org.example.davu.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.example.davu.metainfo.xml >/dev/null || fail "metainfo"
for page in /usr/share/man/man1/davu.1.gz /usr/share/man/man1/zsql.1.gz /usr/share/man/man8/zelmarcd.8.gz; do
  warnings=$(zcat "$page" | LC_ALL=C groff -man -ww -z 2>&1) || fail "$page does not format"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
[ -f /usr/share/doc/davu/guide/helpset.htm ] || fail "the guide is not installed"
davu --version | grep -qx "davu $(dpkg-query -W -f='${Version}' davu)" || fail "davu --version is not the package's"

# The administrator's one edit for this test: a free port instead of 9400, which
# a demo on this machine may hold.
$SUDO sed -i 's/^listen = .*/listen = 127.0.0.1:0/' /etc/zelmarcd/zelmarcd.conf

user=$(sed -n 's/^User=//p' "$unit")
pre=$(sed -n 's/^ExecStartPre=//p' "$unit")
start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$user" = zelmarcd ] || fail "the unit runs as \"$user\""
if [ -d /run/systemd/system ]; then
  $SUDO systemctl restart zelmarcd.service
  for _ in $(seq 100); do
    port=$(journalctl -u zelmarcd.service -o cat | sed -n 's/^listening on 127.0.0.1://p' | tail -1)
    [ -n "$port" ] && break; sleep 0.1
  done
else
  # As systemd would: the unit's user, no new privileges, the same two command lines.
  as_unit=($SUDO setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs --inh-caps=-all --)
  # shellcheck disable=SC2086  # the unit's command lines are split on spaces, as systemd does
  "${as_unit[@]}" $pre >"$work/prepare.log" 2>&1 || { cat "$work/prepare.log"; fail "ExecStartPre"; }
  # shellcheck disable=SC2086
  "${as_unit[@]}" $start >"$work/server.out" 2>"$work/server.log" &
  server=$!
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127.0.0.1://p' "$work/server.out")
    [ -n "$port" ] && break; sleep 0.1
  done
  grep -q "self-signed certificate" "$work/prepare.log" || fail "the first start did not say how to replace its certificate"
fi
[ -n "${port:-}" ] || { cat "$work/server.log" 2>/dev/null; fail "zelmarcd did not start"; }

# The first start made the database and the certificate, owned by the service.
[ "$(stat -c %U /var/lib/zelmarcd/zelmarc.db)" = zelmarcd ] || fail "database not made by the service"
[ "$(stat -c '%U %a' /var/lib/zelmarcd/tls/server.key)" = "zelmarcd 600" ] || fail "key not private to the service"

# A staff user with a password, as the administrator sets one, then zsql signs on.
$SUDO runuser -u zelmarcd -- sqlite3 /var/lib/zelmarcd/zelmarc.db \
  "INSERT INTO SY_USERS (\"User Name\", \"Full Name\") VALUES ('ADMIN', 'Administrator')"
printf 'first-start-test\n' | $SUDO runuser -u zelmarcd -- zelmarcd passwd --db /var/lib/zelmarcd/zelmarc.db \
  --login ADMIN --staff
rows=$(printf 'first-start-test\n' | zsql --host 127.0.0.1 --port "$port" --ca /var/lib/zelmarcd/tls/server.pem \
  --user ADMIN --app ZonveyAR --password-stdin -c 'SELECT "Full Name" FROM SY_USERS')
[ "$rows" = "$(printf 'Full Name\nAdministrator')" ] || fail "zsql read: $rows"
if printf 'wrong\n' | zsql --host 127.0.0.1 --port "$port" --ca /var/lib/zelmarcd/tls/server.pem \
  --user ADMIN --app ZonveyAR --password-stdin -c 'SELECT 1' 2>/dev/null; then
  fail "a wrong password signed on"
fi

if [ -n "$server" ]; then
  $SUDO kill -TERM "$server"
  wait "$server" || fail "zelmarcd did not end cleanly on SIGTERM"
  server=""
fi

# Purge: everything the packages installed goes; the data folder stays.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q davu zelmarcd zsql >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "apt-get purge"; }
for f in /usr/bin/davu /usr/sbin/zelmarcd /usr/bin/zsql "$unit" /etc/zelmarcd /usr/libexec/zelmarcd \
         /usr/share/doc/davu /usr/share/man/man8/zelmarcd.8.gz /usr/share/applications/org.example.davu.desktop \
         /etc/systemd/system/multi-user.target.wants/zelmarcd.service; do
  [ ! -e "$f" ] || fail "$f is left after purge"
done
[ -f /var/lib/zelmarcd/zelmarc.db ] || fail "purge removed the data folder"
echo "packages installed, served, signed on, purged"
