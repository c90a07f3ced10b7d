#!/usr/bin/env python3
"""Reads the headers of built binaries and reports the hardening that each one lacks.

ELF (Linux):   RELRO        a PT_GNU_RELRO segment
               BIND_NOW     DT_BIND_NOW, DF_BIND_NOW in DT_FLAGS or DF_1_NOW in DT_FLAGS_1
               NX_STACK     a PT_GNU_STACK segment without the execute flag
               STACK_PROTECTOR  __stack_chk_fail (or __stack_chk_fail_local) referenced
               FORTIFY      a fortified C library call (__*_chk) referenced
               PIE          executables only: linked position independent (ET_DYN)
PE (Windows):  DYNAMIC_BASE, NX_COMPAT  in DllCharacteristics
               HIGH_ENTROPY_VA  PE32+ (64-bit) images only
               RELOCATIONS  relocations kept (DYNAMIC_BASE has no effect without them)
               LARGE_ADDRESS_AWARE  32-bit executables only: the 4 GiB of address space
                            a 64-bit Windows gives (a long replay runs in trackhost.exe)

Usage: check_hardening.py [--expect-missing NAME,NAME...] FILE...
Without --expect-missing every file must have every property that applies to it. With it,
every file must lack exactly the named properties: a control binary built without
hardening shows that the check does see what is missing. Exit status 0 when the files
are as expected, 1 when not, 2 when a file cannot be read as ELF or PE.
"""

import struct
import sys

# --- ELF ---------------------------------------------------------------------------------

PT_INTERP = 3
PT_GNU_STACK = 0x6474E551
PT_GNU_RELRO = 0x6474E552
PF_X = 0x1
ET_EXEC = 2
ET_DYN = 3
SHT_SYMTAB = 2
SHT_DYNAMIC = 6
SHT_DYNSYM = 11
DT_NULL = 0
DT_BIND_NOW = 24
DT_FLAGS = 30
DT_FLAGS_1 = 0x6FFFFFFB
DF_BIND_NOW = 0x8
DF_1_NOW = 0x1


class FormatError(Exception):
    pass


