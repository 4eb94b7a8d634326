"""Ctrl-C stops a search or a table build and raises KeyboardInterrupt.

Each case runs in a Python process of its own, which is sent SIGINT while
the work runs; the process tells when it caught KeyboardInterrupt (the
monotonic clock is the machine's, so the two processes can compare times)
and then solves a short position, to show that nothing of the stopped work
is left behind. The searches run on the calling thread and look for Ctrl-C
at their pump ticks (every million nodes) and between positions; the time
limit is generous, for busy machines."""

import signal
import subprocess
import sys
import textwrap
import time

import pytest

EIGHTY = [0, 12, 9, 13, 15, 11, 10, 14, 3, 7, 2, 5, 4, 8, 6, 1]

# numpy is imported before the work starts: the first solve_many imports it
# otherwise, and a signal that lands inside that import is not one inside
# the search.
CHILD = textwrap.dedent("""
    import sys, time
    import numpy
    import tessarion

    def started(*progress):
        if not started.told:
            print("started", flush=True)
            started.told = True
    started.told = False

    try:
        {work}
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
        print(tessarion.solve("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12").length, flush=True)
    else:
        print("finished", flush=True)
""")


@pytest.mark.parametrize(
    "work",
    [
        f"started(); tessarion.solve({EIGHTY}, heuristic='manhattan')",
        f"started(); tessarion.solve_many([{EIGHTY}] * 4, heuristic='manhattan', jobs=2)",
        # Short searches, one after another on the calling thread: Ctrl-C is
        # looked for between them too.
        "p = tessarion.random_positions(400_000, 1, moves=24); started(); "
        "tessarion.solve_many(p, heuristic='manhattan', jobs=1)",
        # The 7-8 pair takes a minute to build; it calls `started` as it begins.
        "tessarion.Tables(sys.argv[1]).build('pdb78', progress=started)",
    ],
    ids=["solve", "solve_many", "solve_many_short", "build"],
)
def test_ctrl_c_raises_keyboard_interrupt(work, tmp_path):
    child = subprocess.Popen([sys.executable, "-c", CHILD.format(work=work), str(tmp_path)],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.3)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        output, _ = child.communicate(timeout=60)
    finally:
        child.kill()
    word, caught, length = output.split()
    assert (word, length, child.returncode) == ("interrupted", "20", 0)
    assert float(caught) - sent < 2.0
    # A stopped build leaves neither a table nor a temporary file.
    assert list(tmp_path.iterdir()) == []
