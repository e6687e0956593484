#!/usr/bin/python3
"""Writes a firmware file: an encrypted container holding the firmware as upper-case hexadecimal
digits, made with a key file (32 hexadecimal digits, never a built-in key).

  make_firmware.py --key resources/container.key --hex FIRMWARE.hex --out 4.80.efeed
  make_firmware.py --key KEY --random-bytes 32104 --seed 4.80 --out 4.80.efeed

--hex takes a text of hex digit pairs (white space and line breaks are dropped, letters made upper
case); --random-bytes makes that many bytes of repeatable demo firmware from --seed. --version V
(demo firmware only) begins the image with "VQFW" and the 4 characters of V: the simulated VQ
answers "#PV" with them once it has been programmed with it.
"""

import argparse
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "container"))
import make_container  # noqa: E402

LIMIT = 64256  # the largest firmware file the programming accepts


def demo_firmware(length: int, seed: str) -> bytes:
    out = b""
    counter = 0
    while len(out) < length:
        out += hashlib.sha256(f"{seed}:{counter}".encode()).digest()
        counter += 1
    return out[:length]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--key", required=True, help="key file of 32 hexadecimal digits")
    parser.add_argument("--out", required=True, help="firmware file to write")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--hex", metavar="FILE", help="hexadecimal firmware text ('-' for stdin)")
    source.add_argument("--random-bytes", type=int, metavar="N", help="N bytes of demo firmware")
    parser.add_argument("--seed", default="demo", help="seed of the demo firmware")
    parser.add_argument("--version", help="4 characters the simulated VQ takes as its version")
    args = parser.parse_args()
    if args.version is not None and (args.hex or len(args.version) != 4 or not args.version.isprintable()):
        sys.exit("--version needs 4 printable characters and --random-bytes")

    if args.hex:
        raw = sys.stdin.read() if args.hex == "-" else open(args.hex, encoding="ascii").read()
        text = re.sub(r"\s+", "", raw).upper()
        if not re.fullmatch(r"[0-9A-F]*", text) or len(text) % 2:
            sys.exit(f"{args.hex}: not hexadecimal digit pairs")
    else:
        image = demo_firmware(args.random_bytes, args.seed)
        if args.version is not None:
            image = (b"VQFW" + args.version.encode("ascii") + image[8:])[:args.random_bytes]
        text = image.hex().upper()
    container = make_container.encrypt_text(text.encode("ascii"), make_container.read_key(args.key))
    if len(container) > LIMIT:
        print(f"make_firmware: {args.out} has {len(container)} bytes, more than {LIMIT}: "
              "the programming will refuse it", file=sys.stderr)
    with open(args.out, "wb") as f:
        f.write(container)


if __name__ == "__main__":
    main()
