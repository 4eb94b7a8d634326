#!/usr/bin/env python3
"""The page in a real browser: headless Chromium driven by Selenium loads the
page from a local server and checks that the design's 20-move example gives
the tool's length, moves and nodes with each heuristic (the tables built in
the browser), that the tables are kept, read back after a reload and built
anew when the stored copy is damaged or cut, that "Abort" stops a long
search, that a playback ends on the goal, that bad input is refused with a
message, that the keyboard works, that a screenshot shows the board, and
that a full storage is said while the tables work from memory.

    page_test.py PAGE_DIR TESSARION_CLI TABLE_FOLDER OUTPUT_DIR

Exits 77 (skipped) with a line saying why where Chromium, its driver,
Selenium or the built page are missing.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "web_server.py")

# The design's example: 20 moves.
EXAMPLE = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12"
# One of the two positions that need 80 moves: the Manhattan search runs for
# minutes.
LONG = "0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1"
GOAL = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0"

CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-dev-shm-usage",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
]

# Runs `expression` (which may use args and await) in the page; the promise's
# value comes back, or its error as {"error": message}.
CALL = """
const args = Array.from(arguments).slice(0, -1);
const done = arguments[arguments.length - 1];
(async () => %s)().then((value) => done({value}),
                        (error) => done({error: String(error && error.message || error)}));
