#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/ beside this script: a few
small, valid inputs that reach each target's main path (a whole download, a set of two slots,
a container whose tag matches, a real language file, every reply). Run it after changing a
target's input layout: /usr/bin/python3 tests/fuzz/make_seeds.py"""

import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "container"))
from make_container import build_container  # noqa: E402

KEY = bytes.fromhex("8f1e2d3c4b5a69788796a5b4c3d2e1f0")


def slot(number: int) -> bytes:
    """A plausible 2048-byte slot: a good record and two smooth curves."""
    channel = struct.pack("<7h", 1500, 3500, 1400, 2000, 5000, 3400, 500)
    record = struct.pack("<H6B", number, 12, 30, 9, 21, 12, 26) + channel + channel
    record += struct.pack("<hhHHHBB", 600, 10, 0, 0, 0, 0, 1)
    assert len(record) == 48
    curves = b"".join(struct.pack("<HH", (k * 7) % 500, (k * 11) % 500) for k in range(500))
    return record + curves


def hex_block(data: bytes) -> bytes:
    return b"#" + data.hex().upper().encode()


def write(target: str, name: str, data: bytes) -> None:
    with open(os.path.join(HERE, "corpus", target, name), "wb") as f:
        f.write(data)


def fixed_iv(last: int) -> bytes:
    return bytes((0xA0 + 7 * i) & 0xFF for i in range(15)) + bytes([last])


def container(text: bytes) -> bytes:
    return build_container(fixed_iv(len(text) % 16), KEY, text + bytes(-len(text) % 16))


def download_stream(count: int, blocks, late: int = 0) -> bytes:
    # The fuzz link: a control byte an exchange (then the reply's bytes), one a discard.
    out = bytes([0xD0 | late]) + b"\x00" * late if late else b"\x00"
    out += b"\x02" + b"#%04X" % count
    out += b"\x00" + b"\x01"  # the discard before the dump, the dump request sent
    for block in blocks:
        out += b"\x02" + block
    return out


