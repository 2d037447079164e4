# A headless sway of the test's own, for the tests of the Wayland back end. Source it; then
#   sway_session_start        starts sway and sets $sway_dir, $sway_user_env (the environment a
#                             client of this sway needs) and $WAYLAND_DISPLAY/$SWAYSOCK names;
#                             with $sway_session_bus set, first a session bus of the user's that
#                             sway and its clients reach (what sway's exec runs reaches it too);
#                             $sway_extra_config is added to sway's configuration, the array
#                             $sway_extra_env to the environment;
#   as_sway_user COMMAND...   runs COMMAND as the session's user in that environment;
#   start_as_sway_user COMMAND...  the same in the background, its process id in $started_pid
#                             (the command's own: a function run with & would be a subshell's);
#   sway_session_stop         stops sway and everything started as its user, removes the folder.
# sway refuses to run as root: the session runs as nobody, with a home and a runtime folder
# (0700) of its own under a temporary folder; run by another user, it stays that user's.
# XWayland is off, so no X display number is taken. $sway_extra_config, when set, is added to
# sway's configuration. Needs wait_for from desktop.sh.

sway_extra_env=()
if [ "$(id -u)" -eq 0 ]; then
  sway_user=nobody
  sway_group=nogroup
  sway_user_prefix=(setpriv --reuid="$sway_user" --regid="$sway_group" --clear-groups)
  # A chroot may bind /dev without the tmpfs on its /dev/shm, which is then root's alone: the
  # user's programs get a /dev/shm of their own, in a mount namespace of their own (grim makes
  # its buffers there).
  if ! "${sway_user_prefix[@]}" test -w /dev/shm; then
    # A chroot's root is no mount point whose propagation unshare could change: /dev is made
    # private instead, before anything is mounted on it.
    sway_user_prefix=(unshare --mount --propagation unchanged
      sh -c 'mount --make-rprivate /dev && mount -t tmpfs -o mode=1777 temirio-shm /dev/shm &&
        exec "$@"' with-shm "${sway_user_prefix[@]}")
  fi
else
  sway_user=$(id -un)
  sway_group=$(id -gn)
  sway_user_prefix=()
fi
as_sway_user() { "${sway_user_prefix[@]}" env -i "${sway_user_env[@]}" "$@"; }
start_as_sway_user() {
  "${sway_user_prefix[@]}" env -i "${sway_user_env[@]}" "$@" &
  started_pid=$!
}

sway_session_start() {
  sway_dir=$(mktemp -d)
  chmod 755 "$sway_dir"
  mkdir -m 700 "$sway_dir/run"
  mkdir -m 755 "$sway_dir/home" "$sway_dir/work"
  cat >"$sway_dir/config" <<'CONFIG'
xwayland disable
output HEADLESS-1 resolution 800x600 position 0 0
default_border normal 2
titlebar_border_thickness 1
focus_follows_mouse no
CONFIG
  # A test's own lines (a bar, say) go at the end.
  printf '%s\n' "${sway_extra_config:-}" >>"$sway_dir/config"
  chown -R "$sway_user:$sway_group" "$sway_dir/run" "$sway_dir/home" "$sway_dir/work"
  sway_user_env=(HOME="$sway_dir/home" XDG_RUNTIME_DIR="$sway_dir/run" PATH=/usr/bin:/bin
    LANG=C.UTF-8 XDG_SESSION_TYPE=wayland "${sway_extra_env[@]}")
  # The sanitizer build's settings reach the programs under test. A suppressions file goes as a
  # copy the user can read: the source folder may be closed to it (root's home in a chroot).
  local variable value
  for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    value=${!variable:-}
    [ -n "$value" ] || continue
    if [[ $value =~ (^|:)suppressions=([^:]+) ]]; then
      cp "${BASH_REMATCH[2]}" "$sway_dir/$variable.supp"
      chmod 644 "$sway_dir/$variable.supp"
      value=${value/suppressions=${BASH_REMATCH[2]}/suppressions=$sway_dir/$variable.supp}
      # A test that adds to the option later starts from the copy too.
      printf -v "$variable" '%s' "$value"
    fi
    sway_user_env+=("$variable=$value")
  done
  if [ -n "${sway_session_bus:-}" ]; then
    start_as_sway_user dbus-daemon --session --nofork --nopidfile \
      --address="unix:path=$sway_dir/run/bus" >"$sway_dir/bus.log" 2>&1
    sway_bus_pid=$started_pid
    wait_for 30 test -S "$sway_dir/run/bus" || { cat "$sway_dir/bus.log" >&2; return 1; }
    sway_user_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$sway_dir/run/bus")
  fi
  start_as_sway_user WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$sway_dir/config" >"$sway_dir/sway.log" 2>&1
  sway_pid=$started_pid
  wait_for 30 sway_socket_there || { cat "$sway_dir/sway.log" >&2; return 1; }
  local display socket
  socket=$(ls "$sway_dir"/run/sway-ipc.*.sock | head -n 1)
  display=$(cd "$sway_dir/run" && ls wayland-* | grep -v '\.lock$' | head -n 1)
  sway_user_env+=(WAYLAND_DISPLAY="$display" SWAYSOCK="$socket")
  wait_for 30 as_sway_user swaymsg -t get_outputs || { cat "$sway_dir/sway.log" >&2; return 1; }
}

# A copy of a program that the session's user may run, printed as its path: the build folder
# may sit where that user cannot reach (a clone under /root).
sway_user_copy() {
  mkdir -p -m 755 "$sway_dir/bin"
  install -m 755 "$1" "$sway_dir/bin/"
  echo "$sway_dir/bin/$(basename "$1")"
}

sway_socket_there() {
  ls "$sway_dir"/run/sway-ipc.*.sock >/dev/null 2>&1 &&
    ls "$sway_dir"/run/wayland-* 2>/dev/null | grep -qv '\.lock$'
}

sway_session_stop() {
  [ -n "${sway_dir:-}" ] || return 0
  if [ -n "${sway_pid:-}" ] && kill -0 "$sway_pid" 2>/dev/null; then
    # sway ends its clients' connections as it exits, so they end too.
    kill "$sway_pid" 2>/dev/null || true
    wait_for 10 eval "! kill -0 $sway_pid" || kill -9 "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  sway_pid=
  if [ -n "${sway_bus_pid:-}" ]; then
    kill "$sway_bus_pid" 2>/dev/null || true
    wait "$sway_bus_pid" 2>/dev/null || true
  fi
  sway_bus_pid=
  rm -rf "$sway_dir"
  sway_dir=
}
