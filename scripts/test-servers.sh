#!/bin/bash
# Starts and stops the mail servers the tests talk to: dovecot's POP3 and an SMTP sink, both
# on free loopback ports, with their state in one temporary folder.
#   eval "$(scripts/test-servers.sh start)"   ...   scripts/test-servers.sh stop
# `start` prints the export lines the tests read; diagnostics go to standard error.
set -euo pipefail

# One folder per user, so that two users of one computer each run their own servers.
ROOT="${ZUV_TEST_SERVERS_DIR:-${TMPDIR:-/tmp}/zuv-test-servers-$(id -u)}"
PY=/usr/bin/python3            # Debian's Python, which carries aiosmtpd
DOVECOT="${DOVECOT:-$(command -v dovecot || echo /usr/sbin/dovecot)}"
POP3_USER=zuvtest
POP3_PASS=zuv-test-heslo

say() { echo "test-servers: $*" >&2; }

free_port() {
    "$PY" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Waits until something on the port greets with the expected prefix.
wait_greeting() {
    local port=$1 prefix=$2 i
    for i in $(seq 1 100); do
        if "$PY" - "$port" "$prefix" <<'PYEOF' 2>/dev/null; then return 0; fi
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=1)
line = s.makefile("rb").readline().decode("ascii", "replace")
s.close()
sys.exit(0 if line.startswith(sys.argv[2]) else 1)
PYEOF
        sleep 0.1
    done
    return 1
}

stop_servers() {
    if [ -f "$ROOT/dovecot.conf" ]; then
        "$DOVECOT" -c "$ROOT/dovecot.conf" stop >/dev/null 2>&1 || true
    fi
    if [ -f "$ROOT/smtp-sink.pid" ]; then
        local pid
        pid=$(cat "$ROOT/smtp-sink.pid")
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
        rm -f "$ROOT/smtp-sink.pid"
    fi
}

write_sink() {
    cat >"$ROOT/smtp-sink.py" <<'PYEOF'
# SMTP sink: accepts every message and stores it as <n>.eml (the data as received) beside
# <n>.env (the greeting name and the envelope), written before the server answers DATA.
# After a message to an address whose local part ends in "+drop-session" the session is
# ended at the next MAIL FROM with "421", as by a server whose idle time-out ran out.
import asyncio, itertools, os, signal, sys
from aiosmtpd.controller import Controller

port, spool = int(sys.argv[1]), sys.argv[2]
counter = itertools.count(1)

class Sink:
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if getattr(session, "drop_next", False):
            # The server's idle time-out ran out just as the next message begins.
            asyncio.get_running_loop().call_soon(server.transport.close)
            return "421 4.4.2 idle session closed"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        n = "%06d-%d" % (next(counter), os.getpid())
        env = ["HELO " + (session.host_name or ""), "MAIL FROM:<%s>" % envelope.mail_from]
        env += ["RCPT TO:<%s>" % r for r in envelope.rcpt_tos]
        for name, data in ((n + ".env", ("\n".join(env) + "\n").encode("utf-8")),
                           (n + ".eml", envelope.original_content or envelope.content)):
            tmp = os.path.join(spool, "." + name + ".tmp")
            with open(tmp, "wb") as f:
                f.write(data)
            os.rename(tmp, os.path.join(spool, name))
        if any(r.split("@")[0].endswith("+drop-session") for r in envelope.rcpt_tos):
            session.drop_next = True
        return "250 OK stored " + n

controller = Controller(Sink(), hostname="127.0.0.1", port=port, data_size_limit=64 << 20)
controller.start()
signal.sigwait({signal.SIGTERM, signal.SIGINT})
controller.stop()
PYEOF
}