def main() -> None:
    for target in ("fuzz_download", "fuzz_set_file", "fuzz_container", "fuzz_language", "fuzz_replies",
                   "fuzz_ftp_listing", "fuzz_live_preview", "fuzz_device_sequences", "fuzz_working_files", "fuzz_report_info"):
        shutil.rmtree(os.path.join(HERE, "corpus", target), ignore_errors=True)
        os.makedirs(os.path.join(HERE, "corpus", target))

    good = [hex_block(slot(n)) for n in (1, 2, 3)]
    lower = b"#" + slot(9).hex().encode()
    write("fuzz_download", "one-block", download_stream(1, good[:1]))
    write("fuzz_download", "lower-case-block-then-two", download_stream(2, [lower] + good[:2]))
    write("fuzz_download", "late-input-three", download_stream(3, good, late=5))
    write("fuzz_download", "none", download_stream(0, []))

    write("fuzz_set_file", "one-slot", slot(1))
    write("fuzz_set_file", "two-slots-and-a-half", slot(1) + slot(2) + slot(3)[:1000])

    write("fuzz_container", "short-text", container(b"VQ"))
    write("fuzz_container", "settings", container(b"user\r\npassword\r\n127.0.0.1:2121\r\nfirmware\r\n"))
    long_text = container(bytes((65 + i % 26) for i in range(1100)))
    write("fuzz_container", "over-1023", long_text)
    write("fuzz_container", "bad-tag", long_text[:-1] + bytes([long_text[-1] ^ 1]))

    with open(os.path.join(ROOT, "languages", "english.lang"), "rb") as f:
        english = f.read()
    # The first lines of the real file: its format, in inputs short enough to run fast.
    english = english[:english.rfind("\r\n".encode("utf-16-le"), 0, 3000) + 4]
    write("fuzz_language", "english-required-key", b"\x05" + english)
    write("fuzz_language", "english-cut-key", b"\xC1" + english)
    write("fuzz_language", "small", b"\x00" + "Form1_Attention_Caption=Uwaga\r\nA=%%1\\n2\r\n".encode("utf-16-le"))

    for name, reply in (("count", b"#003E"), ("settings", b"#000A0001"), ("clock", b"#00302109051226"),
                        ("printer", b"#0012:6F:4A1B2C"), ("live", b"#01ABCD1234"),
                        ("record", b"#" + b"0123456789ABCDEF" * 6), ("block", good[0])):
        write("fuzz_replies", name, reply)

    write("fuzz_ftp_listing", "two-versions", b"4.74.efeed\r\n4.80.efeed\r\nreadme.txt\r\n")
    write("fuzz_ftp_listing", "hostile-names", b"../up.efeed\n.efeed\nx\x01.efeed\r\r\nsub/4.90.efeed\n\n4.99.efeed")

    # The fuzz link's records: a sent request takes one control byte (SENT), a read one (READ)
    # and then the reply, a discard one (KEEP: nothing late).
    SENT, READ, KEEP = b"\x02", b"\x02", b"\x00"

    def query(reply: bytes) -> bytes:
        return KEEP + SENT + READ + reply

    def measurement(samples: int, number: int) -> bytes:
        out = b"".join(READ + b"#01%04X%04X" % (720 + (k * 37) % 300, 700 + (k * 53) % 300) for k in range(samples))
        record = slot(number)[:48]
        fields = struct.unpack("<H6B14h5H2B", record)
        text = b"%04X" % fields[0] + b"".join(b"%02X" % v for v in fields[1:7])
        text += b"".join(b"%04X" % (v & 0xFFFF) for v in fields[7:26]) + b"".join(b"%02X" % v for v in fields[26:])
        return out + READ + b"#0200000000" + READ + b"#" + text

    write("fuzz_live_preview", "two-measurements", SENT + measurement(30, 1001) + measurement(300, 1002))
    write("fuzz_live_preview", "stray-byte-then-samples", SENT + READ + b"x#01000100" + measurement(5, 7))

    settings = (b"\x00" + b"\x00" + query(b"#4.73") + query(b"#000C") + query(b"#000A0000") + query(b"#00302109051226"))
    write("fuzz_device_sequences", "settings-read", settings)
    write("fuzz_device_sequences", "late-version-before-count",
          b"\x00" + b"\x00" + query(b"#4.73") + KEEP + SENT + READ + b"#4.73" + READ + b"#000C" + query(b"#000A0000")
          + query(b"#00302109051226"))
    write("fuzz_device_sequences", "auto-off-apply", b"\x01" + query(b"#000A0000") + SENT)
    write("fuzz_device_sequences", "clock-set", b"\x02" + SENT + KEEP + READ + b"#00302109051226")
    write("fuzz_device_sequences", "cancel", b"\x03" + SENT + SENT)
    write("fuzz_device_sequences", "printer", b"\x04" + query(b"#0012:6F:4A1B2C"))
    write("fuzz_device_sequences", "link-checks", b"\x05" + (KEEP + SENT + READ + b"!") * 4)
    blocks = b"".join(SENT + READ + b"@" for _ in range(4))
    # Answered boot loader (state 2), a firmware of 1 KiB (4 blocks), a file of 16 bytes.
    write("fuzz_device_sequences", "programming", b"\x06" + b"\x05" + b"\x02" + b"0123456789ABCDEF"
          + SENT + READ + b"@" + blocks + SENT)

    write("fuzz_working_files", "vq-devices", b"\x00# known VQs\nVQ-1234\nVQ-BENCH = /dev/rfcomm0\nVQ-DEMO = tcp:127.0.0.1:7777\n")
    write("fuzz_working_files", "kryteria", b"\x01" + struct.pack("<iii", 500, 650, 600))
    write("fuzz_working_files", "languages", b"\x02english.lang\npolski.lang\nreadme.txt\n\npolski\r\n")
    write("fuzz_working_files", "container-key", b"\x03" + KEY.hex().encode() + b"\n")
    write("fuzz_working_files", "settings-text", b"\x04user\r\npassword\r\n127.0.0.1:2121\r\nfirmware\r\n")
    write("fuzz_report_info", "side-file", "set = 2048 ab12\n# farm phone 555\ncustomer = Gospodarstwo Żółw\n"
          "address = ul. Polna 7\\n21-040\nherd = 120 cows\nunit.3 = Stall 3\nunit.3 = Stall three\n"
          "remarks = a \\\\ b\ncustomer = second\n".encode())
    write("fuzz_report_info", "technician", b"\xef\xbb\xbftechnician = Jan\r\ncompany = Serwis\r\ncalibration = 03-02-2026\r\n")
    # Two byte order marks, one inside a line, CR LF, a key after a blank: once read as "unit.4"
    # after a save that dropped the first mark.
    write("fuzz_report_info", "two-byte-order-marks", b"\xef\xbb\xbf\xef\xbb\xbfunit.4 = Stalunl3\n it.3 =techn"
          b"\xef\xbb\xbftechnician = Jan\r\nc")


if __name__ == "__main__":
    main()
