#!/usr/bin/env bash
# Installs (or, with -u, removes) the manifest of the native messaging host QuJarGetHost for
# this user's Chromium, Chrome, Brave, Edge, Vivaldi and Firefox, so that the QuJarGet
# extension can reach it; with --dir, also for a Chromium-family browser that runs with a
# configuration folder of its own (--user-data-dir FOLDER): the manifest goes to
# FOLDER/NativeMessagingHosts. Running it again changes nothing.
# Usage: install_host.sh [-u] [--dir FOLDER]... /absolute/path/to/QuJarGetHost
set -euo pipefail
usage="usage: install_host.sh [-u] [--dir FOLDER]... /absolute/path/to/QuJarGetHost"
remove=0 folders=()
while [ $# -gt 1 ]; do
  case "$1" in
    -u) remove=1 ;;
    --dir) folders+=("${2:?$usage}"); shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
host=${1:?$usage}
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

for folder in "${folders[@]}"; do
  write_manifest "$folder/NativeMessagingHosts" allowed_origins "$chromium_origin"
done
# Each Chromium-family browser reads the manifests of its own configuration folder.
for browser in chromium google-chrome BraveSoftware/Brave-Browser microsoft-edge vivaldi; do
  write_manifest "$config/$browser/NativeMessagingHosts" allowed_origins "$chromium_origin"
done
write_manifest "$HOME/.mozilla/native-messaging-hosts" allowed_extensions "$firefox_id"
