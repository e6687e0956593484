#!/usr/bin/python3
"""An FTP update server on loopback (pyftpdlib) for the demo and the tests.

The login's password never comes from the command line: it is the first line of stdin, or it is
taken, with the user name, from a settings container (--settings CONTAINER --key KEYFILE). It is
never printed. Once serving, the server prints "listening on HOST:PORT" and flushes.

  ftp_update_server.py --root DIR [--port 2121] [--user USER] [--tls-cert PEM]
                       [--settings resources/settings.container --key resources/container.key]

Listings (NLST) are sorted by name, newest version first with --newest-first.
Faults for tests: --extra-name NAME (listed last although no such file exists), --cut-after N
(every download ends with an error after N bytes), --short-after N (every download ends as
complete after N bytes), --no-size (SIZE is refused), --trickle BPS (downloads at BPS bytes a
second), --refuse-data (no data connection after the login), --long-listing BYTES (names of
that many bytes in all added to every listing), --stall-listing SECONDS (every listing waits
that long first).
--command-log FILE writes the name of every command received (USER, PASS, AUTH, ...), one a line,
never its argument.
"""

import time

import argparse
import hashlib
import os
import subprocess
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def settings_login(container_path, key_path):
    """User name and password: lines 1 and 2 of the settings container."""
    with open(key_path, encoding="ascii") as f:
        key = bytes.fromhex(f.read().strip())
    with open(container_path, "rb") as f:
        data = f.read()
    iv, cipher = data[:16], data[16:-32]
    digest = iv + bytes(16)
    for _ in range(8192):
        digest = hashlib.sha256(digest + key).digest()
    plain = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", digest.hex(), "-iv", iv.hex()],
                           input=cipher, stdout=subprocess.PIPE, check=True).stdout
    last = iv[15] & 0x0F
    if last and len(plain) >= 16:
        plain = plain[:len(plain) - 16 + last]
    lines = plain.split(b"\r\n")
    return lines[0].decode("utf-8"), lines[1].decode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="the folder the user logs into")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=2121, help="0: a free port")
    parser.add_argument("--user", default="user")
    parser.add_argument("--settings", help="settings container giving user and password")
    parser.add_argument("--key", help="key file of the settings container")
    parser.add_argument("--tls-cert", help="PEM with certificate and key: TLS offered (explicit FTPS)")
    parser.add_argument("--newest-first", action="store_true", help="list names in falling order")
    parser.add_argument("--extra-name", action="append", default=[], help="a name listed in every directory")
    parser.add_argument("--cut-after", type=int, default=-1, help="downloads fail after this many bytes")
    parser.add_argument("--short-after", type=int, default=-1, help="downloads end as complete after this many bytes")
    parser.add_argument("--no-size", action="store_true", help="refuse the SIZE command")
    parser.add_argument("--trickle", type=int, default=0, help="downloads at this many bytes a second")
    parser.add_argument("--refuse-data", action="store_true", help="refuse every data connection")
    parser.add_argument("--long-listing", type=int, default=0, help="bytes of extra names in every listing")
    parser.add_argument("--stall-listing", type=float, default=0, help="seconds every listing waits first")
    parser.add_argument("--command-log", help="file that gets the name of every command received")
    args = parser.parse_args()

    if args.settings:
        user, password = settings_login(args.settings, args.key)
    else:
        user, password = args.user, sys.stdin.readline().rstrip("\r\n")

    extra = list(args.extra_name)
    cut = args.cut_after
    short = args.short_after
    trickle = args.trickle
    if args.long_listing > 0:
        extra += ["pad%07d.txt" % i for i in range(args.long_listing // 14 + 1)]

    class FaultyFS(AbstractedFS):
        pass

        def open(self, filename, mode):
            f = super().open(filename, mode)
            if (cut < 0 and short < 0 and trickle <= 0) or "r" not in mode:
                return f

            class Cut:
                sent = 0

                def read(self, n=-1):
                    if cut >= 0 and self.sent >= cut:
                        raise OSError("transfer cut")
                    if short >= 0 and self.sent >= short:
                        return b""
                    limits = [x - self.sent for x in (cut, short) if x >= 0]
                    if n > 0:
                        limits.append(n)
                    if trickle > 0:
                        # One piece a second: the whole server waits meanwhile, which a test of
                        # a stalled transfer may take.
                        time.sleep(1)
                        limits.append(trickle)
                    data = f.read(min(limits) if limits else -1)
                    self.sent += len(data)
                    return data

                def __getattr__(self, name):
                    return getattr(f, name)

            return Cut()

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, os.path.abspath(args.root), perm="elr")
    if args.tls_cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        from OpenSSL import SSL
        handler = TLS_FTPHandler
        handler.certfile = args.tls_cert
        # Clients resume the control connection's TLS session on the data connection; that
        # needs a session id context, which pyftpdlib's own context lacks.
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
        context.use_certificate_chain_file(args.tls_cert)
        context.use_privatekey_file(args.tls_cert)
        context.set_session_id(b"vq-update")
        handler.ssl_context = context

        class DataChannel(TLS_DTPHandler):
            # A client may start the data connection's TLS handshake before it sends the
            # transfer command; pyftpdlib would take the early bytes for a hang-up.
            def readable(self):
                return True if self._ssl_accepting else super().readable()

        handler.dtp_handler = DataChannel
    else:
        handler = FTPHandler
    newest_first = args.newest_first

    no_size = args.no_size
    refuse_data = args.refuse_data
    stall_listing = args.stall_listing
    command_log = open(args.command_log, "a", encoding="ascii") if args.command_log else None

    class Handler(handler):
        use_sendfile = False

        def pre_process_command(self, line, cmd, arg):
            if command_log:
                command_log.write(cmd + "\n")
                command_log.flush()
            return super().pre_process_command(line, cmd, arg)

        def ftp_SIZE(self, path):
            if no_size:
                self.respond("502 SIZE not implemented.")
                return None
            return super().ftp_SIZE(path)

        def ftp_EPSV(self, line):
            if refuse_data:
                self.respond("425 Can't open data connection.")
                return None
            return super().ftp_EPSV(line)

        def ftp_PASV(self, line):
            if refuse_data:
                self.respond("425 Can't open data connection.")
                return None
            return super().ftp_PASV(line)

        def ftp_NLST(self, path):
            if stall_listing > 0:
                time.sleep(stall_listing)  # the whole server waits: a stalled listing
            try:
                if not self.fs.isdir(path):
                    raise OSError("not a directory")
                listing = sorted(self.run_as_current_user(self.fs.listdir, path), reverse=newest_first)
            except (OSError, Exception) as err:
                self.respond("550 %s." % err)
                return None
            listing += extra
            data = "".join(name + "\r\n" for name in listing)
            self.push_dtp_data(data.encode("utf8"), cmd="NLST")
            return path

    handler = Handler
    handler.authorizer = authorizer
    handler.abstracted_fs = FaultyFS
    handler.banner = "VQ update server"
    handler.auth_failed_timeout = 0.2  # a loopback server for the demo and the tests
    handler.passive_ports = None

    import logging
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer((args.host, args.port), handler)
    host, port = server.socket.getsockname()[:2]
    print(f"listening on {host}:{port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
