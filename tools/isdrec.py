#!/usr/bin/env python3
"""Reads a recording of the field recorder (an .isdrec file) with Python's standard library
alone, from the format described in docs/recording.md, and checks every rule that
document states: the header and its CRC, every frame's sizes, CRC and decompression, every
entry's head, the end entry and nothing after it, and the parts a recording goes on in.

Usage: isdrec.py [--summary] FILE
Prints "accepted CALLS BLOCKS DROPPED PARTS" for a whole recording (calls, the data blocks
among them, the calls the recorder lost, the files read), or "refused FILE BYTE: PROBLEM"
and exits with 1. --summary adds a line per kind of call. Exit 2 for a wrong command line.
"""

import os
import struct
import sys
import zlib

FILE_MAGIC = b"ISDREC\r\n"
FRAME_MAGIC = b"FRM1"
VERSION = 1
HEADER_FIXED = 44
FRAME_HEAD = 20
ENTRY_HEAD = 28
MAX_ARGUMENTS = 8
MAX_RECORD = 65536
MAX_FRAME_ENTRIES = 16 << 20
MAX_EXPANSION = 1032
STATIONS = 8
STATION_RECORD = 136
DATA_BLOCK = STATIONS * STATION_RECORD
CALLS = ["ISD_OpenTracker", "ISD_OpenAllTrackers", "ISD_CloseTracker", "ISD_NumOpenTrackers",
         "ISD_GetCommInfo", "ISD_GetTrackerConfig", "ISD_SetTrackerConfig",
         "ISD_GetStationConfig", "ISD_SetStationConfig", "ISD_GetData", "ISD_GetCameraData",
         "ISD_SendScript", "ISD_ResetHeading", "ISD_Boresight", "ISD_BoresightReferenced",
         "ISD_GetTime", "ISD_ConfigureFromFile", "ISD_AuxOutput", "ISD_UdpBroadcastData",
         "ISD_GetSystemHardwareInfo"]
GET_DATA = 9
DROPPED, END, NEXT_PART = 64, 65, 66


class Refused(Exception):
    def __init__(self, offset, problem):
        super().__init__(problem)
        self.offset = offset
        self.problem = problem


def read_header(data):
    if len(data) == 0:
        raise Refused(0, "not a recording (the file is empty)")
    if not data.startswith(FILE_MAGIC):
        raise Refused(0, "not a recording (it does not begin with the recording's magic bytes)")
    if len(data) < 16:
        raise Refused(len(data), "the header is cut short")
    version, size = struct.unpack_from("<II", data, 8)
    if version != VERSION:
        raise Refused(8, "format version %d, but this reader reads version %d" % (version, VERSION))
    if size < HEADER_FIXED + 4 or size > HEADER_FIXED + 4 + 2 * 65535:
        raise Refused(12, "the header size %d is impossible" % size)
    if size > len(data):
        raise Refused(len(data), "the header is cut short")
    if zlib.crc32(data[:size - 4]) != struct.unpack_from("<I", data, size - 4)[0]:
        raise Refused(size - 4, "the header is corrupt (its CRC does not match)")
    order, _bits, stations, record = struct.unpack_from("<BBHI", data, 16)
    platform_length, path_length = struct.unpack_from("<HH", data, 40)
    if HEADER_FIXED + platform_length + path_length + 4 != size:
        raise Refused(40, "the header's text lengths do not match its size")
    if order not in (1, 2):
        raise Refused(16, "the byte order %d is unknown" % order)
    if order != (1 if sys.byteorder == "little" else 2):
        raise Refused(16, "recorded on a machine of the other byte order")
    if stations != STATIONS or record != STATION_RECORD:
        raise Refused(18, "the recording is for %d stations of %d bytes a data block" %
                      (stations, record))
    return size


