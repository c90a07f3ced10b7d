#!/usr/bin/env python3
"""Makes a long recording out of a short one, for measuring what a replay of hours takes
without recording for hours.

Usage: long-recording.py TEMPLATE HOURS OUT
TEMPLATE is a whole recording of one unit (such as the ten seconds of
tests/trackhost/e2e/cases/is900-cave-wand-10s-linux.isdrec). OUT gets its header, its calls
up to the first ISD_GetData, then ISD_GetData calls every 10 ms for HOURS hours whose data
blocks are the template's in turn, then the template's calls after its last data block
and the end entry. Frames hold 64 KiB of entries, compressed at zlib's level 1, as the
recorder writes them. Standard library only.
"""

import struct
import sys
import zlib

FRAME_HEAD = 20
ENTRY_HEAD = 28
GET_DATA = 9
END = 65


def entries_of(data):
    """The template's entries as (kind, head bytes, rest bytes), the notes left out."""
    header_size = struct.unpack_from("<I", data, 12)[0]
    at = header_size
    found = []
    while at < len(data):
        compressed, plain_size, count, _crc = struct.unpack_from("<IIII", data, at + 4)
        plain = zlib.decompress(data[at + FRAME_HEAD:at + FRAME_HEAD + compressed])
        offset = 0
        for _ in range(count):
            kind, arguments, _state, _zero, record = struct.unpack_from("<BBBBI", plain, offset)
            size = ENTRY_HEAD + 4 * arguments + record
            if kind < 64:
                found.append(bytearray(plain[offset:offset + size]))
            offset += size
        at += FRAME_HEAD + compressed
    return data[:header_size], found


class Writer:
    def __init__(self, out):
        self.out = out
        self.pending = bytearray()
        self.count = 0

    def add(self, entry, monotonic, wall):
        struct.pack_into("<Qq", entry, 8, monotonic, wall)
        self.pending += entry
        self.count += 1
        if len(self.pending) >= 64 * 1024:
            self.flush()

    def flush(self):
        if self.count == 0:
            return
        compressed = zlib.compress(bytes(self.pending), 1)
        self.out.write(b"FRM1" + struct.pack("<IIII", len(compressed), len(self.pending),
                                              self.count, zlib.crc32(compressed)))
        self.out.write(compressed)
        self.pending = bytearray()
        self.count = 0


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        header, entries = entries_of(f.read())
    blocks = [e for e in entries if e[0] == GET_DATA]
    first = next(i for i, e in enumerate(entries) if e[0] == GET_DATA)
    last = max(i for i, e in enumerate(entries) if e[0] == GET_DATA)
    start_monotonic = struct.unpack_from("<Q", header, 32)[0]
    start_wall = struct.unpack_from("<q", header, 24)[0]
    cycles = int(float(argv[2]) * 3600 * 100)
    with open(argv[3], "wb") as out:
        out.write(header)
        writer = Writer(out)
        t = 0
        for entry in entries[:first]:
            t += 1000
            writer.add(bytearray(entry), start_monotonic + t, start_wall + t)
        for n in range(cycles):
            t += 10000
            writer.add(bytearray(blocks[n % len(blocks)]), start_monotonic + t, start_wall + t)
        for entry in entries[last + 1:]:
            t += 1000
            writer.add(bytearray(entry), start_monotonic + t, start_wall + t)
        end = bytearray(struct.pack("<BBBBI", END, 2, 0, 0, 0) + bytes(20) + bytes(8))
        writer.add(end, start_monotonic + t, start_wall + t)
        writer.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
