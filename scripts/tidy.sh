#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the app/ and host/ sources of a build dir's
# compile database, in parallel. Configures the build dir if it has none and builds the generated
# sources first, since many files include them.
# Usage: scripts/tidy.sh [path regex...]   (VARNEK_BUILD_DIR, VARNEK_TIDY_JOBS)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BUILD_DIR:-$root/build}
jobs=${VARNEK_TIDY_JOBS:-$(nproc)}
bash "$root/scripts/bootstrap.sh" clang-tidy

if [ ! -f "$build/compile_commands.json" ]; then
  VARNEK_BUILD_DIR=$build bash "$root/scripts/build.sh" >/dev/null
fi

# The database is GCC's: clang rejects GCC's precompiled headers and a few GCC-only flags, so
# clang-tidy reads a copy with those rewritten. The precompiled header's source is still
# included (copied away from its .gch) so that each file sees what the compiler sees.
tidy_db=$build/tidy
mkdir -p "$tidy_db"
python3 - "$build/compile_commands.json" "$tidy_db" <<'PY'
import json, os, shlex, shutil, sys
db_path, out_dir = sys.argv[1], sys.argv[2]
gcc_only = {"-fcoroutines", "-Werror", "-Winvalid-pch", "-Wshadow=local"}
entries = json.load(open(db_path))
pch_copies = {}
for entry in entries:
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            pch = args[i + 1]
            if pch not in pch_copies:
                copy = os.path.join(out_dir, "pch%d.hxx" % len(pch_copies))
                shutil.copyfile(pch, copy)
                pch_copies[pch] = copy
            out += ["-include", pch_copies[pch]]
            i += 2
            continue
        if arg not in gcc_only:
            out.append(arg)
        i += 1
    entry.pop("command", None)
    entry["arguments"] = out
json.dump(entries, open(os.path.join(out_dir, "compile_commands.json"), "w"), indent=1)
PY

filters=("$@")
if [ ${#filters[@]} -eq 0 ]; then filters=("^$root/(app|host)/.*\\.cpp\$"); fi
# run-clang-tidy always asks for colour; keep it only on a terminal, and drop the per-file counts
# of warnings from headers outside the filter.
plain() { if [ -t 1 ]; then cat; else sed -e 's/\x1b\[[0-9;]*m//g'; fi; }
run-clang-tidy -quiet -j "$jobs" -p "$tidy_db" -header-filter "^$root/(app|host)/" "${filters[@]}" 2>&1 |
  grep -v -E '[0-9]+ warnings? generated\.' | plain
