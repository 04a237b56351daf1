#!/usr/bin/env python3
"""scripts/bench.sh over an already built tree: it finds every benchmark program
by name wherever below bench/ it is built, passes the arguments that start with
"-" on to it, and refuses an unknown name with status 2 before running anything."""
import os
import re
import subprocess
import sys


def run(top, build, *args):
    env = dict(os.environ, TQZ_BENCH_BUILD_DIR=build, TQZ_BENCH_CONFIGURED="1", TQZ_BENCH_JOBS="2")
    return subprocess.run(["bash", os.path.join(top, "scripts", "bench.sh"), *args],
                          capture_output=True, text=True, env=env)


def defined_benchmarks(build):
    """The benchmark programs the build links, read from its Ninja file (a
    sanitizer build defines them all but builds only those run here)."""
    names = set()
    link = re.compile(r"^build (?:bench/(?:\S*/)?)(bench_[A-Za-z0-9_]+): CXX_EXECUTABLE_LINKER")
    with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
        for line in f:
            m = link.match(line)
            if m:
                names.add(m.group(1))
    return names


def main(top, build):
    failures = []

    def check(ok, what, result=None):
        if not ok:
            detail = "" if result is None else f"\n  status {result.returncode}\n  stdout: {result.stdout[-2000:]}\n  stderr: {result.stderr[-2000:]}"
            failures.append(what + detail)

    built = defined_benchmarks(build)
    check("bench_nls" in built and "bench_rle" in built,
          f"the build has bench_nls (in a sub-folder) and bench_rle: {sorted(built)}")

    # An unknown name: status 2, nothing run, and the list of known names.
    r = run(top, build, "bench_no_such_thing")
    check(r.returncode == 2, "an unknown name gives status 2", r)
    check("no benchmark named 'bench_no_such_thing'" in r.stderr, "an unknown name is named", r)
    check("== " not in r.stdout, "an unknown name runs nothing", r)
    listed = set(r.stderr.split("known:", 1)[-1].split())
    check(listed == built, f"every built benchmark is known by name: listed {sorted(listed)}, built {sorted(built)}", r)

    # One in a sub-folder, by full and by short name, with arguments passed on.
    for name in ("bench_nls", "nls"):
        r = run(top, build, name, "--benchmark_list_tests=true")
        check(r.returncode == 0, f"{name}: runs", r)
        check("== bench_nls" in r.stdout and "BM_Utf8ToUtf16_Ours" in r.stdout,
              f"{name}: the converter benchmark ran with the argument passed on", r)

    # A known and an unknown name together: the unknown one stops everything first.
    r = run(top, build, "bench_rle", "bench_nope", "--benchmark_list_tests=true")
    check(r.returncode == 2 and "== " not in r.stdout, "a mix with an unknown name runs nothing", r)

    for f in failures:
        print("FAILED:", f)
    print(f"bench.sh checks: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
