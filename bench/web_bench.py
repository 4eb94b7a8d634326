#!/usr/bin/env python3
"""The page's benchmark: the WebAssembly build against the native one.

    web_bench.py [--build build] [--web-build build-web] [--tables DIR]
                 [--sets manhattan,wd,wd555,wd636] [--skip-browser] [--pdb78]
                 [--rounds N]

1. Search, one thread: bench/search_bench.cpp compiled natively and to
   WebAssembly (run by Node.js, the engine of Chromium) on the same sets;
   the signatures must agree; nodes per second of both and their ratio.
2. The browser (headless Chromium, a fresh profile, the page served
   cross-origin isolated as scripts/web.sh serves it, so that the engine runs
   with threads): the same sets solved in the page's worker on every core,
   against the native tool's search bench on every core; the WD + 5-5-5 and
   WD + 6-3-6 tables (with --pdb78 also the 7-8 pair) built in the page
   against the native tool building them on every core; the tab's peak
   memory (the renderer's high-water mark) and the tool's; then each set
   read back from the browser's storage after a reload. Each pair is run
   back to back, native then page, --rounds times (the best of each kept),
   so that both meet the same load.
3. What a visitor downloads: the page's files, as they are and gzipped.

The native programs come from --build (bash scripts/setup.sh), the
WebAssembly ones from --web-build (bash scripts/web.sh --no-serve); the
pattern-database sets read the tables of --tables (default
build/table-cache). Every figure is wall time: run it on an idle machine.
"""
import argparse
import gzip
import os
import re
import threading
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
    print("== search, one thread (nodes per second, millions; the best of the rounds)")
    print(f"{'set':10} {'signature':>14} {'native':>8} {'wasm':>8} {'ratio':>6}")
    for name in args.sets:
        common = SETS[name] + ["--threads", "1", "--layout", "private", "--tables", args.tables]
        best = [None, None]
        for _ in range(args.rounds):
            for side, command in enumerate((
                    [os.path.join(args.build, "bin", "search_bench")],
                    ["node", "--no-experimental-fetch", os.path.join(args.web_build, "bench", "search_bench.js")])):
                figures = bench_figures(command + common)
                if best[side] is None or figures[1] < best[side][1]:
                    best[side] = figures
        native, wasm = best
        same = "" if native[0] == wasm[0] else f"  SIGNATURES DIFFER: {wasm[0]}"
        rate = [n / s / 1e6 for n, s in (native, wasm)]
        print(f"{name:10} {native[0]:>14} {rate[0]:>8.1f} {rate[1]:>8.1f} {rate[0] / rate[1]:>6.2f}{same}",
              flush=True)


def positions_of(args, name):
    """The positions of a search set, as the bench reads them."""
    if name in ("manhattan", "wd"):
        source = os.path.join(HERE, f"{'manhattan' if name == 'manhattan' else 'walking_distance'}_set.inc")
        return [line.strip().strip('",') for line in open(source) if line.startswith('"')]
    output = subprocess.run([os.path.join(args.build, "bin", "tessarion-cli"), "random", "--count", "100",
                             "--seed", "2026"], check=True, capture_output=True, text=True).stdout
    return output.splitlines()


