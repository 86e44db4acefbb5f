#!/usr/bin/env bash
# Starts the local Firebird server (127.0.0.1:3050) when it is not running.
# The remote-mode tests read the administrator password from the file the
# package wrote; database files of those tests live in a folder the
# firebird user can write.
set -euo pipefail
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  # KESTI_FB_PIDFILE: where the server started here writes its process id
  # (a file the firebird user can create), so that the caller can stop it.
  # The server turns the file names it is sent (UTF-8) into its own
  # locale's character set: under "C" it could open no database in a folder
  # named in Russian.
  as_root env LC_ALL=C.UTF-8 LANG=C.UTF-8 runuser -u firebird -- /usr/sbin/fbguard -daemon -forever ${KESTI_FB_PIDFILE:+-pidfile "$KESTI_FB_PIDFILE"}
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
    sleep 0.2
  done
fi
