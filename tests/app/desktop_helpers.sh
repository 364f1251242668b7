# Shared by the desktop tests, which source it after setting `label` (the name their messages
# start with) and `artifacts` (the folder for screenshots). It makes the scratch folder `work`,
# stops every process whose id is added to `pids` when the test ends, and gives the helpers
# below. A test that has more to say on failure defines `fail_details`.

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$label: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/failure.png" 2>/dev/null || true
  if declare -F fail_details >/dev/null; then fail_details || true; fi
  [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The caption of the program's window and of its messages: its name, however it is written.
program_title='^[Tt]esselink$'
visible_window() { xdotool search --onlyvisible --name "$1" | head -1 | grep .; }
no_visible_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# windows_named NAME TEST N: the number of visible windows called NAME passes `test ... TEST N`.
windows_named() { test "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" "$2" "$3"; }
shot() {
  import -window root "$artifacts/$1.png"
  echo "$label: ${SECONDS}s $1"
}

# answer_file_dialog TITLE PATH: types the path into the file dialog and confirms.
answer_file_dialog() {
  wait_for 20 visible_window "^$1\$" || fail "the dialog \"$1\" did not appear"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 2 "$2"
  xdotool key Return
  wait_for 20 no_visible_window "^$1\$" || fail "the dialog \"$1\" did not close"
}
