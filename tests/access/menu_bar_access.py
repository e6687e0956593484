#!/usr/bin/python3
"""Reaches the main window's commands through the accessibility bus, as a screen reader does.

Run by run_access.sh inside a private D-Bus session with the accessibility bus and a running
vq-service. Finds the program, then the "Language" item and the help menu's "About VQ-SERVICE"
item in its accessible tree, presses each there and checks that its window opens. Checks too
that the menu bar has no item without a name.
"""
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib


def find_app(name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(root, name, roles, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        for node in walk(root):
            try:
                if node.name == name and node.getRole() in roles:
                    return node
            except Exception:
                pass
        time.sleep(0.2)
    return None


def dialogs(app):
    found = []
    for node in walk(app):
        try:
            if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) and node.name:
                found.append(node.name)
        except Exception:
            pass
    return found


def press(node):
    """Presses the node's action. A command that opens a modal window answers only when the
    window closes, as Qt runs the action inside the call: no answer within a moment is normal."""
    action = node.queryAction()
    index = 0
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "activate", "trigger", "toggle"):
            index = i
            break
    Atspi.set_timeout(1500, -1)
    try:
        action.doAction(index)
    except GLib.GError:
        pass
    finally:
        Atspi.set_timeout(25000, -1)


def close_dialog(app, title):
    for node in walk(app):
        try:
            if node.getRole() == pyatspi.ROLE_DIALOG and node.name == title:
                cancel = None
                for child in walk(node):
                    if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                        cancel = child
                if cancel is not None:
                    press(cancel)
                return True
        except Exception:
            pass
    return False


def wait_for_dialog(app, before, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        now = dialogs(app)
        new = [name for name in now if name not in before]
        if new:
            return new[0]
        time.sleep(0.2)
    return None


def main():
    failures = []
    app = find_app("vq-service")
    if app is None:
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print("vq-service is not on the accessibility bus (there: %s)" % names)
        return 1
    # Without a vq_devices the start-up ends in local work with a message box: answer it as a
    # user would, with its button.
    end = time.time() + 30
    answered = False
    while time.time() < end and not answered:
        for child in app:
            if child is not None and child.getRole() == pyatspi.ROLE_ALERT:
                for node in walk(child):
                    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                        press(node)
                        answered = True
                        break
        time.sleep(0.2)
    if not answered:
        failures.append("the local-work message box did not come")
    menu_items = (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_CHECK_MENU_ITEM)
    language = find(app, "Language", menu_items, 30)
    about = find(app, "About VQ-SERVICE", menu_items)
    for label, node in (("Language", language), ("About VQ-SERVICE", about), ("Help", find(app, "Help", menu_items)),
                        ("Index", find(app, "Index", menu_items))):
        print("%s: %s" % (label, "found" if node is not None else "MISSING"))
        if node is None:
            failures.append(label + " is not in the accessibility tree")

    for node in walk(app):
        try:
            if node.getRole() == pyatspi.ROLE_MENU_BAR:
                for i in range(node.childCount):
                    item = node.getChildAtIndex(i)
                    if item.getRole() != pyatspi.ROLE_SEPARATOR and not item.name.strip():
                        failures.append("a menu bar item without a name (role %s)" % item.getRoleName())
        except Exception:
            pass

    for label, node in (("Language", language), ("About VQ-SERVICE", about)):
        if node is None:
            continue
        end = time.time() + 15
        while time.time() < end and not node.getState().contains(pyatspi.STATE_ENABLED):
            time.sleep(0.2)
        before = dialogs(app)
        press(node)
        opened = wait_for_dialog(app, before)
        print("%s opens: %s" % (label, opened))
        if opened is None:
            failures.append("pressing %s opened no window" % label)
        else:
            close_dialog(app, opened)
            end = time.time() + 10
            while time.time() < end and opened in dialogs(app):
                time.sleep(0.2)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
