"""What a module file's headers say about it: its format, its identity and where it lies in memory.

A crash report names a module by its path, its size in memory and its base address, and nothing
else; these facts let a symbol folder say which module file a report's module is. The headers
are read here (ELF program headers and notes, the PE file and optional headers); the debug
information itself is left to binutils.
"""

import array
import struct
import sys

PAGE_SIZE = 0x1000  # the loader maps ELF segments by pages of 4 KiB on x86


class ModuleFile:
    """format: "elf" or "pe".
    identity: the ELF build id in hex, or for PE the link time stamp and the image size as
        Windows symbol stores write them ("%08X%x").
    image_size: the module's size in memory, as a crash report's module list gives it: for ELF
        the extent of the pages mapped from the file, for PE SizeOfImage.
    link_base: the address, in the file's own numbering, that the module's base address is.
    time_stamp: the PE link time stamp (and where it lies in the file), None for ELF.
    """

    def __init__(self, format, identity, image_size, link_base, time_stamp=None,
                 time_stamp_offset=None, checksum_offset=None):
        self.format = format
        self.identity = identity
        self.image_size = image_size
        self.link_base = link_base
        self.time_stamp = time_stamp
        self.time_stamp_offset = time_stamp_offset
        self.checksum_offset = checksum_offset


class NotAModule(Exception):
    pass


def read_module_file(path):
    """The facts of the module at path; NotAModule when it is neither ELF nor PE, or damaged."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        if data[:4] == b"\x7fELF":
            return _elf(data)
        if data[:2] == b"MZ":
            return _pe(data)
    except struct.error:
        raise NotAModule(f"{path}: its headers are cut short")
    raise NotAModule(f"{path}: neither an ELF nor a PE module")


def _elf(data):
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    if wide:
        phoff, shoff = struct.unpack_from(order + "QQ", data, 0x20)
        phentsize, phnum, shentsize, shnum = struct.unpack_from(order + "HHHH", data, 0x36)
        phdr, shdr = order + "IIQQQQQQ", order + "IIQQQQIIQQ"
    else:
        phoff, shoff = struct.unpack_from(order + "II", data, 0x1C)
        phentsize, phnum, shentsize, shnum = struct.unpack_from(order + "HHHH", data, 0x2A)
        phdr, shdr = order + "IIIIIIII", order + "IIIIIIIIII"
    loads = []
    for i in range(phnum):
        fields = struct.unpack_from(phdr, data, phoff + i * phentsize)
        if wide:
            kind, _, _, vaddr, _, filesz, _, _ = fields
        else:
            kind, _, vaddr, _, filesz, _, _, _ = fields
        if kind == 1:  # PT_LOAD
            loads.append((vaddr, filesz))
    if not loads:
        raise NotAModule("an ELF file without loadable segments")
    start = min(vaddr for vaddr, _ in loads) & ~(PAGE_SIZE - 1)
    end = max(vaddr + filesz for vaddr, filesz in loads)
    end = (end + PAGE_SIZE - 1) & ~(PAGE_SIZE - 1)
    build_id = None
    for i in range(shnum):
        fields = struct.unpack_from(shdr, data, shoff + i * shentsize)
        kind, offset, size = fields[1], fields[4], fields[5]
        if kind == 7:  # SHT_NOTE
            build_id = build_id or _gnu_build_id(data, order, offset, size)
    if build_id is None:
        raise NotAModule("an ELF module without a build id")
    return ModuleFile("elf", build_id, end - start, start)


def _gnu_build_id(data, order, offset, size):
    end = offset + size
    while offset + 12 <= end:
        namesz, descsz, kind = struct.unpack_from(order + "III", data, offset)
        name_at = offset + 12
        desc_at = name_at + ((namesz + 3) & ~3)
        if kind == 3 and data[name_at:name_at + namesz] == b"GNU\0":  # NT_GNU_BUILD_ID
            return data[desc_at:desc_at + descsz].hex()
        offset = desc_at + ((descsz + 3) & ~3)
    return None


def _pe(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise NotAModule("an MZ file without a PE header")
    time_stamp = struct.unpack_from("<I", data, pe + 8)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic == 0x10B:  # PE32
        image_base = struct.unpack_from("<I", data, optional + 28)[0]
    elif magic == 0x20B:  # PE32+
        image_base = struct.unpack_from("<Q", data, optional + 24)[0]
    else:
        raise NotAModule("a PE file with an unknown optional header")
    image_size = struct.unpack_from("<I", data, optional + 56)[0]
    return ModuleFile("pe", "%08X%x" % (time_stamp, image_size), image_size, image_base,
                      time_stamp, pe + 8, optional + 64)


def pe_checksum(data, checksum_offset):
    """The PE image checksum of data, its checksum field taken as zero: the 16-bit words added
    with end-around carry, plus the file's length, as the linker computes it."""
    length = len(data)
    data = data[:checksum_offset] + b"\0\0\0\0" + data[checksum_offset + 4:]
    if length % 2:
        data += b"\0"
    words = array.array("H", data)
    if sys.byteorder != "little":
        words.byteswap()
    total = sum(words)
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + length
