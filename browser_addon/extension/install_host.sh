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

# Sets the variable $1 to a JSON string of $2 (a path: backslashes and quotes escaped;
# control characters go through python, which is slower to start).
json_string() {
  if [[ $2 == *[[:cntrl:]]* ]]; then
    printf -v "$1" '%s' "$(python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$2")"
    return
  fi
  local s=${2//\\/\\\\}
  printf -v "$1" '"%s"' "${s//\"/\\\"}"
}

json_string host_json "$host"

# Writes the manifest only when the file is missing or says something else.
write_manifest() {  # folder, allowed key, allowed value
  local dir=$1 file=$1/$name.json tmp text allowed
  if [ $remove -eq 1 ]; then rm -f "$file"; return; fi
  json_string allowed "$3"
  printf -v text '{\n  "name": "%s",\n  "description": "%s",\n  "path": %s,\n  "type": "stdio",\n  "%s": [%s]\n}' \
    "$name" "QuJarGet: hands pages and links to QuGeterDlg" "$host_json" "$2" "$allowed"
  [ -f "$file" ] && [ "$(<"$file")" = "$text" ] && return
  mkdir -p "$dir"
  tmp=$(mktemp "$dir/.$name.XXXXXX")
  printf '%s\n' "$text" >"$tmp"
  chmod 644 "$tmp"
  mv "$tmp" "$file"
}

write_manifest "$config/chromium/NativeMessagingHosts" allowed_origins "$chromium_origin"
write_manifest "$config/google-chrome/NativeMessagingHosts" allowed_origins "$chromium_origin"
write_manifest "$HOME/.mozilla/native-messaging-hosts" allowed_extensions "$firefox_id"
