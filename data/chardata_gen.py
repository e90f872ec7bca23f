#!/usr/bin/env python3
"""Build-time generator of the character data the program carries inside itself.

Writes the stored "Data" values of the carried components into one C++ source:
single files behind the banner of the inline resource, and the code-page tables as
one group (banner, little-endian decompressed size, zlib stream). The group's stream
holds stored blocks only: start-up inflates it every time the program starts, and
stored blocks make that a copy (the tables are about 870 KB as text, 380 KB
compressed). Each value's CRC-32 goes beside it, so that a table made from the
values can be checked against them without reading them through. The code-page tables are made with glibc iconv, one line "%.4X;%.4X" (code,
Unicode value) for every code that converts to exactly one Unicode character.

Usage: chardata_gen.py OUT.cpp NAME=FILE... [--codepages NAME]
"""
import ctypes
import ctypes.util
import hashlib
import struct
import sys
import zlib

MAKER_BANNER = " v1.0 (c) Ostrel-Hub"

# Group entry key -> glibc iconv charset. "OEM" is the OEM code page of a US system.
CODEPAGES = [
    ("MSWC1250", "CP1250"), ("MSWC1251", "CP1251"), ("MSWC1252", "CP1252"),
    ("MSWC1253", "CP1253"), ("MSWC1254", "CP1254"), ("MSWC1255", "CP1255"),
    ("MSWC1256", "CP1256"), ("MSWC1257", "CP1257"), ("MSWC1258", "CP1258"),
    ("MSWC874", "CP874"), ("MSWC932", "CP932"), ("MSWC936", "CP936"),
    ("MSWC949", "CP949"), ("MSWC950", "CP950"), ("MSWC1361", "JOHAB"),
    ("MCROMAN", "MACINTOSH"), ("OEM", "CP437"), ("MSWC437", "CP437"),
    ("MSWC708", "ISO-8859-6"), ("MSWC737", "CP737"), ("MSWC775", "CP775"),
    ("MSWC850", "CP850"), ("MSWC852", "CP852"), ("MSWC855", "CP855"),
    ("MSWC857", "CP857"), ("MSWC860", "CP860"), ("MSWC861", "CP861"),
    ("MSWC862", "CP862"), ("MSWC863", "CP863"), ("MSWC864", "CP864"),
    ("MSWC865", "CP865"), ("MSWC866", "CP866"), ("MSWC869", "CP869"),
]


def banner(unit):
    text = (unit + MAKER_BANNER)[:63].ljust(63)
    return bytes([63]) + text.encode("ascii")


