"""Names a crash report's frames from symbol folders.

A report's module is matched to symbols by its file name and its size in memory, never by the
player's path; the executable (the report's first module) also by the file size and time that
the report's header gives. Symbols of another build are never used: a module whose size no
symbols have, or that several builds' symbols share, gets no names, and says why.

The debug information is read by binutils, run as processes: addr2line (function, file and line,
with the functions inlined at the address), nm (the function symbol an address lies in, for the
offset) and c++filt. Debian's binutils read both ELF and PE (pei-i386) modules, with the DWARF
that GCC and MinGW-w64's GCC write.
"""

import bisect
import re
import shutil
import subprocess

from symbol_store import local_time_text

TOOLS = ("addr2line", "nm", "c++filt")
FUNCTION_SYMBOL_TYPES = "TtWw"
NM_LINE = re.compile(r"([0-9a-f]+) (?:([0-9a-f]+) )?([A-Za-z]) (.*)")
DISCRIMINATOR = re.compile(r" \(discriminator \d+\)$")
CLONE = re.compile(r" \[clone [^]]*\]$")


class SymbolToolError(Exception):
    pass


def check_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        raise SymbolToolError("binutils' " + ", ".join(missing) + " not found: install the package "
                          "binutils (scripts/install-deps does)")


class ModuleMatch:
    def __init__(self, module, symbols, note):
        self.module = module
        self.symbols = symbols  # None when the module gets no names
        self.note = note


def match_modules(report, all_symbols):
    """A ModuleMatch for each of the report's modules, in the report's order. The first module
    is the executable; once it is matched, the others are only matched to symbols of its
    format (ELF or PE), as one process's modules all are."""
    if not report.modules:
        return []
    executable = _match(report, report.modules[0], True, all_symbols)
    if executable.symbols:
        all_symbols = [s for s in all_symbols if s.format == executable.symbols.format]
    return [executable] + [_match(report, module, False, all_symbols)
                           for module in report.modules[1:]]


def _match(report, module, is_executable, all_symbols):
    named = {s.key(): s for s in all_symbols if s.name.lower() == module.name.lower()}
    if not named:
        return ModuleMatch(module, None, "no symbols: not in the symbol folders")
    sized = [s for s in named.values() if s.image_size == module.size]
    if not sized:
        sizes = ", ".join(sorted({f"{s.image_size:,}" for s in named.values()}))
        return ModuleMatch(module, None, f"no symbols of this build: the symbol folders have "
                                         f"{module.name} of size {sizes} only")
    if is_executable and report.executable_size is not None:
        sized = [s for s in sized if s.file_size == report.executable_size]
        if not sized:
            return ModuleMatch(module, None, "no symbols of this build: the symbol folders have "
                                             "no executable of this file size "
                                             f"({report.executable_size:,} bytes)")
        if len(sized) > 1 and report.executable_time is not None:
            sized = [s for s in sized
                     if local_time_text(s.file_time) == report.executable_time] or sized
    if len(sized) > 1:
        return ModuleMatch(module, None, f"no symbols: {len(sized)} builds in the symbol folders "
                                         "have this size, and the report cannot tell which ran")
    return ModuleMatch(module, sized[0], sized[0].debug_file)


