"""Reads "LauncherCrash.log", the launcher's crash report, as far as it can be read.

The report is 8-bit text with CR LF line ends (line endings changed on the way, by mail or an
editor, are taken as well): a header between lines of 48 asterisks, then sections, each
heading standing between two empty lines. Whatever does not fit the layout is a problem told
with its line number (as an editor counts lines), and reading goes on; a report that ends
before its stack walk, or inside a line, was cut short, and what it holds is still read.
"""

import re

ASTERISKS = "*" * 48
HEADINGS = ("DESCRIPTION", "EXCEPTION", "MEMORY STATUS", "MODULES LIST", "STACK WALK 32",
            "STACK WALK MANUAL")
HEADING = re.compile(r"-- (.*?) ?--")
EXECUTABLE_SIZE = re.compile(r"\*\*  Executable Size:  ([0-9,]+)")
EXECUTABLE_TIME = re.compile(r"\*\*  Executable Time:  (.{24})(\*\*)?")
EXCEPTION_AT = re.compile(r"Exception at:         0x([0-9A-F]{8})")
MODULE = re.compile(r"Module: (.*?\S) *  Size: +([0-9,]+)   Base Adress: 0x([0-9A-F]{8})")
IMAGE_HELP_FRAME = re.compile(r"Address: 0x([0-9A-F]{8})   Return : 0x[0-9A-F]{8}   "
                              r"Frame : 0x[0-9A-F]{8}   Stack : 0x[0-9A-F]{8}")
MANUAL_FRAME = re.compile(r"Address: 0x([0-9A-F]{8})")


class Module:
    def __init__(self, path, size, base, line):
        self.path = path
        self.size = size
        self.base = base
        self.line = line
        self.name = re.split(r"[\\/]", path)[-1]

    def holds(self, address):
        return self.base <= address < self.base + self.size


class Frame:
    """A stack frame: its address, and whether that is a return address (whose call is the
    instruction before it) rather than the faulting instruction's own."""

    def __init__(self, address, is_return_address, line):
        self.address = address
        self.is_return_address = is_return_address
        self.line = line


class CrashReport:
    def __init__(self):
        self.lines = []            # the report's lines, without their line ends
        self.executable_size = None
        self.executable_time = None
        self.exception_address = None
        self.modules = []
        self.walk_heading = None   # the stack walk's heading, None when there is none
        self.walk_start = None     # the index of the walk's first line
        self.walk = []             # Frames in the report's order
        self.problems = []         # (line number, text)

    def problem(self, line, text):
        self.problems.append((line, text))

    def frames(self):
        """The frames, the exception address first: the image-help walk starts there, the
        manual walk starts at the first return address."""
        frames = list(self.walk)
        if self.exception_address is not None and (
                not frames or frames[0].address != self.exception_address):
            frames.insert(0, Frame(self.exception_address, False, None))
        return frames


def read_report(data):
    """The CrashReport read from the report's bytes."""
    text = data.decode("latin-1")
    report = CrashReport()
    lines = text.split("\n")
    ends_inside_line = lines[-1] != ""
    if not ends_inside_line:
        lines.pop()
    report.lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    if not report.lines:
        report.problem(1, "the report is empty")
        return report
    body = _read_header(report)
    if ends_inside_line:
        report.problem(len(report.lines), "the report ends inside this line: it was cut short")
    _read_sections(report, body, len(report.lines) - (1 if ends_inside_line else 0))
    return report


def _read_header(report):
    """Reads the header; returns the index of the first line after it."""
    lines = report.lines
    if lines[0] != ASTERISKS:
        report.problem(1, "not a crash report: the first line is not the header's 48 asterisks")
        return 0
    i = 1
    while i < len(lines) and lines[i] != ASTERISKS:
        if (size := EXECUTABLE_SIZE.fullmatch(lines[i])):
            report.executable_size = int(size.group(1).replace(",", ""))
        elif (time := EXECUTABLE_TIME.fullmatch(lines[i])):
            report.executable_time = time.group(1)
        elif not lines[i].startswith("**"):
            report.problem(i + 1, "a header line that does not start with \"**\"")
        i += 1
    if i == len(lines):
        report.problem(i, "the report ends inside its header: it was cut short")
    return i + 1


def _read_sections(report, start, end):
    lines = report.lines
    section = None
    i = start
    while i < end:
        line = lines[i]
        heading = HEADING.fullmatch(line) if i > 0 and lines[i - 1] == "" else None
        if line == "" and i + 1 < end and HEADING.fullmatch(lines[i + 1]):
            i += 1
            continue
        if heading:
            section = heading.group(1)
            if section not in HEADINGS:
                report.problem(i + 1, f"an unknown section \"{line}\"")
            if i + 1 < end and lines[i + 1] == "":
                i += 1
            else:
                report.problem(i + 1, "a section heading not followed by an empty line")
            if section.startswith("STACK WALK"):
                report.walk_heading = line
                report.walk_start = i + 1
            i += 1
            continue
        if section is None:
            report.problem(i + 1, "a line outside every section")
        else:
            _read_line(report, section, line, i)
        i += 1
    if report.walk_heading is None:
        last = section.lower() if section else "header"
        report.problem(end, f"the report ends after its {last}, without a stack walk: "
                            "it was cut short")


def _read_line(report, section, line, i):
    number = i + 1
    if section == "EXCEPTION":
        if line.startswith("Exception at:"):
            match = EXCEPTION_AT.fullmatch(line)
            if match:
                report.exception_address = int(match.group(1), 16)
            else:
                report.problem(number, "an exception address that cannot be read")
    elif section == "MODULES LIST":
        match = MODULE.fullmatch(line)
        if match:
            report.modules.append(Module(match.group(1), int(match.group(2).replace(",", "")),
                                         int(match.group(3), 16), number))
        else:
            report.problem(number, "a module line that cannot be read")
    elif section.startswith("STACK WALK"):
        manual = section == "STACK WALK MANUAL"
        match = (MANUAL_FRAME if manual else IMAGE_HELP_FRAME).fullmatch(line)
        if match:
            # After the first image-help frame, whose address is the faulting instruction's,
            # every frame's address is a return address, as is each of the manual walk.
            report.walk.append(Frame(int(match.group(1), 16), manual or bool(report.walk),
                                     number))
        else:
            report.problem(number, "a stack walk line that cannot be read")