class Elf:
    def __init__(self, data):
        if data[4] not in (1, 2) or data[5] not in (1, 2):
            raise FormatError("unknown ELF class or byte order")
        self.data = data
        self.is64 = data[4] == 2
        self.order = "<" if data[5] == 1 else ">"
        if self.is64:
            fields = self.unpack("HHIQQQIHHHHHH", 16)
        else:
            fields = self.unpack("HHIIIIIHHHHHH", 16)
        (self.type, _, _, _, self.phoff, self.shoff, _, _, self.phentsize, self.phnum,
         self.shentsize, self.shnum, _) = fields

    def unpack(self, fmt, offset):
        fmt = self.order + fmt
        end = offset + struct.calcsize(fmt)
        if offset < 0 or end > len(self.data):
            raise FormatError("header runs past the end of the file")
        return struct.unpack_from(fmt, self.data, offset)

    def segments(self):
        """(type, flags) of every program header."""
        for i in range(self.phnum):
            offset = self.phoff + i * self.phentsize
            if self.is64:
                p_type, p_flags = self.unpack("II", offset)
            else:
                p_type, = self.unpack("I", offset)
                p_flags, = self.unpack("I", offset + 24)
            yield p_type, p_flags

    def sections(self):
        """(type, offset, size, link, entsize) of every section header."""
        for i in range(self.shnum):
            offset = self.shoff + i * self.shentsize
            if self.is64:
                _, sh_type, _, _, sh_offset, sh_size, sh_link, _, _, sh_entsize = \
                    self.unpack("IIQQQQIIQQ", offset)
            else:
                _, sh_type, _, _, sh_offset, sh_size, sh_link, _, _, sh_entsize = \
                    self.unpack("IIIIIIIIII", offset)
            yield sh_type, sh_offset, sh_size, sh_link, sh_entsize

    def dynamic_entries(self):
        for sh_type, offset, size, _, entsize in self.sections():
            if sh_type != SHT_DYNAMIC or entsize == 0:
                continue
            for i in range(size // entsize):
                tag, value = self.unpack("qQ" if self.is64 else "iI", offset + i * entsize)
                if tag == DT_NULL:
                    break
                yield tag, value

    def symbol_names(self):
        """Names of the dynamic and static symbols (defined or referenced)."""
        sections = list(self.sections())
        for sh_type, offset, size, link, entsize in sections:
            if sh_type not in (SHT_DYNSYM, SHT_SYMTAB) or entsize == 0:
                continue
            if link >= len(sections):
                raise FormatError("symbol table without its string table")
            str_offset = sections[link][1]
            for i in range(size // entsize):
                name_offset, = self.unpack("I", offset + i * entsize)
                start = str_offset + name_offset
                end = self.data.find(b"\0", start)
                if end < 0:
                    raise FormatError("symbol name runs past the end of the file")
                yield self.data[start:end].decode("latin-1")


def elf_missing(data):
    elf = Elf(data)
    segments = list(elf.segments())
    types = [t for t, _ in segments]
    missing = []
    if PT_GNU_RELRO not in types:
        missing.append("RELRO")
    now = False
    for tag, value in elf.dynamic_entries():
        if tag == DT_BIND_NOW or (tag == DT_FLAGS and value & DF_BIND_NOW) or \
                (tag == DT_FLAGS_1 and value & DF_1_NOW):
            now = True
    if not now:
        missing.append("BIND_NOW")
    stacks = [flags for t, flags in segments if t == PT_GNU_STACK]
    # Without a PT_GNU_STACK segment the loader makes the stack executable.
    if not stacks or any(flags & PF_X for flags in stacks):
        missing.append("NX_STACK")
    names = set(elf.symbol_names())
    if not names & {"__stack_chk_fail", "__stack_chk_fail_local"}:
        missing.append("STACK_PROTECTOR")
    if not any(n.startswith("__") and n.endswith("_chk") and not n.startswith("__stack_chk")
               for n in names):
        missing.append("FORTIFY")
    is_executable = elf.type == ET_EXEC or (elf.type == ET_DYN and PT_INTERP in types)
    if is_executable and elf.type != ET_DYN:
        missing.append("PIE")
    return missing


# --- PE ----------------------------------------------------------------------------------

IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
IMAGE_FILE_DLL = 0x2000
IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA = 0x0020
IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x0040
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x0100
PE32_MAGIC = 0x10B
PE32_PLUS_MAGIC = 0x20B
BASE_RELOCATION_DIRECTORY = 5


def pe_missing(data):
    def unpack(fmt, offset):
        if offset < 0 or offset + struct.calcsize(fmt) > len(data):
            raise FormatError("header runs past the end of the file")
        return struct.unpack_from("<" + fmt, data, offset)

    pe_offset, = unpack("I", 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise FormatError("no PE signature")
    coff = pe_offset + 4
    characteristics, = unpack("H", coff + 18)
    optional = coff + 20
    magic, = unpack("H", optional)
    if magic == PE32_MAGIC:
        directories = optional + 96
    elif magic == PE32_PLUS_MAGIC:
        directories = optional + 112
    else:
        raise FormatError("unknown optional header magic 0x%x" % magic)
    # DllCharacteristics sits at the same offset in PE32 and PE32+.
    dll_characteristics, = unpack("H", optional + 70)
    directory_count, = unpack("I", directories - 4)
    relocation_size = 0
    if directory_count > BASE_RELOCATION_DIRECTORY:
        _, relocation_size = unpack("II", directories + 8 * BASE_RELOCATION_DIRECTORY)

    missing = []
    if not dll_characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE:
        missing.append("DYNAMIC_BASE")
    if not dll_characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT:
        missing.append("NX_COMPAT")
    if magic == PE32_PLUS_MAGIC and \
            not dll_characteristics & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA:
        missing.append("HIGH_ENTROPY_VA")
    if characteristics & IMAGE_FILE_RELOCS_STRIPPED or relocation_size == 0:
        missing.append("RELOCATIONS")
    if magic == PE32_MAGIC and not characteristics & IMAGE_FILE_DLL and \
            not characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE:
        missing.append("LARGE_ADDRESS_AWARE")
    return missing


# --- Main --------------------------------------------------------------------------------

def missing_properties(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"\x7fELF":
        return "ELF", elf_missing(data)
    if data[:2] == b"MZ":
        return "PE", pe_missing(data)
    raise FormatError("neither ELF nor PE")


def main(argv):
    expected = None
    files = argv[1:]
    if files[:1] == ["--expect-missing"]:
        if len(files) < 2:
            print(__doc__)
            return 2
        expected = sorted(n for n in files[1].split(",") if n)
        files = files[2:]
    if not files:
        print(__doc__)
        return 2

    status = 0
    for path in files:
        try:
            kind, missing = missing_properties(path)
        except (OSError, FormatError) as error:
            print("%s: cannot read: %s" % (path, error))
            status = max(status, 2)
            continue
        missing = sorted(missing)
        shown = ", ".join(missing) if missing else "nothing"
        if expected is None:
            ok = not missing
            print("%s (%s): %s, missing %s" % (path, kind, "ok" if ok else "FAILED", shown))
        else:
            ok = missing == expected
            print("%s (%s): missing %s; expected missing %s: %s"
                  % (path, kind, shown, ", ".join(expected) or "nothing",
                     "ok" if ok else "FAILED"))
        if not ok:
            status = max(status, 1)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
