#!/usr/bin/env python3
"""Holds the build against the architecture guide's table "Which library links which".

Each row of the table names a library or program and what it links straight to; it may include
and link what those reach in turn, and nothing else. The build's side comes from the targets file
that cmake/KestrelLayers.cmake writes at configure time (every library and program of the
program's own folders, its sources and the libraries it links straight to). Fails, naming each
offence, when a target links or a file includes outside the table, when a target has no row, or
when a header of an outside library is included where the table does not reach it.
"""
import argparse
import os
import re
import sys

SECTION = "### Which library links which"

# Outside libraries: the build's names for them and the headers that belong to them.
EXTERNAL_LINKS = {
    "pugixml::pugixml": "pugixml",
    "PkgConfig::FFTW3": "FFTW",
    "PkgConfig::VOLK": "VOLK",
    "PkgConfig::PULSE": "libpulse",
    "PkgConfig::SECRET": "libsecret",
    "PkgConfig::SODIUM": "libsodium",
}
EXTERNAL_HEADERS = [
    (re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*)$"), "Qt 6"),
    (re.compile(r"^pugixml\.hpp$"), "pugixml"),
    (re.compile(r"^fftw3\.h$"), "FFTW"),
    (re.compile(r"^volk/"), "VOLK"),
    (re.compile(r"^pulse/"), "libpulse"),
    (re.compile(r"^libsecret/"), "libsecret"),
    (re.compile(r"^sodium(\.h|/)"), "libsodium"),
]
# What every target may link: the C library's threads and loader.
SYSTEM_LINKS = {"Threads::Threads", "dl", "pthread", "m", "rt"}
# The generated version block is made from core/VersionBlock.h.in.
GENERATED_HEADERS = {"KestrelVersionBlock.h": "kestrel_core"}
SOURCE_SUFFIXES = (".cpp", ".h", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(guide):
    """The guide's table as {node: [nodes it links straight to]}."""
    table = {}
    in_section = False
    with open(guide, encoding="utf-8") as text:
        for line in text:
            if line.startswith("#"):
                in_section = line.strip() == SECTION
                continue
            if not in_section or not line.startswith("| `"):
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            name = cells[0].strip("`")
            links = [link.strip().strip("`") for link in cells[1].split(",")]
            table[name] = [link for link in links if link and link != "-"]
    return table


def reach(table, node):
    """What node may use: what it links straight to and, through those, further."""
    seen = set()
    todo = list(table.get(node, []))
    while todo:
        linked = todo.pop()
        if linked not in seen:
            seen.add(linked)
            todo.extend(table.get(linked, []))
    return seen


def read_targets(path):
    targets = {}
    with open(path, encoding="utf-8") as text:
        for line in text:
            name, kind, folder, sources, links = line.rstrip("\n").split("\t")
            targets[name] = {
                "kind": kind,
                "folder": folder,
                "sources": [s for s in sources.split(";") if s],
                "links": [link for link in links.split(";") if link],
            }
    return targets


def owners_of_files(source, targets):
    """Which target each file of the program's own folders belongs to (paths from the root).

    A target owns its listed sources and the headers of the same name beside them; a header
    with no source of its name belongs to the one library of its folder.
    """
    owners = {}
    libraries_in = {}
    for name, target in targets.items():
        for listed in target["sources"]:
            full = listed if os.path.isabs(listed) else os.path.join(source, target["folder"], listed)
            relative = os.path.relpath(full, source)
            if not relative.endswith(SOURCE_SUFFIXES) or relative.startswith(".."):
                continue
            owners[relative] = name
            stem = os.path.splitext(relative)[0]
            if os.path.exists(os.path.join(source, stem + ".h")):
                owners[stem + ".h"] = name
        if target["kind"] == "STATIC_LIBRARY":
            libraries_in.setdefault(target["folder"], []).append(name)
    for folder, libraries in libraries_in.items():
        for entry in sorted(os.listdir(os.path.join(source, folder))):
            relative = os.path.join(folder, entry) if folder else entry
            if entry.endswith(".h") and relative not in owners and len(libraries) == 1:
                owners[relative] = libraries[0]
    return owners


def included_node(source, including, spelled, quoted, owners):
    """The node an include reaches, None for the system's own headers, or "" when unknown."""
    if not quoted:
        for pattern, library in EXTERNAL_HEADERS:
            if pattern.match(spelled):
                return library
        return None
    if spelled in GENERATED_HEADERS:
        return GENERATED_HEADERS[spelled]
    for candidate in (spelled, os.path.join(os.path.dirname(including), spelled)):
        relative = os.path.normpath(candidate)
        if relative in owners:
            return owners[relative]
        if os.path.exists(os.path.join(source, relative)):
            # Resources (res/) and other files of no library are data, not code.
            return None
    return ""


def link_node(link, targets):
    match = re.fullmatch(r"\$<LINK_ONLY:(.*)>", link)
    link = match.group(1) if match else link
    if link in SYSTEM_LINKS:
        return None
    if link in targets or link.startswith("kestrel"):
        return link
    if link.startswith("Qt6::"):
        return "Qt 6"
    return EXTERNAL_LINKS.get(link, "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the repository's root")
    parser.add_argument("--targets", required=True, help="the targets file of the build")
    args = parser.parse_args()

    table = read_table(os.path.join(args.source, "docs", "ARCHITECTURE.md"))
    if not table:
        print(f"docs/ARCHITECTURE.md: no table under '{SECTION}'")
        return 1
    targets = read_targets(args.targets)
    owners = owners_of_files(args.source, targets)
    offences = []

    def allowed(node, used, where):
        if used is None or used == node:
            return
        if used in reach(table, node):
            return
        offences.append(f"{where}: {node} -> {used} is not in the guide's table")

    for name, target in sorted(targets.items()):
        if name not in table:
            offences.append(f"{target['folder']}: {name} has no row in the guide's table")
            continue
        for link in target["links"]:
            used = link_node(link, targets)
            if used == "":
                offences.append(f"{target['folder']}: {name} links {link}, unknown to the check")
            allowed(name, used or None, f"{target['folder']}/CMakeLists.txt")

    for relative, name in sorted(owners.items()):
        if name not in table:
            continue
        with open(os.path.join(args.source, relative), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, spelled = match.group(1) == '"', match.group(2)
                used = included_node(args.source, relative, spelled, quoted, owners)
                where = f"{relative}:{number} ({spelled})"
                if used == "":
                    offences.append(f"{where}: no library owns this file")
                allowed(name, used or None, where)

    for offence in offences:
        print(offence)
    print(f"layers: {len(targets)} targets, {len(owners)} files, {len(offences)} offences")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
