#!/usr/bin/env python3
"""Checks the built user's guide: every link and picture of every page leads to a
file of the site, and every #section to an id on that page; and every page that
F1 opens (the table in src/app/helphost.cpp) is there with its section.

    linkcheck.py SITEDIR HELPHOST_CPP
"""
import html.parser
import os
import re
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.ids = [], set()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        for name in ("href", "src"):
            if a.get(name) and not (tag == "a" and name == "src"):
                self.links.append(a[name])


def main():
    site, table = sys.argv[1], sys.argv[2]
    pages = {}
    for root, _, files in os.walk(site):
        for f in files:
            if f.endswith(".htm"):
                p = Page()
                with open(os.path.join(root, f), encoding="utf-8") as fh:
                    p.feed(fh.read())
                pages[os.path.relpath(os.path.join(root, f), site)] = p
    faults = []

    def check(origin, target):
        url = urllib.parse.urlsplit(target)
        if url.scheme or url.netloc:
            return  # outside the site: not checked here
        path = os.path.normpath(os.path.join(os.path.dirname(origin), urllib.parse.unquote(url.path))) \
            if url.path else origin
        if not os.path.isfile(os.path.join(site, path)):
            faults.append(f"{origin}: {target}: no such file")
        elif url.fragment and path in pages and url.fragment not in pages[path].ids:
            faults.append(f"{origin}: {target}: no section #{url.fragment}")

    for name, page in sorted(pages.items()):
        for link in page.links:
            check(name, link)
    with open(table, encoding="utf-8") as fh:
        for target in re.findall(r'u"([a-z]+\.htm(?:#[a-z-]+)?)"', fh.read()):
            check("helphost.cpp", target)
    if "helpset.htm" not in pages:
        faults.append("no contents page helpset.htm")
    for f in faults:
        print(f)
    print(f"{len(pages)} pages checked, {len(faults)} broken links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
