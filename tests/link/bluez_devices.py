#!/usr/bin/python3
"""Gives a running bluez5 mock one adapter and the devices named on the command line.

usage: bluez_devices.py BUS_ADDRESS ADDRESS=NAME[=alias] ...
A trailing "=alias" leaves the device's Name empty so that only its Alias carries the name.
"""
import sys

import dbus

bus = dbus.bus.BusConnection(sys.argv[1])
mock = dbus.Interface(bus.get_object('org.bluez', '/'), 'org.bluez.Mock')
mock.AddAdapter('hci0', 'workshop-pc')
for entry in sys.argv[2:]:
    address, name, *rest = entry.split('=')
    path = mock.AddDevice('hci0', address, name)
    if rest == ['alias']:
        device = dbus.Interface(bus.get_object('org.bluez', path), 'org.freedesktop.DBus.Mock')
        device.UpdateProperties('org.bluez.Device1', {'Name': dbus.String('')})
