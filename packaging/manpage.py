#!/usr/bin/env python3
"""Writes a manual page from a program's --help text and a page template.

The --help text is the program's table of usage forms (src/core/usage.h gives its
layout): the usage lines become the SYNOPSIS, each form with its summary an entry
of the section the template names. The template is roff with three markers on
lines of their own: @SYNOPSIS@, @FORMS@ and, anywhere, @VERSION@. So the manual
page and --help cannot drift apart: both are printed from one table.

    manpage.py PROGRAM TEMPLATE VERSION OUTPUT(.gz)
"""
import gzip
import re
import subprocess
import sys


def roff(text):
    """Text as roff: backslashes and minus signs escaped, no line read as a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def parse_help(text, name):
    """The usage forms and, for each form that has one, its summary lines."""
    lines = text.splitlines()
    if not lines or not lines[0].startswith("usage: " + name + " "):
        raise SystemExit(f"manpage.py: {name} --help does not begin with its usage lines")
    indent = len("usage: ")
    forms = []
    i = 0
    while i < len(lines) and lines[i].strip():
        forms.append(lines[i][indent + len(name) + 1:])
        i += 1
    described = []
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        head = lines[i]
        if not head.startswith(name + " "):
            raise SystemExit(f"manpage.py: unexpected line in {name} --help: {head!r}")
        body = []
        i += 1
        while i < len(lines) and lines[i].startswith("    "):
            body.append(lines[i][4:])
            i += 1
        described.append((head[len(name) + 1:], body))
    return forms, described


def synopsis(name, forms):
    out = [".SH SYNOPSIS"]
    for form in forms:
        out += [".HP", f"\\fB{name}\\fR {roff(form)}"]
    return out


# "  --name VALUE    meaning": an option of a form, listed under it.
OPTION = re.compile(r"^  (\S.*?)\s{2,}(\S.*)$")


def form_entries(name, described):
    out = []
    for form, body in described:
        out += [".TP", f"\\fB{name} {roff(form)}\\fR"]
        options = False
        for line in body:
            m = OPTION.match(line)
            if m:
                if not options:
                    out.append(".RS")
                    options = True
                out += [".TP", f"\\fB{roff(m.group(1))}\\fR", roff(m.group(2))]
            else:
                if options:
                    out.append(".RE")
                    options = False
                    out.append(".IP")
                out.append(roff(line))
        if options:
            out.append(".RE")
    return out


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    program, template, version, output = sys.argv[1:]
    name = program.rsplit("/", 1)[-1]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True,
                               env={"QT_QPA_PLATFORM": "offscreen", "LC_ALL": "C.UTF-8"}).stdout
    forms, described = parse_help(help_text, name)
    page = []
    with open(template, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line == "@SYNOPSIS@":
                page += synopsis(name, forms)
            elif line == "@FORMS@":
                page += form_entries(name, described)
            else:
                page.append(line.replace("@VERSION@", version))
    data = ("\n".join(page) + "\n").encode("utf-8")
    if output.endswith(".gz"):
        with open(output, "wb") as f:
            # No name and no time in the header: the same page gives the same bytes.
            with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
                z.write(data)
    else:
        with open(output, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
