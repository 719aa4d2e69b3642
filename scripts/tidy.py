#!/usr/bin/env python3
"""clang-tidy over the terminal's sources (src/**/*.cpp) of a configured build, every finding an
error. A file is checked again only when what clang-tidy would read changed: its text after the
preprocessor (without line markers, so a clone in another folder reads the same), its place in
the repository, the checks and clang-tidy itself. Clean results are kept in this machine's cache
(TILLORA_TIDY_CACHE, by default ~/.cache/tillora-clang-tidy); a file with findings is never kept.

usage: scripts/tidy.py BUILD_DIR
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def cache_dir():
    chosen = os.environ.get("TILLORA_TIDY_CACHE")
    if chosen:
        return chosen
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "tillora-clang-tidy")


def arguments_of(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def unbatched(entry):
    """A batch compile of a unity build as the compiles of the sources it includes, each with the
    batch's command: clang-tidy checks sources, and a batch's sources read what the batch reads."""
    if os.sep + "Unity" + os.sep not in entry["file"]:
        return [entry]
    with open(entry["file"], encoding="utf-8") as batch:
        sources = re.findall(r'^#include "([^"]+\.cpp)"', batch.read(), re.MULTILINE)
    args = arguments_of(entry)
    return [{"directory": entry["directory"], "file": source,
             "arguments": [source if arg == entry["file"] else arg for arg in args]} for source in sources]


def preprocessor_command(entry):
    """The file's compile command made to print its preprocessed text, by clang as clang-tidy reads it."""
    kept = ["clang++", "-E", "-P", "-Wno-unknown-warning-option", "-Wno-unused-command-line-argument"]
    args = arguments_of(entry)[1:]
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip_next = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg.startswith("-W") or arg.startswith("-f"):
            continue
        kept.append(arg)
    return kept


def key_of(entry, repo, fixed):
    result = subprocess.run(preprocessor_command(entry), cwd=entry["directory"], capture_output=True)
    if result.returncode != 0:
        return None  # checked every time
    digest = hashlib.sha256(fixed)
    digest.update(os.path.relpath(entry["file"], repo).encode())
    digest.update(b"\0")
    digest.update(result.stdout)
    return digest.hexdigest()


def check(entry, commands, repo, fixed, cache):
    key = key_of(entry, repo, fixed)
    if key and os.path.exists(os.path.join(cache, key)):
        return entry["file"], True, None
    # GCC's own warning options (the tests' -Wno-maybe-uninitialized) are not clang's to know.
    result = subprocess.run(["clang-tidy", "-p", commands, "--quiet", "--extra-arg=-Wno-unknown-warning-option",
                             entry["file"]], capture_output=True, text=True)
    output = result.stdout + result.stderr
    clean = result.returncode == 0 and not any(
        (": warning:" in line or ": error:" in line) for line in output.splitlines())
    if clean and key:
        os.makedirs(cache, exist_ok=True)
        with open(os.path.join(cache, key), "w", encoding="utf-8") as marker:
            marker.write(os.path.relpath(entry["file"], repo) + "\n")
    return entry["file"], False, None if clean else output


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/dev")
    repo = os.getcwd()
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        entries = [source for e in json.load(commands) for source in unbatched(e)
                   if source["file"].startswith(os.path.join(repo, "src") + os.sep)
                   and source["file"].endswith(".cpp")]
    # A file some tests compile again (with the same flags) is checked once.
    entries = list({e["file"]: e for e in reversed(entries)}.values())
    # clang-tidy finds each source's command in a database of the sources themselves.
    commands = tempfile.mkdtemp(prefix="tillora-tidy-")
    with open(os.path.join(commands, "compile_commands.json"), "w", encoding="utf-8") as database:
        json.dump(entries, database)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    with open(os.path.join(repo, ".clang-tidy"), "rb") as config:
        fixed = version + b"\0" + config.read() + b"\0"
    cache = cache_dir()
    failed = []
    reused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for file, from_cache, problems in pool.map(lambda e: check(e, commands, repo, fixed, cache), entries):
            reused += from_cache
            if problems is not None:
                failed.append((file, problems))
    shutil.rmtree(commands, ignore_errors=True)
    for file, problems in failed:
        print(f"== {os.path.relpath(file, repo)}\n{problems}")
    print(f"clang-tidy: {len(entries)} files, {reused} unchanged since a clean check, "
          f"{len(entries) - reused} checked now, {len(failed)} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
