#!/usr/bin/env python3
"""same_lines.py [--own-line] THEIRS OURS: two preprocessed texts of one shader hold the
same tokens in the same order, and every token that begins a line in both
begins the same source line: a "#line N" line sets the number of the next
line (with --own-line, for desktop versions before 330, "#line N" numbers
its own line N and the next N + 1); blanks do not count, token boundaries do. (A macro use over several
lines may spread its expansion over those lines differently; the lines
around it must still agree.) Prints what differs and exits 1 when anything
does."""
import re
import sys

TOKEN = re.compile(r"""
    0[xX][0-9a-fA-F]+[uU]?
  | (?:\d+\.\d*|\.\d+)(?:[eE][+-]?\d+)?(?:lf|LF|[fF])?
  | \d+[eE][+-]?\d+(?:lf|LF|[fF])?
  | \d+[uU]?
  | [A-Za-z_]\w*
  | <<=|>>=|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\^\^|\+=|-=|\*=|/=|%=|&=|\|=|\^=|\#\#
  | \S
""", re.VERBOSE)
LINE = re.compile(r"^\s*#\s*line\s+(\d+)(?:\s+\d+)?\s*$")


def tokens_of(path, own_line):
    """[(source line, token, begins its line)] of a preprocessed text."""
    result = []
    number = 1
    with open(path, encoding="latin-1") as f:
        for text in f.read().split("\n"):
            directive = LINE.match(text)
            if directive:
                number = int(directive.group(1)) + (1 if own_line else 0)
                continue
            for index, token in enumerate(TOKEN.findall(text)):
                result.append((number, token, index == 0))
            number += 1
    return result


def main():
    args = sys.argv[1:]
    own_line = args[:1] == ["--own-line"]
    if own_line:
        args = args[1:]
    theirs, ours = tokens_of(args[0], own_line), tokens_of(args[1], own_line)
    if [t[1] for t in theirs] != [t[1] for t in ours]:
        print("the token sequences differ:")
        print("  theirs: " + " ".join(t[1] for t in theirs))
        print("  ours:   " + " ".join(t[1] for t in ours))
        return 1
    different = 0
    for (their_line, token, their_first), (our_line, _, our_first) in zip(theirs, ours):
        if their_first and our_first and their_line != our_line:
            different += 1
            print("'%s' begins line %d in theirs, %d in ours" % (token, their_line, our_line))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
