#!/usr/bin/python3
"""Makes the container_* fixtures with hashlib, hmac and the openssl command line (fixed IVs, so
the outputs are the same on every run). Run from anywhere: ./make_container_fixtures.py"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "container"))
from make_container import build_container  # noqa: E402

KEY_HEX = "8f1e2d3c4b5a69788796a5b4c3d2e1f0"
KEY = bytes.fromhex(KEY_HEX)


def iv_with_last(seed: int, last: int) -> bytes:
    iv = bytearray((seed * 37 + i * 11) & 0xFF for i in range(16))
    iv[15] = (iv[15] & 0xF0) | last
    return bytes(iv)


def text_container(seed: int, text: bytes) -> bytes:
    return build_container(iv_with_last(seed, len(text) % 16), KEY, text + bytes(-len(text) % 16))


def write(name: str, data: bytes) -> None:
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main() -> None:
    with open(os.path.join(HERE, "container_fixture.key"), "w", encoding="ascii") as f:
        f.write(KEY_HEX + "\n")

    # No ciphertext: the tag is the HMAC of no bytes.
    empty = build_container(iv_with_last(1, 0), KEY, b"")
    write("container_empty.bin", empty)
    write("container_empty_badtag.bin", empty[:-1] + bytes([empty[-1] ^ 0x01]))

    # Three blocks, IV byte 15 low bits 0101: 16 + 16 + 5 bytes; the rest of the last block is filler.
    write("container_37.bin", build_container(
        iv_with_last(2, 5), KEY, b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijk" + b"#" * 11))

    # The middle block holds a zero after four bytes; the block after it still counts.
    write("container_zero.bin", build_container(
        iv_with_last(3, 0), KEY, b"0123456789abcdef" + b"wxyz\0ZZZZZZZZZZZ" + b"tail-of-the-text"))

    # 80 blocks: more than a container in memory may hold.
    write("container_big.bin", build_container(
        iv_with_last(4, 0), KEY, bytes(0x41 + i % 26 for i in range(80 * 16))))

    # Settings containers.
    write("container_settings_long.bin", text_container(5, b"u\r\n" + b"p" * 70 + b"\r\nhost:21\r\ndir\r\n"))
    write("container_settings_two_lines.bin", text_container(6, b"alice\r\nsecret"))
    write("container_settings_text.bin",
          text_container(7, "Łódź".encode("utf-8") + b"\r\ncaf\xe9\r\nh\r\nd\r\n"))
    write("container_settings_empty_line.bin", text_container(8, b"\r\nb\r\nc\r\nd\r\n"))


if __name__ == "__main__":
    main()
