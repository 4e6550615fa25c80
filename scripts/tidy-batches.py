#!/usr/bin/env python3
"""Runs clang-tidy over the given project sources a few files at a time.

Most of clang-tidy's time on one file goes to parsing and matching the Qt and standard headers it
includes, again for every file. Files compiled with the same flags (one library's) are checked
together, as one file that includes up to BATCH of them: the headers are parsed once per batch,
and the checks see every line of every file as before (they report in any project file, by the
project's header filter). A batch whose files do not compile as one (two of them define the same
name) is checked file by file. What a batch can hide: a declaration that only another file of the
batch uses, for the checks that look for unused ones.

  tidy-batches.py BUILD_DIR JOBS FILE...    (files relative to the project's root, the working
                                            folder; BUILD_DIR holds compile_commands.json)
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

BATCH = 16


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def without_output_and_input(args, source):
    """The compile flags of an entry without its object file and its source."""
    flags = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-c"):
            skip = True
            continue
        if arg == source:
            continue
        flags.append(arg)
    return flags


def run_tidy(root, database, source):
    result = subprocess.run(
        ["clang-tidy", "-quiet", "--config-file=" + os.path.join(root, ".clang-tidy"),
         "-p", database, source],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    return result.returncode, result.stdout


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, jobs, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    root = os.getcwd()
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as stream:
        entries = {entry["file"]: entry for entry in json.load(stream)}

    groups = {}
    for name in sorted(files):
        path = os.path.join(root, name)
        entry = entries[path]
        flags = without_output_and_input(arguments_of(entry), entry["file"])
        groups.setdefault((entry["directory"], tuple(flags)), []).append(path)

    folder = os.path.abspath(os.path.join(build, "tidy-batches"))
    os.makedirs(folder, exist_ok=True)
    batches = []
    database = []
    for (directory, flags), paths in groups.items():
        for start in range(0, len(paths), BATCH):
            members = paths[start:start + BATCH]
            source = os.path.join(folder, "batch-%03d.cpp" % len(batches))
            with open(source, "w", encoding="utf-8") as stream:
                for member in members:
                    stream.write('#include "%s"  // NOLINT(bugprone-suspicious-include)\n' % member)
            database.append({"directory": directory, "file": source,
                             "arguments": list(flags) + ["-c", source]})
            batches.append((source, members))
    with open(os.path.join(folder, "compile_commands.json"), "w", encoding="utf-8") as stream:
        json.dump(database, stream)

    def check(batch):
        source, members = batch
        status, output = run_tidy(root, folder, source)
        if "clang-diagnostic-error" not in output:
            return [(status, output)]
        # Not one compilable file: each on its own, as the build compiles them.
        return [run_tidy(root, os.path.abspath(build), member) for member in members]

    failed = []
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for results in pool.map(check, sorted(batches, key=lambda b: -len(b[1]))):
            for status, output in results:
                if status != 0 or "warning:" in output or "error:" in output:
                    failed.append(output)
    if failed:
        lines = [line for output in failed for line in output.splitlines()]
        print("\n".join(lines[:150]))
        sys.exit(1)
    print("static analysis: %d files clean (%d batches)" % (len(files), len(batches)))


if __name__ == "__main__":
    main()
