# Shell helpers for the settings dialog's end-to-end tests; source after tests/support/desktop.sh.

# Opens the tray menu and presses these keys in it (Down for "設定", Down Down for "終了", each
# then Return). The tray's menu button is the right one: the settings file says Mouse=1.
choose_in_tray_menu() {
  local x y
  read -r x y < <(tray_icon_centre)
  sleep 0.7  # a second press within the double-click time would be a double click
  xdotool mousemove "$x" "$y" click 3
  wait_for 10 tray_menu_open || fail "the tray menu did not open"
  wait_for 10 keyboard_grabbed || fail "the tray menu did not take the keyboard"
  xdotool key "$@" Return
}

# Opens the dialog from the tray menu ("設定" is its first item) and sets $dialog to its window.
open_dialog() {
  choose_in_tray_menu Down
  wait_for 10 has_window_named 設定 || fail "the menu item did not open the dialog"
  dialog=$(window_named 設定)
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  wait_for 10 is_active "$dialog" || fail "the dialog did not get the focus"
}

is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# "X Y" of the dialog's client area on the screen.
client_origin() {
  xwininfo -id "$dialog" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    END { print x, y }'
}

# Clicks the dialog at a client position.
click_at() {
  local ox oy
  read -r ox oy < <(client_origin)
  xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
}

# The node-th page of the tree (0 to 5), chosen with the keyboard from the first node.
choose_page() {
  click_at 60 16  # the first node
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
}

# How many windows titled "設定" are shown.
dialog_count() { xdotool search --onlyvisible --name '^設定$' 2>/dev/null | wc -l; }
# Whether the window manager has the dialog active, and whether it is minimised.
dialog_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]; }
dialog_minimised() { xprop -id "$dialog" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
dialog_shown() { xprop -id "$dialog" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
# Another program's window over the middle of the screen, active: xlogo, stopped at the end.
cover_dialog() {
  xlogo -geometry 900x700+400+150 >/dev/null 2>&1 &
  wait_for 10 has_window_named xlogo || fail "xlogo did not come up"
  xdotool windowactivate --sync "$(window_named xlogo)" >/dev/null 2>&1 || true
  wait_for 10 eval '! dialog_active' || fail "the dialog stays active under another window"
}
