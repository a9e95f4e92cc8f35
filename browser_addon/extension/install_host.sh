#!/usr/bin/env bash
# Installs (or, with -u, removes) the manifest of the native messaging host QuJarGetHost for
# this user's Chromium, Chrome and Firefox, so that the QuJarGet extension can reach it.
# Running it again changes nothing. Usage: install_host.sh [-u] /absolute/path/to/QuJarGetHost
set -euo pipefail
remove=0
if [ "${1:-}" = "-u" ]; then remove=1; shift; fi
host=${1:?usage: install_host.sh [-u] /absolute/path/to/QuJarGetHost}
case "$host" in /*) ;; *) echo "install_host.sh: the host path must be absolute" >&2; exit 2 ;; esac

name=org.quillo.qujarget
chromium_origin="chrome-extension://npdbjmenddgifjlkhgpnpedomedkmmfg/"
firefox_id="qujarget@quillo.local"
config=${XDG_CONFIG_HOME:-$HOME/.config}

json_string() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$1"; }

write_manifest() {  # folder, allowed key, allowed value
  local dir=$1 file=$1/$name.json tmp
  if [ $remove -eq 1 ]; then rm -f "$file"; return; fi
  mkdir -p "$dir"
  tmp=$(mktemp "$dir/.$name.XXXXXX")
  cat > "$tmp" <<JSON
{
  "name": "$name",
  "description": "QuJarGet: hands pages and links to QuGeterDlg",
  "path": $(json_string "$host"),
  "type": "stdio",
  "$2": [$(json_string "$3")]
}
JSON
  chmod 644 "$tmp"
  if cmp -s "$tmp" "$file" 2>/dev/null; then rm -f "$tmp"; else mv "$tmp" "$file"; fi
}

write_manifest "$config/chromium/NativeMessagingHosts" allowed_origins "$chromium_origin"
write_manifest "$config/google-chrome/NativeMessagingHosts" allowed_origins "$chromium_origin"
write_manifest "$HOME/.mozilla/native-messaging-hosts" allowed_extensions "$firefox_id"
