#!/usr/bin/env python3
"""A desktop portal's file chooser for the window tests, on the bus DBUS_SESSION_BUS_ADDRESS names.

Prints one JSON line per event on standard output: {"ready": true} once it owns org.freedesktop.portal.Desktop, each
OpenFile/SaveFile call ({"method", "parent", "title", "options"}) once it has replied with the request's handle, and
{"closed": handle} when a request is closed. The dialog stays up until a JSON line on standard input answers the
oldest open request, {"code": 0, "uris": [...]}, which goes out as the request's Response signal, as the real
portal sends it. Ends at the end of its input."""
import json
import os
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
XML = """<node>
 <interface name='org.freedesktop.portal.FileChooser'>
  <method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>
   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>
  <method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>
   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>
 </interface>
 <interface name='org.freedesktop.portal.Request'><method name='Close'/></interface>
</node>"""


def say(event):
    print(json.dumps(event, ensure_ascii=False), flush=True)


def main():
    bus = Gio.DBusConnection.new_for_address_sync(
        os.environ["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    chooser, request = node.interfaces
    open_requests = []  # (caller, handle), oldest first

    def called(connection, sender, path, interface, method, parameters, invocation):
        if method == "Close":
            invocation.return_value(None)
            open_requests[:] = [r for r in open_requests if r[1] != path]
            say({"closed": path})
            return
        parent, title, options = parameters.unpack()
        caller = sender[1:].replace(".", "_")
        handle = f"/org/freedesktop/portal/desktop/request/{caller}/{options.get('handle_token', 'none')}"
        connection.register_object(handle, request, called, None, None)
        open_requests.append((sender, handle))
        invocation.return_value(GLib.Variant("(o)", (handle,)))
        if "current_folder" in options:
            options["current_folder"] = bytes(options["current_folder"]).decode()
        say({"method": method, "parent": parent, "title": title, "options": options, "handle": handle})

    bus.register_object("/org/freedesktop/portal/desktop", chooser, called, None, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", (NAME, 4)), GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
    loop = GLib.MainLoop()

    def answered(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        answer = json.loads(line)
        caller, handle = open_requests.pop(0)
        results = {"uris": GLib.Variant("as", answer.get("uris", []))}
        bus.emit_signal(caller, handle, "org.freedesktop.portal.Request", "Response",
                        GLib.Variant("(ua{sv})", (answer["code"], results)))
        bus.flush_sync(None)
        return True

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, answered)
    say({"ready": True})
    loop.run()


if __name__ == "__main__":
    main()