def read_entries(plain, count, offset, state):
    """Checks a frame's entries; returns them as (kind, arguments, record) tuples."""
    entries = []
    at = 0
    for n in range(count):
        where = "entry %d of the frame: " % (n + 1)
        if state["ended"]:
            raise Refused(offset, where + "it follows the recording's end")
        if len(plain) - at < ENTRY_HEAD:
            raise Refused(offset, where + "it is cut short")
        kind, arguments, record_state, reserved, record_size = \
            struct.unpack_from("<BBBBI", plain, at)
        if kind >= len(CALLS) and kind not in (DROPPED, END, NEXT_PART):
            raise Refused(offset, where + "unknown kind %d" % kind)
        if arguments > MAX_ARGUMENTS or record_state > 2 or reserved != 0 or \
                record_size > MAX_RECORD or (record_state != 1 and record_size != 0):
            raise Refused(offset, where + "its head is corrupt")
        size = ENTRY_HEAD + 4 * arguments + record_size
        if len(plain) - at < size:
            raise Refused(offset, where + "it is cut short")
        if kind == GET_DATA and record_state == 1 and record_size != DATA_BLOCK:
            raise Refused(offset, where + "a data block of %d bytes" % record_size)
        if kind >= len(CALLS) and arguments != 2:
            raise Refused(offset, where + "its head is corrupt")
        words = struct.unpack_from("<%di" % arguments, plain, at + ENTRY_HEAD)
        record = plain[at + ENTRY_HEAD + 4 * arguments:at + size]
        entries.append((kind, words, record))
        if kind == END:
            state["ended"] = True
        at += size
    if at != len(plain):
        raise Refused(offset, "the frame holds bytes after its last entry")
    return entries


def read_part(data, totals):
    """Reads one file; returns the name of the part it goes on in, or None."""
    at = read_header(data)
    state = {"ended": False}
    next_part = None
    while at < len(data):
        remaining = len(data) - at
        if remaining < FRAME_HEAD:
            raise Refused(at, "the frame head is cut short (%d of %d bytes)" %
                          (remaining, FRAME_HEAD))
        if data[at:at + 4] != FRAME_MAGIC:
            raise Refused(at, "no frame begins here (the file is corrupt)")
        if state["ended"]:
            raise Refused(at, "there are frames after the recording's end")
        compressed, plain_size, count, crc = struct.unpack_from("<IIII", data, at + 4)
        if plain_size > MAX_FRAME_ENTRIES:
            raise Refused(at + 8, "the frame's size %d is impossible" % plain_size)
        if compressed > remaining - FRAME_HEAD:
            raise Refused(at, "the frame is cut short (%d of %d bytes)" %
                          (remaining - FRAME_HEAD, compressed))
        if plain_size > compressed * MAX_EXPANSION:
            raise Refused(at + 8, "the frame claims more than zlib gives")
        if count > plain_size // ENTRY_HEAD:
            raise Refused(at + 12, "the frame's entry count %d does not fit its size" % count)
        body = data[at + FRAME_HEAD:at + FRAME_HEAD + compressed]
        if zlib.crc32(body) != crc:
            raise Refused(at, "the frame is corrupt (its CRC does not match)")
        try:
            plain = zlib.decompress(body)
        except zlib.error:
            plain = None
        if plain is None or len(plain) != plain_size:
            raise Refused(at, "the frame is corrupt (it does not decompress to its size)")
        for kind, words, record in read_entries(plain, count, at, state):
            if kind == NEXT_PART:
                next_part = record.decode("utf-8", "replace")
            elif kind in (DROPPED, END):
                totals["lost"] = (words[0] & 0xFFFFFFFF) | (words[1] & 0xFFFFFFFF) << 32
            else:
                totals["calls"] += 1
                totals["kinds"][kind] = totals["kinds"].get(kind, 0) + 1
        at += FRAME_HEAD + compressed
    if not state["ended"]:
        raise Refused(len(data), "the recording ends without its end entry")
    return next_part


def main(argv):
    arguments = argv[1:]
    summary = "--summary" in arguments
    files = [a for a in arguments if a != "--summary"]
    if len(files) != 1:
        sys.stderr.write(__doc__)
        return 2
    path = files[0]
    totals = {"calls": 0, "lost": 0, "kinds": {}}
    parts = 0
    seen = set()
    while path is not None:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as error:
            print("refused %s: cannot read the file (%s)" % (path, error.strerror))
            return 1
        parts += 1
        seen.add(os.path.abspath(path))
        try:
            following = read_part(data, totals)
        except Refused as refused:
            print("refused %s byte %d: %s" % (path, refused.offset, refused.problem))
            return 1
        if following is None:
            break
        if os.path.basename(following) != following or following in (".", "..") or \
                os.path.abspath(os.path.join(os.path.dirname(path), following)) in seen:
            print("refused %s: the next part's name \"%s\" is not a file beside it" %
                  (path, following))
            return 1
        path = os.path.join(os.path.dirname(path), following)
    print("accepted %d %d %d %d" % (totals["calls"], totals["kinds"].get(GET_DATA, 0),
                                    totals["lost"], parts))
    if summary:
        for kind in sorted(totals["kinds"]):
            print("%s %d" % (CALLS[kind], totals["kinds"][kind]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
