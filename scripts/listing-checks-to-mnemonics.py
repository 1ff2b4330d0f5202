#!/usr/bin/env python3
"""Rewrites FileCheck lines and golden files written against the old
instruction listing ("op 0 dest A src B, C flags 0x0/0x0 precise 0 line 0")
into the listing's current form ("add A, B, C"), taking the mnemonics and
destination counts from the back end's opcode table. Run it over test files
that still use the old form:

    scripts/listing-checks-to-mnemonics.py tests/lit/PXWriterPass/*.ll
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "platform/zyt_mivo/PolyvexOpcodes.def"
ROW = re.compile(r'^POLYVEX_OPCODE\((\d+), "([^"]+)", (\d+), (\d+),')
INST = re.compile(r"\bop (\d+)\b(.*)$")
# A FileCheck directive of any prefix: "; CHECK-NEXT:", "// FREM:".
DIRECTIVE = re.compile(r"^\s*(;|//|#)\s*[A-Z][A-Z0-9_-]*:")
TRAILER = re.compile(
    r"( flags (?P<flags>[^ ]*))?( precise (?P<precise>\d))?( line (?P<line>\d+))?"
    r"( aux (?P<aux>[^ ]+))?( scope (?P<scope>\d+))?$")
# What follows the operands when a pattern said a field was zero.
NO_FLAGS = "{{( precise)?( aux| scope| line|$)}}"
NOT_PRECISE = "{{( flags [^ ]*)?( aux.*| scope.*| line.*)?$}}"


def read_table():
    table = {}
    for line in TABLE.read_text().splitlines():
        m = ROW.match(line)
        if m:
            table[int(m.group(1))] = (m.group(2), int(m.group(3)))
    return table


def operands(text, destinations):
    has_dest = text == " dest" or text.startswith(" dest ")
    has_dest2 = " dest2 " in text
    src = re.search(r" src( |$)", text)
    if has_dest:
        text = text[len(" dest"):]
    text = text.replace(" dest2 ", ", ")
    if src:
        # A second destination the opcode has but the pattern left out is
        # printed as "-" now, unless a regex already spans it.
        dest_part = text[: text.find(" src")]
        if has_dest and destinations == 2 and not has_dest2 and "{{" not in dest_part:
            text = text.replace(" src", ", -" + ("," if src.group(1) == " " else ","), 1)
            text = text.replace(", -,,", ", -,", 1)
        else:
            text = re.sub(r" src( |$)", lambda m: ("," if has_dest else "") + m.group(1), text,
                          count=1)
    return text


def trailer(text):
    # Fields as the old form ordered them, in the new order, zeros dropped;
    # a field the pattern required to be zero becomes a pattern for its
    # absence.
    m = TRAILER.search(text)
    if not m or not m.group(0):
        return text
    head = text[: m.start()]
    precise = m.group("precise")
    flags = m.group("flags")
    no_flags = False
    if flags is not None:
        word, _, second = flags.partition("/")
        no_flags = word == "0x0" and second in ("", "0x0")
    out = " precise" if precise == "1" else ""
    if flags is not None and not no_flags:
        out += " flags " + flags
    if precise == "0" and no_flags:
        out += "{{( aux| scope| line|$)}}"
    elif precise == "0" and flags is None:
        out += NOT_PRECISE
    elif no_flags:
        out += "{{( aux| scope| line|$)}}" if precise == "1" else NO_FLAGS
    for field in ("aux", "scope", "line"):
        value = m.group(field)
        if value is not None and value != "0":
            out += " %s %s" % (field, value)
    return head + out


def convert_line(line, table):
    m = INST.search(line)
    if not m or not DIRECTIVE.match(line):
        return line
    opcode = int(m.group(1))
    if opcode not in table:
        return line
    mnemonic, destinations = table[opcode]
    rest = m.group(2).replace("{{.*}}precise 0", "{{.*}}precise 0 ").rstrip()
    if rest.endswith("{{.*}}precise 0"):
        rest = rest[: -len(" {{.*}}precise 0")] + NOT_PRECISE
    rest = rest.replace("}}precise 1", "}}precise")
    rest = trailer(operands(rest, destinations))
    # Operands now follow each other with ", ": a regex that took " dest2 X"
    # or a space before the sources no longer has a blank to start from.
    rest = rest.replace(" {{.*}},", "{{.*}},")
    rest = re.sub(r"\b9:4294967295\b", "9:-1", rest)
    return line[: m.start()] + mnemonic + rest


def main(paths):
    table = read_table()
    for path in paths:
        p = pathlib.Path(path)
        old = p.read_text()
        new = "\n".join(convert_line(l, table) for l in old.split("\n"))
        if new != old:
            p.write_text(new)
            print("converted", path)


if __name__ == "__main__":
    main(sys.argv[1:])