class FrameNamer:
    """The text of frames: one line for the frame's function and one before it for each
    function inlined at its address, innermost first."""

    def __init__(self, matches):
        self.matches = matches
        self.locations = {}  # (debug file, address) -> [(function, location)], innermost first
        self.functions = {}  # debug file -> [(address, size, name)] by address

    def name(self, frames):
        """The lines of each frame, in the order given."""
        placed = [(frame, self._module_of(frame.address)) for frame in frames]
        self._look_up(placed)
        return [self._lines(frame, match) for frame, match in placed]

    def _module_of(self, address):
        for match in self.matches:
            if match.module.holds(address):
                return match
        return None

    @staticmethod
    def _lookup_address(frame, match):
        # A return address names the call, the instruction before it.
        offset = frame.address - match.module.base
        return match.symbols.link_base + offset - (1 if frame.is_return_address else 0)

    def _look_up(self, placed):
        wanted = {}
        for frame, match in placed:
            if match and match.symbols:
                wanted.setdefault(match.symbols, set()).add(self._lookup_address(frame, match))
        for symbols, addresses in wanted.items():
            self._read_locations(symbols, sorted(addresses))
            self._read_functions(symbols)

    def _read_locations(self, symbols, addresses):
        output = _run(["addr2line", "-f", "-i", "-a", "-e", symbols.debug_file] +
                      [f"0x{address:x}" for address in addresses])
        lines = output.splitlines()
        entries = []
        i = 0
        while i < len(lines):
            address = int(lines[i], 16)
            i += 1
            chain = []
            while i + 1 < len(lines) and not re.fullmatch(r"0x[0-9a-f]+", lines[i]):
                chain.append((lines[i], lines[i + 1]))
                i += 2
            entries.append((address, chain))
        names = _demangle([f for _, chain in entries for f, _ in chain], symbols.format)
        for address, chain in entries:
            self.locations[(symbols.debug_file, address)] = [
                (next(names), _location(location)) for _, location in chain]

    def _read_functions(self, symbols):
        if symbols.debug_file in self.functions:
            return
        functions = []
        for line in _run(["nm", "-n", "-S", "-C", "--defined-only",
                          symbols.debug_file]).splitlines():
            match = NM_LINE.fullmatch(line)
            if match and match.group(3) in FUNCTION_SYMBOL_TYPES:
                size = int(match.group(2), 16) if match.group(2) else None
                functions.append((int(match.group(1), 16), size, match.group(4)))
        self.functions[symbols.debug_file] = functions

    def _function_symbol(self, symbols, address, function):
        """The symbol the function at address starts at: the nearest one below the address of
        the function's name (its split-off parts, "[clone .cold]", counting as the function),
        or without a name from the debug information, the nearest symbol that holds it. Labels
        that the linker puts inside functions (a PE's auto-import fixups) are passed over so."""
        functions = self.functions[symbols.debug_file]
        below = bisect.bisect_right(functions, (address, float("inf"), ""))
        for start, size, name in reversed(functions[:below]):
            if function == "??":
                return (start, name) if size is None or address < start + size else None
            if CLONE.sub("", name) == function:
                return (start, name)
        return None

    def _lines(self, frame, match):
        if match is None:
            return ["?? (in no module of the report)"]
        module = match.module
        offset = frame.address - module.base
        if match.symbols is None:
            return [f"{module.name}+0x{offset:x}"]
        lookup = self._lookup_address(frame, match)
        chain = self.locations.get((match.symbols.debug_file, lookup), [])
        lines = [f"{module.name}!{function}{_where(location)} [inlined]"
                 for function, location in chain[:-1]]
        function, location = chain[-1] if chain else ("??", None)
        symbol = self._function_symbol(match.symbols, lookup, function)
        if symbol:
            start, name = symbol
            own_address = match.symbols.link_base + offset
            lines.append(f"{module.name}!{name}+0x{own_address - start:x}{_where(location)}")
        elif function != "??":
            lines.append(f"{module.name}!{function}{_where(location)}")
        else:
            lines.append(f"{module.name}+0x{offset:x}{_where(location)}")
        return lines


def _where(location):
    return f" ({location})" if location else ""


def _location(text):
    text = DISCRIMINATOR.sub("", text)
    return None if text.startswith("??") else text


def _demangle(names, format):
    """The names as C++ declares them, in order (an iterator). addr2line gives a PE module's
    names without their first underscore (the target's symbol prefix, taken off once too often),
    so that it cannot demangle them itself."""
    asked = [("_" + name if format == "pe" and name.startswith("Z") else name) for name in names]
    output = _run(["c++filt"], "\n".join(asked) + "\n").splitlines() if asked else []
    return iter(shown if shown != ask else name
                for name, ask, shown in zip(names, asked, output))


def _run(command, input_text=None):
    result = subprocess.run(command, input=input_text, capture_output=True, text=True,
                            encoding="latin-1", check=False)
    if result.returncode != 0:
        raise SymbolToolError(f"{command[0]} failed on {command[-1]}: {result.stderr.strip()}")
    return result.stdout
