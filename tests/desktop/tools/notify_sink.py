#!/usr/bin/python3
# The system's python on purpose: python3-gi installs only there.
"""A desktop notification server for the tests: owns
org.freedesktop.Notifications on the session bus, prints "ready" once it
does, then one line "SUMMARY|BODY" on standard output for each Notify call."""
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify">
  <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
  <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
</method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
</interface></node>"""

count = 0


def on_call(connection, sender, path, interface, method, params, invocation):
    global count
    if method == "Notify":
        count += 1
        print(f"{params[3]}|{params[4]}", flush=True)
        invocation.return_value(GLib.Variant("(u)", (count,)))
    else:
        invocation.return_value(GLib.Variant("(as)", (["body"],)))


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, on_call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda c, n: print("ready", flush=True), lambda c, n: (print("lost", flush=True), loop.quit()))
loop.run()
sys.exit(0)