write_dovecot() {
    local port=$1 user group uid gid
    # Dovecot drops privileges to these; as root the mail processes run as nobody.
    if [ "$(id -u)" = 0 ]; then
        user=nobody; group=$(id -gn nobody)
    else
        user=$(id -un); group=$(id -gn)
    fi
    uid=$(id -u "$user"); gid=$(getent group "$group" | cut -d: -f3)
    mkdir -p "$ROOT/run" "$ROOT/state" "$ROOT/mail"
    chmod 0755 "$ROOT" "$ROOT/run"
    if [ "$(id -u)" = 0 ]; then chown "$user:$group" "$ROOT/mail" "$ROOT/state"; fi
    cat >"$ROOT/dovecot.conf" <<CONF
# Written by scripts/test-servers.sh for the tests; plain POP3 on loopback only.
protocols = pop3
listen = 127.0.0.1
base_dir = $ROOT/run
state_dir = $ROOT/state
instance_name = zuv-test-$port
log_path = $ROOT/dovecot.log
info_log_path = $ROOT/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
default_internal_user = $user
default_internal_group = $group
default_login_user = $user
first_valid_uid = $uid
last_valid_uid = $uid
first_valid_gid = $gid
last_valid_gid = $gid
mail_location = maildir:$ROOT/mail/%u/Maildir
pop3_uidl_format = %08Xu%08Xv
# Every user name has its own maildir under mail/, so tests can run side by side; the
# password is the one exported below.
passdb {
  driver = static
  args = password=$POP3_PASS
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$ROOT/mail/%u
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
}
# No growing delay after the failed logins that the tests make on purpose.
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service imap-login {
  chroot =
}
CONF
}

start_servers() {
    stop_servers
    # Only what an earlier start left behind goes, whatever folder ROOT names.
    rm -rf "$ROOT/run" "$ROOT/state" "$ROOT/mail" "$ROOT/spool"
    rm -f "$ROOT"/dovecot.conf "$ROOT"/dovecot.log "$ROOT"/smtp-sink.py "$ROOT"/smtp-sink.log
    mkdir -p "$ROOT/spool"
    local pop3_port smtp_port
    pop3_port=$(free_port)
    smtp_port=$(free_port)
    write_dovecot "$pop3_port"
    write_sink
    "$DOVECOT" -c "$ROOT/dovecot.conf" >&2
    nohup "$PY" "$ROOT/smtp-sink.py" "$smtp_port" "$ROOT/spool" >"$ROOT/smtp-sink.log" 2>&1 &
    echo $! >"$ROOT/smtp-sink.pid"
    if ! wait_greeting "$pop3_port" "+OK"; then
        say "dovecot does not answer on port $pop3_port; see $ROOT/dovecot.log"
        tail -n 20 "$ROOT/dovecot.log" >&2 || true
        stop_servers; exit 1
    fi
    if ! wait_greeting "$smtp_port" "220"; then
        say "the SMTP sink does not answer on port $smtp_port; see $ROOT/smtp-sink.log"
        tail -n 20 "$ROOT/smtp-sink.log" >&2 || true
        stop_servers; exit 1
    fi
    mkdir -p "$ROOT/mail/$POP3_USER/Maildir/"{cur,new,tmp}
    if [ "$(id -u)" = 0 ]; then chown -R nobody "$ROOT/mail"; fi
    cat <<OUT
export ZUV_TEST_POP3_HOST=127.0.0.1
export ZUV_TEST_POP3_PORT=$pop3_port
export ZUV_TEST_POP3_USER=$POP3_USER
export ZUV_TEST_POP3_PASS=$POP3_PASS
export ZUV_TEST_MAILROOT=$ROOT/mail
export ZUV_TEST_MAILDIR=$ROOT/mail/$POP3_USER/Maildir
export ZUV_TEST_SMTP_HOST=127.0.0.1
export ZUV_TEST_SMTP_PORT=$smtp_port
export ZUV_TEST_SMTP_SPOOL=$ROOT/spool
OUT
    say "POP3 on 127.0.0.1:$pop3_port, SMTP on 127.0.0.1:$smtp_port, state in $ROOT"
}

case "${1:-}" in
    start) start_servers ;;
    stop) stop_servers; say "stopped" ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
