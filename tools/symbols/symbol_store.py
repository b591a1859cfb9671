"""A symbol folder: the debug information of modules, each under a name made of the module's
file name and identity, as symbol stores keep them, so that the symbols of many builds can sit
side by side:

    <file name>/<identity>/<debug file>     the module's symbols
    <file name>/<identity>/module.txt       the shipped module's facts a report is matched on

The identity is the ELF build id, or for PE the link time stamp and image size ("%08X%x"). The
debug file is `objcopy --only-keep-debug`'s for ELF, the unstripped module itself for PE (binutils
reads DWARF only from a whole PE image). A folder of unstripped modules (a build's
`unstripped/`) serves as a symbol folder as well: each module's facts are read from its headers.
"""

import os
import shutil
import time

from module_file import NotAModule, read_module_file

FACTS_FILE = "module.txt"


class Symbols:
    """The symbols of one module file, and the facts of the shipped file they belong to."""

    def __init__(self, name, format, identity, image_size, link_base, file_size, file_time,
                 debug_file):
        self.name = name
        self.format = format
        self.identity = identity
        self.image_size = image_size
        self.link_base = link_base
        self.file_size = file_size
        self.file_time = file_time  # seconds since 1970, the shipped file's modification time
        self.debug_file = debug_file

    def key(self):
        return (self.name.lower(), self.identity)


def write_entry(store, name, shipped_path, facts, debug_file_name):
    """Makes the store's folder for the shipped module at shipped_path (facts: its ModuleFile)
    and writes its facts; returns the folder, where the caller puts the debug file. The
    store is this build's own: an entry of another identity under the same name (an earlier
    build of the module) is removed, so that its symbols cannot be taken for the new module's."""
    module_folder = os.path.join(store, name)
    os.makedirs(module_folder, exist_ok=True)
    for old in os.listdir(module_folder):
        if old != facts.identity:
            shutil.rmtree(os.path.join(module_folder, old))
    entry = os.path.join(module_folder, facts.identity)
    os.makedirs(entry, exist_ok=True)
    status = os.stat(shipped_path)
    lines = [
        f"format={facts.format}",
        f"image-size={facts.image_size}",
        f"link-base=0x{facts.link_base:X}",
        f"file-size={status.st_size}",
        f"file-time={int(status.st_mtime)}",
        f"debug-file={debug_file_name}",
    ]
    with open(os.path.join(entry, FACTS_FILE), "w") as f:
        f.write("\n".join(lines) + "\n")
    return entry


def read_folder(folder):
    """Every module's symbols in folder (a store, or a folder of unstripped modules), and the
    problems met on the way (an entry whose facts cannot be read)."""
    found, problems = [], []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            for identity in sorted(os.listdir(path)):
                entry = os.path.join(path, identity)
                if os.path.isfile(os.path.join(entry, FACTS_FILE)):
                    try:
                        found.append(_read_entry(name, identity, entry))
                    except (OSError, KeyError, ValueError) as error:
                        problems.append(f"{entry}: unreadable entry ({error})")
        elif os.path.isfile(path):
            try:
                facts = read_module_file(path)
            except (OSError, NotAModule):
                continue  # not a module: a folder of modules holds other files too
            status = os.stat(path)
            found.append(Symbols(name, facts.format, facts.identity, facts.image_size,
                                 facts.link_base, status.st_size, int(status.st_mtime), path))
    return found, problems


def _read_entry(name, identity, entry):
    facts = {}
    with open(os.path.join(entry, FACTS_FILE)) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            facts[key] = value
    return Symbols(name, facts["format"], identity, int(facts["image-size"]),
                   int(facts["link-base"], 16), int(facts["file-size"]),
                   int(facts["file-time"]), os.path.join(entry, facts["debug-file"]))


def local_time_text(seconds):
    """A time as the report's header gives it (C's ctime, in this machine's local time)."""
    return time.strftime("%a %b %d %H:%M:%S %Y", time.localtime(seconds))
