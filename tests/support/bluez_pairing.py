'''bluez5 of python-dbusmock, with what the program's device search needs on top:

- AddPairingAdapter(name, powered): an adapter whose StartDiscovery fails while it is switched off
  and, while discovering, adds the devices queued with AddDiscoverable one after another;
- AddDiscoverable(adapter, address, name, pin): a device that appears during the next discovery;
- AddPairingDevice(adapter, address, name, pin): a device known already;
- the devices pair through the agent that the caller registered: "pin" is the PIN the device
  expects (RequestPinCode), "confirm:NNNNNN" for a passkey to confirm (RequestConfirmation), or
  "display:NNNNNN" for a passkey to be typed on the device (DisplayPasskey), or "cancel" for a
  device that gives up while its PIN is asked (RequestPinCode, then Agent1.Cancel and the Pair
  failing with AuthenticationCanceled);
- RegisterAgent remembers which connection registered which agent.
'''
import dbus
from gi.repository import GLib

from dbusmock import mockobject
from dbusmock.templates import bluez5
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 (the template's own methods)

MOCK = 'org.bluez.Mock'


def set_method(obj, interface, name, function):
    '''Replaces a method of one object by a dbus-python method (which may take the sender).'''
    obj.methods.setdefault(interface, {})[name] = (
        function._dbus_in_signature, function._dbus_out_signature, '', function)


@dbus.service.method(bluez5.AGENT_MANAGER_IFACE, in_signature='os', out_signature='',
                     sender_keyword='sender')
def RegisterAgentOf(manager, agent_path, capability, sender=None):
    if sender in manager.agents_of:
        raise dbus.exceptions.DBusException('Already registered', name='org.bluez.Error.AlreadyExists')
    manager.agents_of[sender] = agent_path


@dbus.service.method(bluez5.AGENT_MANAGER_IFACE, in_signature='o', out_signature='',
                     sender_keyword='sender')
def UnregisterAgentOf(manager, agent_path, sender=None):
    if manager.agents_of.get(sender) != agent_path:
        raise dbus.exceptions.DBusException('Not registered', name='org.bluez.Error.DoesNotExist')
    del manager.agents_of[sender]


def adapter_name(device):
    return str(device.props[bluez5.DEVICE_IFACE]['Adapter']).rsplit('/', 1)[-1]


@dbus.service.method(bluez5.DEVICE_IFACE, in_signature='', out_signature='',
                     sender_keyword='sender', async_callbacks=('ok', 'fail'))
def PairThroughAgent(device, sender=None, ok=None, fail=None):
    def error(name, text):
        fail(dbus.exceptions.DBusException(text, name='org.bluez.Error.' + name))

    adapter = mockobject.objects[str(device.props[bluez5.DEVICE_IFACE]['Adapter'])]
    if not adapter.props[bluez5.ADAPTER_IFACE]['Powered']:
        return error('NotReady', 'Resource Not Ready')
    if device.paired:
        return error('AlreadyExists', 'Already Exists')
    agent_path = mockobject.objects['/org/bluez'].agents_of.get(sender)
    if agent_path is None:
        return error('AuthenticationFailed', 'no agent')
    agent = dbus.Interface(device.connection.get_object(sender, agent_path), 'org.bluez.Agent1')
    address = str(device.props[bluez5.DEVICE_IFACE]['Address'])

    def paired(*_):
        bluez5.PairDevice(mockobject.objects['/'], adapter_name(device), address, bluez5.MOCK_PHONE_CLASS)
        ok()

    def agent_said_no(e):
        error('AuthenticationCanceled', 'Authentication Canceled: ' + e.get_dbus_name())

    def pin_typed(pin):
        if str(pin) == device.pin:
            paired()
        else:
            error('AuthenticationFailed', 'Authentication Failed')

    if device.pin == 'cancel':
        def give_up():
            agent.Cancel(reply_handler=lambda *_: None, error_handler=lambda *_: None, timeout=5)
            error('AuthenticationCanceled', 'Authentication Canceled')
            return False
        agent.RequestPinCode(dbus.ObjectPath(device.__dbus_object_path__),
                             reply_handler=lambda *_: None, error_handler=lambda *_: None, timeout=120)
        GLib.timeout_add(300, give_up)
    elif device.pin.startswith('display:'):
        agent.DisplayPasskey(dbus.ObjectPath(device.__dbus_object_path__), dbus.UInt32(int(device.pin[8:])),
                             dbus.UInt16(0), reply_handler=paired, error_handler=agent_said_no, timeout=120)
    elif device.pin.startswith('confirm:'):
        agent.RequestConfirmation(dbus.ObjectPath(device.__dbus_object_path__),
                                  dbus.UInt32(int(device.pin[8:])),
                                  reply_handler=paired, error_handler=agent_said_no, timeout=120)
    else:
        agent.RequestPinCode(dbus.ObjectPath(device.__dbus_object_path__),
                             reply_handler=pin_typed, error_handler=agent_said_no, timeout=120)


def add_device(main, adapter, address, name, pin):
    path = bluez5.AddDevice(main, adapter, address, name)
    device = mockobject.objects[path]
    device.pin = str(pin)
    set_method(device, bluez5.DEVICE_IFACE, 'Pair', PairThroughAgent)
    return path


@dbus.service.method(bluez5.ADAPTER_IFACE, in_signature='', out_signature='')
def StartDiscoveryWhenPowered(adapter):
    if not adapter.props[bluez5.ADAPTER_IFACE]['Powered']:
        raise dbus.exceptions.DBusException('Resource Not Ready', name='org.bluez.Error.NotReady')
    bluez5.StartDiscovery(adapter)
    main = mockobject.objects['/']
    queued, adapter.discoverable = adapter.discoverable, []

    def appear():
        if not queued or not adapter.props[bluez5.ADAPTER_IFACE]['Discovering']:
            return False
        add_device(main, *queued.pop(0))
        return True
    GLib.timeout_add(300, appear)


@dbus.service.method(MOCK, in_signature='sb', out_signature='s')
def AddPairingAdapter(main, name, powered):
    path = bluez5.AddAdapter(main, name, 'workshop-pc')
    adapter = mockobject.objects[path]
    adapter.props[bluez5.ADAPTER_IFACE]['Powered'] = dbus.Boolean(powered, variant_level=1)
    adapter.discoverable = []
    set_method(adapter, bluez5.ADAPTER_IFACE, 'StartDiscovery', StartDiscoveryWhenPowered)
    return path


@dbus.service.method(MOCK, in_signature='ssss', out_signature='')
def AddDiscoverable(main, adapter, address, name, pin):
    mockobject.objects['/org/bluez/' + adapter].discoverable.append((adapter, address, name, pin))


@dbus.service.method(MOCK, in_signature='ssss', out_signature='s')
def AddPairingDevice(main, adapter, address, name, pin):
    return add_device(main, adapter, address, name, pin)


def load(mock, parameters):
    bluez5.load(mock, parameters)
    manager = mockobject.objects['/org/bluez']
    manager.agents_of = {}
    set_method(manager, bluez5.AGENT_MANAGER_IFACE, 'RegisterAgent', RegisterAgentOf)
    set_method(manager, bluez5.AGENT_MANAGER_IFACE, 'UnregisterAgent', UnregisterAgentOf)
