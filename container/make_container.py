#!/usr/bin/python3
"""Writes encrypted containers (IV, AES-256-CBC, HMAC-SHA-256 tag) for tests and installations.

VQ-SERVICE only reads containers; this is the writing side, made with hashlib, hmac and the
openssl command line (AES only) so that it shares no code with the reader.

  make_container.py --new-key resources/container.key
  printf 'LINE1\\r\\nLINE2\\r\\n...' | make_container.py --key resources/container.key --out FILE
"""

import argparse
import hashlib
import hmac
import os
import subprocess
import sys


def stretch_key(iv: bytes, key: bytes) -> bytes:
    """The 32-byte derived key: 8192 rounds of SHA-256 over (digest || key), starting at IV || 0*16."""
    digest = iv + bytes(16)
    for _ in range(8192):
        digest = hashlib.sha256(digest + key).digest()
    return digest


def aes_cbc_encrypt(derived: bytes, iv: bytes, data: bytes) -> bytes:
    if not data:
        return b""
    return subprocess.run(
        ["openssl", "enc", "-aes-256-cbc", "-nopad", "-K", derived.hex(), "-iv", iv.hex()],
        input=data, stdout=subprocess.PIPE, check=True).stdout


def hmac_sha256(derived: bytes, data: bytes) -> bytes:
    return hmac.new(derived, data, hashlib.sha256).digest()


def build_container(iv: bytes, key: bytes, blocks: bytes) -> bytes:
    """A container of whole plaintext blocks; IV byte 15 must already carry the last block's length."""
    assert len(iv) == 16 and len(key) == 16 and len(blocks) % 16 == 0
    derived = stretch_key(iv, key)
    cipher = aes_cbc_encrypt(derived, iv, blocks)
    assert len(cipher) == len(blocks)
    return iv + cipher + hmac_sha256(derived, cipher)


def encrypt_text(text: bytes, key: bytes) -> bytes:
    """A container holding `text`: random IV, last block length in the IV, zero padding."""
    iv = bytearray(os.urandom(16))
    iv[15] = (iv[15] & 0xF0) | (len(text) % 16)
    padded = text + bytes(-len(text) % 16)
    return build_container(bytes(iv), key, padded)


def read_key(path: str) -> bytes:
    with open(path, encoding="ascii") as f:
        key = bytes.fromhex(f.read().strip())
    if len(key) != 16:
        sys.exit(f"{path}: need 32 hexadecimal digits")
    return key


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--new-key", metavar="FILE", help="write a fresh random key (refuses to overwrite)")
    parser.add_argument("--key", metavar="FILE", help="key file of 32 hexadecimal digits")
    parser.add_argument("--out", metavar="FILE", help="container to write; the plaintext comes from stdin")
    args = parser.parse_args()

    if args.new_key:
        # Created here, readable by its owner only, and never over an existing file.
        try:
            fd = os.open(args.new_key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        except FileExistsError:
            sys.exit(f"{args.new_key} exists; not overwriting")
        with os.fdopen(fd, "w", encoding="ascii") as f:
            f.write(os.urandom(16).hex() + "\n")
    if args.out:
        if not args.key:
            sys.exit("--out needs --key")
        container = encrypt_text(sys.stdin.buffer.read(), read_key(args.key))
        with open(args.out, "wb") as f:
            f.write(container)
    if not args.new_key and not args.out:
        parser.print_usage()
        sys.exit(2)


if __name__ == "__main__":
    main()