"""

# Changes the stored copies of two tables: one byte of p16 flipped, p79 cut.
DAMAGE = """(async () => {
  const db = await new Promise((ok, fail) => {
    const r = indexedDB.open("tessarion");
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
  const store = (mode) => db.transaction("tables", mode).objectStore("tables");
  const get = (key) => new Promise((ok) => { const r = store("readonly").get(key); r.onsuccess = () => ok(r.result); });
  const put = (key, value) => new Promise((ok, fail) => {
    const t = db.transaction("tables", "readwrite");
    t.objectStore("tables").put(value, key);
    t.oncomplete = ok;
    t.onerror = () => fail(t.error);
  });
  const p16 = new Uint8Array(await get("p16"));
  p16[p16.length >> 1] ^= 1;
  await put("p16", p16);
  const p79 = new Uint8Array(await get("p79"));
  await put("p79", p79.slice(0, 1000));
  db.close();
  return [p16.length, p79.slice(0, 1000).length];
})()"""


def missing_tools(page_dir):
    for program in ("chromium", "chromedriver"):
        if not shutil.which(program):
            return f"{program} is not installed (Debian: chromium, chromium-driver)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "Selenium is not installed (Debian: python3-selenium)"
    for name in ("index.html", "tessarion-engine.wasm"):
        if not os.path.exists(os.path.join(page_dir, name)):
            return f"the page is not built ({name} missing; bash scripts/web.sh --no-serve builds it)"
    return None


def read_png(data):
    """Width, height and rows of RGBA pixels of an 8-bit RGB(A) PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "an 8-bit RGB or RGBA picture"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels : x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class Server:
    """scripts/web_server.py (cross-origin isolated), or Python's plain one."""

    def __init__(self, page_dir, isolated):
        if isolated:
            command = [sys.executable, SERVER, page_dir, "--port", "0"]
        else:
            command = [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                       "--directory", page_dir]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        line = self.process.stdout.readline()
        if isolated:
            self.url = line.split()[4]
        else:  # "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
            self.url = line.split("(")[1].split(")")[0]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class PageTest(unittest.TestCase):
    page_dir = cli = tables = output_dir = None

    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        cls.server = Server(cls.page_dir, isolated=True)
        cls.plain_server = Server(cls.page_dir, isolated=False)
        cls.profile = tempfile.TemporaryDirectory(prefix="tessarion-web-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={cls.profile.name}", "--window-size=1100,900"]:
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.driver.set_script_timeout(600)
        cls.expected = {}

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.plain_server.stop()
        cls.profile.cleanup()

    # -------------------------------------------------------------- helpers

    def open(self, url=None):
        self.driver.get(url or self.server.url)
        self.wait_for("document.body.dataset.ready === 'true'", 60)

    def call(self, expression, *args):
        answer = self.driver.execute_async_script(CALL % expression, *args)
        if "error" in answer:
            raise AssertionError(f"{expression}: {answer['error']}")
        return answer.get("value")

    def refused(self, expression, *args):
        answer = self.driver.execute_async_script(CALL % expression, *args)
        self.assertIn("error", answer, f"{expression} was not refused")
        return answer["error"]

    def wait_for(self, condition, seconds=30, what=None, *args):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.driver.execute_script(f"return !!({condition})", *args):
                return
            time.sleep(0.05)
        self.fail(f"waited {seconds} s for {what or condition}")

    def text(self, element_id):
        return self.driver.find_element("id", element_id).text

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def set_position(self, text):
        field = self.driver.find_element("id", "position")
        field.clear()
        field.send_keys(text)
        self.driver.find_element("css selector", "#position-form button").click()
        self.wait_for("document.getElementById('board').dataset.position === arguments[0] || "
                      "document.getElementById('position-error').textContent !== ''", 10,
                      "the position set or refused", text)

    def board(self):
        return self.driver.find_element("id", "board").get_attribute("data-position")

    def tool(self, heuristic):
        if heuristic not in self.expected:
            output = subprocess.run(
                [self.cli, "solve", "--json", "--moves", "--heuristic", heuristic, "--tables",
                 self.tables, EXAMPLE], check=True, capture_output=True, text=True).stdout
            self.expected[heuristic] = json.loads(output)
        return self.expected[heuristic]

    def assert_same_as_tool(self, heuristic):
        expected = self.tool(heuristic)
        got = self.call("tessarion.solve(args[0], {heuristic: args[1]})", EXAMPLE, heuristic)
        self.assertEqual(
            (got["outcome"], got["length"], got["moves"], got["blankMoves"], got["nodes"]),
            ("solved", expected["length"], expected["moves"], expected["blank_moves"],
             expected["nodes"]), heuristic)

    # -------------------------------------------------------------- tests

    def test_1_example_as_the_tool_solves_it(self):
        self.open()
        self.driver.execute_script(
            "window.tableEvents = []; tessarion.on('table', (e) => tableEvents.push(e.phase));")
        # The module's names are the catalogue's. Every heuristic but those
        # whose tables are too large to build in a page (the 7-8 pair,
        # 550 MB) solves as the tool does.
        catalogue = self.call("tessarion.catalogue()")
        self.assertEqual(self.call("tessarion.heuristics"),
                         [info["name"] for info in catalogue["heuristics"]])
        for info in catalogue["heuristics"]:
            heuristic = info["name"]
            if sum(table["bytes"] for table in info["tables"]) > 100_000_000:
                continue
            with self.subTest(heuristic=heuristic):
                if info["tables"]:
                    prepared = self.call("tessarion.prepareTables(args[0])", heuristic)
                    for table in prepared["tables"]:
                        self.assertEqual((table["state"], table["built"], table["kept"]),
                                         ("ok", True, True), table)
                self.assert_same_as_tool(heuristic)
        self.assertIn("generating", self.driver.execute_script("return tableEvents"))
        # Every optimal solution, for the other goal.
        position = "1 2 6 3 4 9 7 5 12 14 8 15 13 10 11 0"
        expected = json.loads(subprocess.run(
            [self.cli, "solve", "--all", "--json", "--heuristic", "wd636", "--goal", "upper-left",
             "--tables", self.tables, position], check=True, capture_output=True, text=True).stdout)
        got = self.call("tessarion.solve(args[0], {heuristic: 'wd636', goal: 'upper-left', "
                        "allSolutions: true})", position)
        self.assertGreater(len(expected["solutions"]), 1)
        self.assertEqual((got["length"], got["solutions"], got["nodes"]),
                         (expected["length"], expected["solutions"], expected["nodes"]))

    def test_2_tables_kept_read_back_and_rebuilt_when_damaged(self):
        self.open()
        prepared = self.call("tessarion.prepareTables('wd636')")
        self.assertEqual([(t["file"], t["fromStorage"], t["built"]) for t in prepared["tables"]],
                         [("p16", True, False), ("p79", True, False), ("p1015", True, False)])
        self.assertEqual(self.call(DAMAGE), [5765760, 1000])
        # Through the page: the damaged and the cut table are built anew.
        self.open()
        self.driver.find_element("css selector", "input[name=heuristic][value=wd636]").click()
        self.wait_for("!document.getElementById('tables').hidden && "
                      "/p1015: read/.test(document.getElementById('table-status').textContent)", 120)
        status = self.text("table-status")
        self.assertIn("p16: the stored table did not check and was built anew.", status)
        self.assertIn("p79: the stored table did not check and was built anew.", status)
        self.assertIn("p1015: read from this browser and checked.", status)
        self.assertIn("damaged", self.driver.execute_script(
            "return document.getElementById('log').textContent"))
        # The new copies are kept: the next visit reads all three.
        self.open()
        prepared = self.call("tessarion.prepareTables('wd636')")
        self.assertTrue(all(t["fromStorage"] for t in prepared["tables"]), prepared)
        self.assert_same_as_tool("wd636")

    def test_3_abort_stops_a_long_search(self):
        # Through a shared flag where the page is cross-origin isolated, by
        # ending the worker elsewhere.
        for server in (self.server, self.plain_server):
            with self.subTest(url=server.url):
                self.open(server.url)
                self.driver.find_element("css selector", "input[name=heuristic][value=manhattan]").click()
                self.set_position(LONG)
                self.click("solve")
                self.assertEqual(self.text("solve"), "Abort")
                # The depth and the nodes show while it searches.
                self.wait_for("parseInt(document.getElementById('nodes').textContent.replace(/,/g, ''))"
                              " >= 2000000", 120, "two million nodes shown")
                self.assertRegex(self.text("depth"), r"^\d+$")
                self.click("solve")
                self.wait_for("/^Aborted/.test(document.getElementById('summary').textContent)", 10)
                delay = int(self.text("summary").split("stopped ")[1].split(" ms")[0])
                print(f"abort at {server.url}: stopped {delay} ms after the click", file=sys.stderr)
                self.assertLess(delay, 1000)
                self.assertEqual(self.text("solve"), "Solve!")
                # The next solve runs as usual.
                self.assert_same_as_tool("manhattan")

    def test_4_playback_ends_on_the_goal(self):
        self.open()
        self.set_position(EXAMPLE)
        self.driver.find_element("css selector", "input[name=heuristic][value=wd]").click()
        self.click("solve")
        self.wait_for("/^Optimal: 20 moves/.test(document.getElementById('summary').textContent)")
        self.assertEqual(self.text("tiles").split(), [str(t) for t in self.tool("wd")["moves"]])
        self.assertEqual("".join(self.text("letters").split()), self.tool("wd")["blank_moves"])
        self.click("forward")
        self.assertEqual(self.text("step"), "move 1 of 20")
        self.click("play")
        self.wait_for("document.getElementById('step').textContent === 'move 20 of 20'", 30)
        self.assertEqual(self.board(), GOAL)
        self.click("back")
        self.assertNotEqual(self.board(), GOAL)
        self.driver.find_element("id", "board").send_keys(".")
        self.assertEqual(self.board(), GOAL)
        # The playback is one step of the history.
        self.click("undo")
        self.assertEqual(self.board(), EXAMPLE)

    def test_5_bad_input_is_refused_with_a_message(self):
        self.open()
        before = self.board()
        for text, message in [
            ("1 2 3", "expected 16 numbers, got 3"),
            ("1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", "appears twice"),
            ("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 x", "'x' is not a number"),
        ]:
            with self.subTest(text=text):
                self.set_position(text)
                self.wait_for("document.getElementById('position-error').textContent !== ''")
                self.assertIn(message, self.text("position-error"))
                self.assertEqual(self.board(), before)
                self.assertIn(message, self.refused("tessarion.solve(args[0])", text))
        self.assertIn("no such heuristic", self.refused("tessarion.solve(args[0], {heuristic: 'x'})", EXAMPLE))
        unsolvable = "2 1 3 4 5 6 7 8 9 10 11 12 13 14 15 0"
        self.assertEqual(self.call("tessarion.solve(args[0])", unsolvable)["outcome"], "unsolvable")
        self.set_position(unsolvable)
        self.wait_for("/cannot reach the goal/.test(document.getElementById('notice').textContent)")

    def test_6_keyboard_slides_and_undoes(self):
        from selenium.webdriver.common.keys import Keys

        self.open()
        board = self.driver.find_element("id", "board")
        board.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.board(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15")
        board.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.board(), "1 2 3 4 5 6 7 8 9 10 0 12 13 14 11 15")
        board.send_keys(Keys.CONTROL, "z")
        self.assertEqual(self.board(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15")
        # Edit mode: the cursor starts on the blank; Space picks, Space swaps.
        self.click("edit")
        board.send_keys(Keys.ARROW_LEFT, " ", Keys.ARROW_RIGHT, " ")
        self.assertEqual(self.board(), "1 2 3 4 5 6 7 8 9 10 11 12 13 0 14 15")

    def test_7_screenshots_show_the_board(self):
        self.open()
        self.set_position(EXAMPLE)
        for name, width, height in (("desktop", 1100, 900), ("phone", 390, 844)):
            with self.subTest(window=name):
                self.driver.set_window_size(width, height)
                time.sleep(0.3)
                path = os.path.join(self.output_dir, f"web-{name}.png")
                self.assertTrue(self.driver.save_screenshot(path))
                rect = self.driver.execute_script(
                    "const r = document.getElementById('board').getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height, devicePixelRatio, innerWidth];")
                left, top, w, h, ratio, inner = rect
                # The layout holds: the board lies inside the window.
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(left + w, inner)
                with open(path, "rb") as f:
                    _, _, rows = read_png(f.read())
                pixels = [rows[int((top + y) * ratio)][int((left + x) * ratio)]
                          for y in range(2, int(h) - 2, 3) for x in range(2, int(w) - 2, 3)]
                tile = sum(1 for r, g, b in pixels if abs(r - 201) < 20 and abs(g - 100) < 20 and abs(b - 59) < 20)
                digits = sum(1 for r, g, b in pixels if r > 230 and g > 225 and b > 210)
                # Fifteen tiles fill most of the board; their numbers are light.
                self.assertGreater(tile / len(pixels), 0.5, name)
                self.assertGreater(digits / len(pixels), 0.02, name)
        self.driver.set_window_size(1100, 900)

    def test_8_full_storage_is_said_and_the_tables_work_from_memory(self):
        self.open()
        self.call("tessarion.forgetStoredTables()")
        origin = self.server.url.rstrip("/")
        self.driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                                    {"origin": origin, "quotaSize": 1000000})
        try:
            self.open()
            self.driver.find_element("css selector", "input[name=heuristic][value=wd636]").click()
            self.wait_for("/p1015: [a-z]/.test(document.getElementById('table-status').textContent)", 120)
            self.assertIn("p16: built, in memory only.", self.text("table-status"))
            self.assertIn("could not be kept in this browser (the browser's storage for this page is full)",
                          self.text("storage"))
            self.assert_same_as_tool("wd636")
        finally:
            self.driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin", {"origin": origin})


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    PageTest.page_dir, PageTest.cli, PageTest.tables, PageTest.output_dir = sys.argv[1:]
    why = missing_tools(PageTest.page_dir)
    if why:
        print(f"skipped: {why}")
        return SKIP
    os.makedirs(PageTest.output_dir, exist_ok=True)
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