def native_build(args, heuristic):
    """Seconds and peak memory (MB) of the tool building a set's tables into
    an empty folder, on every core."""
    with tempfile.TemporaryDirectory() as folder:
        start = time.monotonic()
        process = subprocess.Popen([os.path.join(args.build, "bin", "tessarion-cli"), "tables", "build",
                                    heuristic, "--tables", folder], stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.monotonic() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            raise RuntimeError(f"tessarion-cli tables build {heuristic}: exit {process.returncode}")
    return seconds, usage.ru_maxrss / 1024


def process_tree(root):
    """The process ids under `root` (itself included)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def status_field(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


class MemoryWatch:
    """Samples, every 0.1 s while it runs, the resident memory (MB) of the
    page's renderer (the tab, with its workers) and of all the browser's
    processes; keeps the largest of each. On stop the tab's figure also
    takes the renderer's own high-water mark, which no sample can miss,
    where it rose while the watch ran (a renderer kept from before carries
    its earlier peaks)."""

    def __init__(self, browser_pid):
        self.browser_pid = browser_pid
        self.tab = self.browser = 0.0
        self.mark = renderer_peak(browser_pid)[0]
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            tab, total = browser_memory(self.browser_pid, "VmRSS")
            self.tab = max(self.tab, tab)
            self.browser = max(self.browser, total)
            time.sleep(0.1)

    def stop(self):
        self.running = False
        self.thread.join()
        mark = renderer_peak(self.browser_pid)[0]
        if mark > self.mark:
            self.tab = max(self.tab, mark)
        return self.tab, self.browser


def browser_memory(browser_pid, field):
    """A memory figure (MB) of /proc/PID/status, `field`, of the page's
    renderer (the tab, with its workers; the largest renderer), and of the
    whole browser, summed."""
    renderer = total = 0.0
    for pid in process_tree(browser_pid):
        value = status_field(pid, field)
        total += value
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" in f.read():
                    renderer = max(renderer, value)
        except OSError:
            pass
    return renderer, total


def renderer_peak(browser_pid):
    """The high-water mark of resident memory (MB) of the page's renderer
    and of the whole browser, summed."""
    return browser_memory(browser_pid, "VmHWM")


def browser(args):
    from page_test import CALL, Server, start_browser
    try:
        import selenium  # noqa: F401
    except ImportError:
        sys.exit("web_bench.py: no Selenium for this interpreter: run it with Debian's "
                 "/usr/bin/python3 (python3-selenium), or with --skip-browser")

    page = os.path.join(args.web_build, "web")
    server = Server(page, isolated=True)
    profile = tempfile.TemporaryDirectory(prefix="tessarion-web-bench-")
    driver = start_browser(profile.name)
    driver.set_script_timeout(7200)
    browser_pid = driver.browser_pid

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
        threads = call("tessarion.catalogue()")["threads"]
        print(f"== the browser (headless Chromium, the page's worker on {threads} threads; "
              f"the native bench on every core; the best of {args.rounds})")
        heuristic_of = {"manhattan": "manhattan", "wd": "wd", "wd555": "wd555", "wd636": "wd636"}
        for name in args.sets:
            positions = positions_of(args, name)
            if name in ("wd555", "wd636"):
                call("tessarion.prepareTables(args[0])", heuristic_of[name])
            best_native = best_page = None
            for _ in range(args.rounds):
                native = bench_figures([os.path.join(args.build, "bin", "search_bench")] + SETS[name]
                                       + ["--layout", "private", "--tables", args.tables])
                result = call("(async () => { let nodes = 0, ns = 0;"
                              " for (const p of args[0]) { const r = await tessarion.solve(p, {heuristic: args[1]});"
                              " nodes += r.nodes; ns += r.nanoseconds; } return [nodes, ns / 1e9]; })()",
                              positions, heuristic_of[name])
                best_native = native if best_native is None or native[1] < best_native[1] else best_native
                best_page = result if best_page is None or result[1] < best_page[1] else best_page
            same = "" if best_native[0] == best_page[0] else f"  NODES DIFFER: page {best_page[0]}"
            print(f"{name} set: native {best_native[1]:.2f} s, page {best_page[1]:.2f} s "
                  f"({best_page[1] / best_native[1]:.2f} times as long), {best_native[0]} nodes{same}",
                  flush=True)
        builds = ["wd555", "wd636"] + (["pdb78"] if args.pdb78 else [])
        for heuristic in builds:
            best_native = best_page = None
            peak_native = peak_page = peak_browser = 0.0
            for _ in range(args.rounds if heuristic != "pdb78" else 1):
                native, native_peak = native_build(args, heuristic)
                call("tessarion.forgetStoredTables()")
                load()  # a new worker: nothing in memory
                watch = MemoryWatch(browser_pid)
                seconds = call("(async () => { const t = performance.now();"
                               " const r = await tessarion.prepareTables(args[0]);"
                               " if (!r.tables.every((t) => t.built && t.kept)) throw new Error(JSON.stringify(r));"
                               " return (performance.now() - t) / 1000; })()", heuristic)
                tab, whole = watch.stop()
                best_native = native if best_native is None else min(best_native, native)
                best_page = seconds if best_page is None else min(best_page, seconds)
                peak_native = max(peak_native, native_peak)
                peak_page = max(peak_page, tab)
                peak_browser = max(peak_browser, whole)
            print(f"{heuristic} tables: native {best_native:.2f} s (peak {peak_native:.0f} MB), "
                  f"page {best_page:.2f} s built and stored ({best_page / best_native:.2f} times as long; "
                  f"peak of the tab {peak_page:.0f} MB, of all the browser's processes {peak_browser:.0f} MB)",
                  flush=True)
            # Each build starts from an empty storage: only this set's
            # tables are stored now.
            load()
            watch = MemoryWatch(browser_pid)
            seconds = call("(async () => { const t = performance.now();"
                           " const r = await tessarion.prepareTables(args[0]);"
                           " if (!r.tables.every((t) => t.fromStorage)) throw new Error(JSON.stringify(r));"
                           " return (performance.now() - t) / 1000; })()", heuristic)
            tab, _ = watch.stop()
            print(f"{heuristic} tables read back after a reload and checked: {seconds:.2f} s "
                  f"(peak of the tab {tab:.0f} MB)", flush=True)
        renderer, total = renderer_peak(browser_pid)
        print(f"peak resident memory: the tab {renderer:.0f} MB, all of the browser's processes {total:.0f} MB")
    finally:
        driver.quit()
        server.stop()
        profile.cleanup()


def download(args):
    page = os.path.join(args.web_build, "web")
    files = sorted(f for f in os.listdir(page) if os.path.splitext(f)[1] in (".html", ".css", ".js", ".wasm"))
    for label, chosen in (("without threads", [f for f in files if "threads" not in f]),
                          ("with threads", [f for f in files if f not in ("tessarion-engine.js", "tessarion-engine.wasm")])):
        plain = packed = 0
        for name in chosen:
            data = open(os.path.join(page, name), "rb").read()
            plain += len(data)
            packed += len(gzip.compress(data, 9))
        print(f"== download {label}: {len(chosen)} files, {plain / 1024:.0f} KiB ({packed / 1024:.0f} KiB gzipped)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--web-build", default=os.path.join(TOP, "build-web"))
    parser.add_argument("--tables", default=os.path.join(TOP, "build", "table-cache"))
    parser.add_argument("--sets", default="manhattan,wd,wd555,wd636")
    parser.add_argument("--skip-browser", action="store_true")
    parser.add_argument("--skip-search", action="store_true")
    parser.add_argument("--pdb78", action="store_true", help="also build the 7-8 pair in the page")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    args.sets = [s for s in args.sets.split(",") if s]
    download(args)
    if args.sets and not args.skip_search:
        search(args)
    if not args.skip_browser:
        browser(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
