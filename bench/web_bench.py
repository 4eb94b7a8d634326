#!/usr/bin/env python3
"""The page's benchmark: the WebAssembly build against the native one.

    web_bench.py [--build build] [--web-build build-web] [--tables DIR]
                 [--sets manhattan,wd,wd555,wd636] [--skip-browser]

1. Search, one thread: bench/search_bench.cpp compiled natively and to
   WebAssembly (run by Node.js, the engine of Chromium) on the same sets;
   the signatures must agree; nodes per second of both and their ratio.
2. The browser (headless Chromium, a fresh profile): the manhattan set solved
   in the page's worker (nodes per second there), and the WD + 5-5-5 and
   WD + 6-3-6 tables built in the page (then read back after a reload),
   against the native tool building them (on every core, and the time of
   the build alone from its progress).
3. What a visitor downloads: the page's files, as they are and gzipped.

The native programs come from --build (bash scripts/setup.sh), the
WebAssembly ones from --web-build (bash scripts/web.sh --no-serve); the
pattern-database sets read the tables of --tables (default
build/table-cache). Run it on an idle machine: every figure is wall time.
"""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TOP, "tests", "web"))

SETS = {
    "manhattan": ["--set", "manhattan", "--heuristic", "manhattan"],
    "wd": ["--set", "wd", "--heuristic", "wd"],
    "wd555": ["--set", "random", "--heuristic", "wd555", "--count", "100", "--seed", "2026"],
    "wd636": ["--set", "random", "--heuristic", "wd636", "--count", "100", "--seed", "2026"],
}


def bench_figures(command):
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    nodes = int(re.search(r"^total nodes +(\d+)", output, re.M).group(1))
    seconds = float(re.search(r"^total seconds +([\d.]+)", output, re.M).group(1))
    return nodes, seconds


def search(args):
    print("== search, one thread (nodes per second, millions)")
    print(f"{'set':10} {'signature':>14} {'native':>8} {'wasm':>8} {'ratio':>6}")
    for name in args.sets:
        common = SETS[name] + ["--threads", "1", "--layout", "private", "--tables", args.tables]
        native = bench_figures([os.path.join(args.build, "bin", "search_bench")] + common)
        wasm = bench_figures(["node", "--no-experimental-fetch",
                              os.path.join(args.web_build, "bench", "search_bench.js")] + common)
        same = "" if native[0] == wasm[0] else f"  SIGNATURES DIFFER: {wasm[0]}"
        rate = [n / s / 1e6 for n, s in (native, wasm)]
        print(f"{name:10} {native[0]:>14} {rate[0]:>8.1f} {rate[1]:>8.1f} {rate[0] / rate[1]:>6.2f}{same}",
              flush=True)


def native_builds(args):
    times = {}
    for heuristic in ("wd555", "wd636"):
        with tempfile.TemporaryDirectory() as folder:
            start = time.monotonic()
            subprocess.run([os.path.join(args.build, "bin", "tessarion-cli"), "tables", "build",
                            heuristic, "--tables", folder], check=True, capture_output=True)
            times[heuristic] = time.monotonic() - start
    return times


def browser(args):
    from page_test import CALL, CHROMIUM_FLAGS, Server
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    page = os.path.join(args.web_build, "web")
    server = Server(page, isolated=True)
    profile = tempfile.TemporaryDirectory(prefix="tessarion-web-bench-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile.name}"]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_script_timeout(3600)

    def call(expression, *values):
        answer = driver.execute_async_script(CALL % expression, *values)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def load():
        driver.get(server.url)
        while driver.execute_script("return document.body.dataset.ready") != "true":
            time.sleep(0.05)

    try:
        load()
        print("== the browser (headless Chromium, the page's worker)")
        positions = [line.strip().strip('",') for line in open(os.path.join(HERE, "manhattan_set.inc"))
                     if line.startswith('"')]
        nodes = nanoseconds = 0
        for position in positions:
            result = call("tessarion.solve(args[0], {heuristic: 'manhattan'})", position)
            nodes += result["nodes"]
            nanoseconds += result.get("nanoseconds", result["milliseconds"] * 1e6)
        print(f"manhattan set in the page: {nodes} nodes, {nanoseconds / 1e9:.2f} s, "
              f"{nodes / nanoseconds * 1e3:.1f} million nodes/s", flush=True)
        native = native_builds(args)
        for heuristic in ("wd555", "wd636"):
            seconds = call("(async () => { const t = performance.now();"
                           " await tessarion.prepareTables(args[0]);"
                           " return (performance.now() - t) / 1000; })()", heuristic)
            print(f"{heuristic} tables built in the page: {seconds:.2f} s (stored too); "
                  f"native tool: {native[heuristic]:.2f} s on every core, saving included", flush=True)
        load()
        seconds = call("(async () => { const t = performance.now();"
                       " await tessarion.prepareTables('wd636');"
                       " return (performance.now() - t) / 1000; })()")
        print(f"wd636 tables read back after a reload and checked: {seconds:.2f} s")
    finally:
        driver.quit()
        server.stop()
        profile.cleanup()


def download(args):
    page = os.path.join(args.web_build, "web")
    files = sorted(f for f in os.listdir(page) if os.path.splitext(f)[1] in (".html", ".css", ".js", ".wasm"))
    plain = packed = 0
    for name in files:
        data = open(os.path.join(page, name), "rb").read()
        plain += len(data)
        packed += len(gzip.compress(data, 9))
    print(f"== download: {len(files)} files, {plain / 1024:.0f} KiB ({packed / 1024:.0f} KiB gzipped)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--web-build", default=os.path.join(TOP, "build-web"))
    parser.add_argument("--tables", default=os.path.join(TOP, "build", "table-cache"))
    parser.add_argument("--sets", default="manhattan,wd,wd555,wd636")
    parser.add_argument("--skip-browser", action="store_true")
    args = parser.parse_args()
    args.sets = [s for s in args.sets.split(",") if s]
    download(args)
    if args.sets:
        search(args)
    if not args.skip_browser:
        browser(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