class Iconv:
    def __init__(self, charset):
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc = libc
        libc.iconv_open.restype = ctypes.c_void_p
        libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        libc.iconv.restype = ctypes.c_size_t
        libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                               ctypes.POINTER(ctypes.c_size_t),
                               ctypes.POINTER(ctypes.c_char_p),
                               ctypes.POINTER(ctypes.c_size_t)]
        libc.iconv_close.argtypes = [ctypes.c_void_p]
        self.cd = libc.iconv_open(b"UTF-32LE", charset.encode("ascii"))
        if self.cd in (None, ctypes.c_void_p(-1).value, 2**64 - 1):
            raise SystemExit("iconv does not know " + charset)
        self.out = ctypes.create_string_buffer(64)

    def convert(self, data):
        """The code points of `data`, or None when it is invalid or incomplete."""
        self.libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.c_char_p(data)
        inleft = ctypes.c_size_t(len(data))
        outp = ctypes.cast(self.out, ctypes.c_char_p)
        outleft = ctypes.c_size_t(64)
        r = self.libc.iconv(self.cd, ctypes.byref(inbuf), ctypes.byref(inleft),
                            ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value:
            return None
        # Flush what a stateful converter (Vietnamese) still holds back.
        self.libc.iconv(self.cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
        n = (64 - outleft.value) // 4
        return struct.unpack("<%dI" % n, self.out.raw[:n * 4])

    def close(self):
        self.libc.iconv_close(self.cd)


def codepage_table(key, charset):
    cv = Iconv(charset)
    lines = ["# %s: code;Unicode value, made with glibc iconv charset %s" % (key, charset)]
    for b in range(256):
        cps = cv.convert(bytes([b]))
        if cps is not None:
            if len(cps) == 1:
                lines.append("%.4X;%.4X" % (b, cps[0]))
            continue
        # Not a character alone: a lead byte of a double-byte code.
        for t in range(0x30, 0x100):
            cps = cv.convert(bytes([b, t]))
            if cps is not None and len(cps) == 1:
                lines.append("%.4X;%.4X" % (b * 256 + t, cps[0]))
    cv.close()
    return ("\n".join(lines) + "\n").encode("ascii")


def group_value(entries):
    """entries: list of (name, path, bytes). The stored value of a group."""
    directory_size = 2 + sum(2 + len(n) + 2 + len(p) + 8 for n, p, _ in entries)
    head = struct.pack("<H", len(entries))
    body = b""
    offset = directory_size
    for name, path, data in entries:
        head += struct.pack("<H", len(name)) + name
        head += struct.pack("<H", len(path)) + path
        head += struct.pack("<ii", offset, len(data))
        offset += len(data)
        body += data
    group = head + body
    return banner("QzkResourceGroupInline") + struct.pack("<i", len(group)) + \
        zlib.compress(group, 0)


def cpp_literal(data):
    out = []
    line = ""
    prev_hex = False
    for byte in data:
        c = chr(byte)
        if byte == 10:
            line += "\\n"
            prev_hex = False
        elif 32 <= byte < 127 and c not in '"\\?':
            if prev_hex and c in "0123456789abcdefABCDEF":
                line += '""'
            line += c
            prev_hex = False
        else:
            line += "\\x%02x" % byte
            prev_hex = True
        if len(line) >= 120:
            out.append('"' + line + '"')
            line = ""
            prev_hex = False
    if line or not out:
        out.append('"' + line + '"')
    return "\n".join(out)


def main(argv):
    out_cpp = argv[1]
    values = []
    i = 2
    while i < len(argv):
        arg = argv[i]
        if arg == "--codepages":
            name = argv[i + 1]
            entries = [((key + ".dat").encode("ascii"),
                        ("iconv:" + charset).encode("ascii"),
                        codepage_table(key, charset)) for key, charset in CODEPAGES]
            values.append((name, group_value(entries)))
            i += 2
            continue
        name, path = arg.split("=", 1)
        with open(path, "rb") as f:
            values.append((name, banner("QzkResourceInline") + f.read()))
        i += 1
    write_if_changed(out_cpp, carried_values_cpp("chardata_gen.py", "kCharDataValues", values).encode("ascii"))


def carried_values_cpp(generator, table, values):
    """The source of a table of carried values, (component name, stored value) pairs,
    that fontdata/carried_data.cpp searches."""
    src = ["// Generated by data/%s; do not edit." % generator,
           '#include "fontdata/carried_data.h"', "", "namespace vellumite {", ""]
    for idx, (name, data) in enumerate(values):
        src.append("// %s: %d bytes, sha256 %s" % (name, len(data), hashlib.sha256(data).hexdigest()))
        src.append("static const char kValue%d[] =\n%s;" % (idx, cpp_literal(data)))
        src.append("")
    src.append("extern const TCarriedValue %s[];" % table)
    src.append("const TCarriedValue %s[] = {" % table)
    for idx, (name, data) in enumerate(values):
        src.append('    {"%s", kValue%d, %d, 0x%08xu},' % (name, idx, len(data), zlib.crc32(data)))
    src.append("    {nullptr, nullptr, 0, 0},")
    src.append("};")
    src.append("")
    src.append("} // namespace vellumite")
    return "\n".join(src) + "\n"


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
