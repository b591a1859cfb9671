#!/usr/bin/env python3
"""stage_module.py --objcopy OBJCOPY --dist DIR --unstripped DIR --symbols DIR MODULE [NAME]

Stages one module as a game ships it: the module as linked goes to the unstripped folder, a
stripped copy to the install folder (dist), and its symbols into the build's symbol folder
under the stripped module's identity (see symbol_store.py). MODULE may be the install
folder's own file (a target linked there), which is then replaced by its stripped copy.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

from module_file import pe_checksum, read_module_file
from symbol_store import write_entry


def strip(objcopy, module, facts, shipped):
    """Writes the stripped copy of module to shipped, whole or not at all. objcopy stamps a PE
    with the time of the copy: the link time stamp is put back, so that one link always gives
    one shipped identity (and the image checksum is made anew)."""
    partial = shipped + ".stripping"
    subprocess.run([objcopy, "--strip-all", module, partial], check=True)
    if facts.format == "pe":
        with open(partial, "r+b") as f:
            data = bytearray(f.read())
            stripped = read_module_file(partial)
            struct.pack_into("<I", data, stripped.time_stamp_offset, facts.time_stamp)
            struct.pack_into("<I", data, stripped.checksum_offset,
                             pe_checksum(bytes(data), stripped.checksum_offset))
            f.seek(0)
            f.write(data)
    os.replace(partial, shipped)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objcopy", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--unstripped", required=True)
    parser.add_argument("--symbols", required=True)
    parser.add_argument("module")
    parser.add_argument("name", nargs="?")
    args = parser.parse_args()
    name = args.name or os.path.basename(args.module)
    unstripped = os.path.join(args.unstripped, name)
    shipped = os.path.join(args.dist, name)
    os.makedirs(args.unstripped, exist_ok=True)
    try:
        if os.path.abspath(args.module) != os.path.abspath(unstripped):
            shutil.copy2(args.module, unstripped)
        facts = read_module_file(unstripped)
        strip(args.objcopy, unstripped, facts, shipped)
        shipped_facts = read_module_file(shipped)
        debug_name = name + ".debug" if facts.format == "elf" else name
        entry = write_entry(args.symbols, name, shipped, shipped_facts, debug_name)
        if facts.format == "elf":
            subprocess.run([args.objcopy, "--only-keep-debug", unstripped,
                            os.path.join(entry, debug_name)], check=True)
        else:
            shutil.copy2(unstripped, os.path.join(entry, debug_name))
    except Exception as error:
        # A half-staged module must not pass for staged: without the install folder's file the
        # next build links and stages it again.
        if os.path.exists(shipped):
            os.remove(shipped)
        print(f"stage_module.py: {name}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
