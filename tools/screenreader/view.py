#!/usr/bin/python3
"""The program's windows as a screen reader reads them over the desktop's
accessibility bus (AT-SPI): every control a reader reaches or presses, with
its name, and those it could not name.

Run from the source folder after a build, on a display and a session bus of
its own:

    dbus-run-session -- xvfb-run -a tools/screenreader/view.py [build]

The program runs as a portable copy against the test service. It opens the
favourite window and the settings window by pressing their buttons as a
reader does, plays one row for the time bar, and prints what it read.
Exit status 1 when any control has no name.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK,
}
CONTENT = {
    pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_ROW,
    pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER, pyatspi.ROLE_SCROLL_BAR,
    pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
}


def wait_for(what, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = what()
        if found:
            return found
        time.sleep(0.2)
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name in ("pocoplay", "ポコポコPlayer"):
            return app
    return None


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def walk(node, out, depth=0):
    """Each reachable control as (depth, role, name, description, nameless)."""
    if node is None or depth > 60:
        return
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 0:
        return
    role = node.getRole()
    if role in CONTENT:
        return
    interactive = role in INTERACTIVE or states.contains(pyatspi.STATE_FOCUSABLE)
    if interactive and role != pyatspi.ROLE_DOCUMENT_WEB:
        out.append((depth, node.getRoleName(), node.name or "", node.description or "",
                    not (node.name or "").strip()))
    # The page's own content belongs to the site; a drop-down's list to its box.
    if role in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_COMBO_BOX):
        return
    for i in range(node.childCount):
        try:
            walk(node.getChildAtIndex(i), out, depth + 1)
        except Exception:  # a node gone while read
            pass


def find(node, pred, depth=0):
    if node is None or depth > 60:
        return None
    try:
        if pred(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), pred, depth + 1)
            if hit:
                return hit
    except Exception:
        return None
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return True
    return False


def report(title, window):
    out = []
    walk(window, out)
    print(f"== {title}: {window.name!r} ({window.getRoleName()})")
    nameless = 0
    for depth, role, name, description, missing in out:
        mark = "!! no name" if missing else ""
        extra = f" — {description}" if description else ""
        print(f"  {role}: {name!r}{extra} {mark}")
        nameless += missing
    print(f"  {len(out)} controls, {nameless} without a name")
    return nameless


def main():
    work = tempfile.mkdtemp(prefix="pocoplay-reader-")
    home = os.path.join(work, "home")
    env = dict(os.environ)
    for var in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(home, var)
        os.makedirs(path, mode=0o700)
        env[var] = path
    # A later run: the first one greets the user and waits for an answer.
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "trvnk"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "trvnk", "pcply.conf"), "w") as f:
        f.write("[setting]\nfirst=1\n")
    copy = os.path.join(work, "copy")
    os.makedirs(os.path.join(copy, "etc"))
    shutil.copy(os.path.join(BUILD, "bin", "pocoplay"), copy)
    shutil.copy(os.path.join(SOURCE, "deploy", "demo", "init.tbx"), os.path.join(copy, "etc"))
    site = subprocess.Popen([os.path.join(BUILD, "tests", "fakesite_server"), "--etc", os.path.join(copy, "etc")],
                            stdout=subprocess.PIPE, text=True)
    site.stdout.readline()
    env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([os.path.join(copy, "pocoplay")], cwd=copy, env=env,
                               stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    nameless = 0
    try:
        app = wait_for(application)
        if not app:
            print("the program never came on the accessibility bus")
            return 2
        # The engine keeps windows of its own (one named "Offscreen"); the
        # main window is the frame with the program's title.
        main_window = wait_for(lambda: next((w for w in windows(app) if w.getRoleName() == "frame"
                                             and "ポコポコ" in (w.name or "")), None))
        if not main_window:
            print("no main window:", [(w.name, w.getRoleName()) for w in windows(app)])
            return 2
        time.sleep(3)  # its first page
        nameless += report("main window", main_window)

        bar = find(main_window, lambda n: n.getRole() == pyatspi.ROLE_SLIDER)
        if bar:
            value = bar.queryValue()
            print(f"== time bar: {bar.name!r}, description {bar.description!r}, "
                  f"value {value.currentValue} of {value.maximumValue}")

        for caption, title in (("お気に入りチャンネル", "favourite window"), ("設定", "settings window")):
            button = find(main_window, lambda n, c=caption: n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                          and n.name.replace("&", "") == c)
            if not button:
                print(f"no button {caption!r}")
                nameless += 1
                continue
            before = {w.name for w in windows(app)}
            press(button)
            window = wait_for(lambda: next((w for w in windows(app)
                                            if w.name not in before and w.getState().contains(pyatspi.STATE_SHOWING)),
                                           None), 20)
            if not window:
                print(f"{caption!r} opened no window")
                nameless += 1
                continue
            time.sleep(1)
            nameless += report(title, window)
            close = find(window, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                         and n.name.replace("&", "") in ("閉じる", "キャンセル", "Cancel"))
            if close:
                press(close)
                time.sleep(1)
    finally:
        program.terminate()
        try:
            program.wait(20)
        except subprocess.TimeoutExpired:
            program.kill()
        site.terminate()
        site.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if nameless else 0


if __name__ == "__main__":
    sys.exit(main())
