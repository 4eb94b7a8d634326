"""Tables objects: the pattern-database heuristics against the results of
tessarion-cli, folders side by side, builds, damaged files and the folder
rule. The eight table files are read from the folder in
TESSARION_TABLE_CACHE (CTest sets it; the build_table_cache test fills it)."""

import os
import pathlib
import shutil

import pytest

import tessarion

CACHE = os.environ.get("TESSARION_TABLE_CACHE")
if not CACHE:
    pytest.skip("TESSARION_TABLE_CACHE names no table folder", allow_module_level=True)

TWENTY = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12"
SEED_1_FIRST = "3 7 4 1 15 10 12 14 0 8 11 5 13 6 2 9"
SMALL_TABLES = list(tessarion.HEURISTIC_TABLES["wd555"])
ALL_TABLES = [f for h in tessarion.HEURISTICS for f in tessarion.HEURISTIC_TABLES[h]]


@pytest.fixture(scope="module")
def cache():
    return tessarion.Tables(CACHE)


@pytest.fixture
def no_table_folder(monkeypatch, tmp_path):
    """The folder rule chooses an empty folder, whatever the machine has."""
    monkeypatch.setenv("TESSARION_TABLES", str(tmp_path / "rule"))
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path / "data"))
    return tmp_path


# The results of the tool with each heuristic that reads tables.
PINNED = [
    (TWENTY, "wd555", "lower-right", 20, 29, 1),
    (TWENTY, "wd636", "lower-right", 20, 21, 1),
    (TWENTY, "pdb78", "lower-right", 20, 20, 1),
    (SEED_1_FIRST, "wd636", "lower-right", 58, 3990654, 1),
    (SEED_1_FIRST, "pdb78", "lower-right", 58, 93864, 1),
    ("1,2,6,3,4,9,7,5,12,14,8,15,13,10,11,0", "pdb78", "upper-left", 26, 321, 2),
]


def test_every_heuristic_with_tables_has_pinned_results():
    assert {case[1] for case in PINNED} == {
        h for h in tessarion.HEURISTICS if tessarion.HEURISTIC_TABLES[h]}


@pytest.mark.parametrize("board, heuristic, goal, length, nodes, solutions", PINNED)
def test_pattern_heuristics_match_the_tool(cache, board, heuristic, goal, length, nodes,
                                           solutions):
    result = tessarion.solve(board, heuristic=heuristic, goal=goal, tables=cache,
                             all_solutions=solutions > 1)
    assert (result.length, result.nodes, len(result.solutions)) == (length, nodes, solutions)
    assert tessarion.readout(TWENTY, heuristic, tables=cache) == 20


def test_solve_many_with_the_7_8_tables_agrees_with_solve(cache):
    positions = tessarion.random_positions(200, 2)
    batch = tessarion.solve_many(positions, heuristic="pdb78", tables=cache, jobs=2)
    one_by_one = [tessarion.solve(p, heuristic="pdb78", tables=cache, threads=1)
                  for p in positions]
    assert batch.lengths.tolist() == [r.length for r in one_by_one]
    assert batch.nodes.tolist() == [r.nodes for r in one_by_one]
    first = tessarion.solve_many(tessarion.random_positions(3, 1), heuristic="pdb78",
                                 tables=cache)
    assert first.lengths.tolist() == [58, 56, 54]
    assert first.nodes.tolist() == [93864, 18671, 13928]


def test_status_and_verify_of_a_full_folder(cache):
    status = cache.status()
    assert [o.name for o in status] == ALL_TABLES
    assert all(o.ok and o.state == "ok" for o in status)
    assert status[-1].file_bytes == 16 * 15 * 14 * 13 * 12 * 11 * 10 * 9
    assert [(o.name, o.state) for o in cache.verify("wd636")] == [
        ("p16", "ok"), ("p79", "ok"), ("p1015", "ok")]
    assert cache.folder.path == pathlib.Path(CACHE)
    assert cache.folder.source == "given"


def test_two_folders_side_by_side(cache, tmp_path):
    empty = tessarion.Tables(tmp_path)
    with pytest.raises(ValueError) as missing:
        tessarion.solve(TWENTY, heuristic="wd555", tables=empty)
    assert str(missing.value) == (
        f"the wd555 tables are not ready in '{tmp_path}' (given): p15 (missing), "
        f"p610 (missing), p1115 (missing)\n"
        f"Build them with: tessarion.Tables('{tmp_path}').build('wd555')")
    assert tessarion.readout(TWENTY, "wd555", tables=empty) == -1
    assert [(o.state, o.loaded) for o in empty.status("wd555")] == [("missing", False)] * 3

    progress = []
    built = empty.build("wd555", progress=lambda *p: progress.append(p))
    assert [(o.name, o.ok, o.built, o.saved, o.loaded) for o in built] == [
        (name, True, True, True, True) for name in SMALL_TABLES]
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(SMALL_TABLES)
    # Every table is generated and saved, its progress growing to the end.
    for name in SMALL_TABLES:
        for phase in ("generating", "saving"):
            fractions = [f for n, p, f in progress if (n, p) == (name, phase)]
            assert fractions == sorted(fractions) and 0 <= fractions[0] and fractions[-1] == 1

    ours = tessarion.solve(SEED_1_FIRST, heuristic="wd555", tables=empty)
    theirs = tessarion.solve(SEED_1_FIRST, heuristic="wd555", tables=cache)
    assert (ours.length, ours.nodes) == (theirs.length, theirs.nodes) == (58, 8237763)
    # A second object of the folder loads the files just built.
    assert [o.state for o in tessarion.Tables(tmp_path).load("wd555")] == ["ok"] * 3


def test_a_damaged_file_is_not_used(cache, tmp_path):
    for name in SMALL_TABLES:
        shutil.copy(pathlib.Path(CACHE) / name, tmp_path / name)
    with open(tmp_path / "p610", "r+b") as f:
        f.seek(1000)
        byte = f.read(1)
        f.seek(1000)
        f.write(bytes([byte[0] ^ 1]))
    (tmp_path / "p1115").write_bytes(b"short")
    damaged = tessarion.Tables(tmp_path)
    # The status says what `tessarion-cli tables status` says; verify and
    # load read the contents alike.
    assert [o.state for o in damaged.status("wd555")] == ["ok", "damaged", "wrong size"]
    assert [o.state for o in damaged.verify("wd555")] == ["ok", "damaged", "wrong size"]
    assert [(o.state, o.loaded) for o in damaged.load("wd555")] == [
        ("ok", True), ("damaged", False), ("wrong size", False)]
    with pytest.raises(ValueError, match=r": p610 \(damaged\), p1115 \(wrong size\)\n"):
        tessarion.solve(TWENTY, heuristic="wd555", tables=damaged)


def test_without_tables_the_folder_rule_chooses(cache, no_table_folder, monkeypatch):
    with pytest.raises(ValueError, match=r"\(from TESSARION_TABLES\).*\n.*"
                                         r"tessarion\.Tables\(\)\.build\('wd636'\)$"):
        tessarion.solve(TWENTY, heuristic="wd636")
    assert tessarion.Tables().folder.source == "environment"
    monkeypatch.setenv("TESSARION_TABLES", CACHE)
    assert tessarion.Tables().folder.path == pathlib.Path(CACHE)
    assert tessarion.solve(TWENTY, heuristic="wd636").nodes == 21
    assert tessarion.readout(TWENTY, "wd636") == 20


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda t: t.build("wd"), ValueError, r"unknown set 'wd' \(wd555, wd636, pdb78 or all\)"),
        (lambda t: t.status("p15"), ValueError, "unknown set 'p15'"),
        (lambda t: tessarion.Tables(t.folder.path / "file" / "sub").build("wd555"), ValueError,
         "the table folder '.*/file/sub' \\(given\\) cannot be used: "),
    ],
)
def test_bad_table_requests(tmp_path, call, error, message):
    (tmp_path / "file").write_text("not a folder")
    with pytest.raises(error, match=message):
        call(tessarion.Tables(tmp_path))


def copy_small_tables(folder):
    for name in SMALL_TABLES:
        shutil.copy(pathlib.Path(CACHE) / name, folder / name)


def flip_byte(path, offset=1000):
    """Changes one byte of the file in place, as a writer that does not
    rename would."""
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        f.seek(offset)
        f.write(bytes([byte[0] ^ 1]))


@pytest.mark.parametrize("layout", ["private", "shared"])
def test_a_harmless_change_of_a_table_file_changes_no_result(cache, tmp_path, layout):
    copy_small_tables(tmp_path)
    positions = tessarion.random_positions(60, 2, moves=40)
    expected = tessarion.solve_many(positions, "wd555", tables=cache).lengths.tolist()
    tables = tessarion.Tables(tmp_path, layout=layout)
    assert tables.layout == layout
    assert [o.state for o in tables.load("wd555")] == ["ok"] * 3
    # What `tables build` and a careful user do: chmod, touch, a link, an
    # identical copy renamed over the file.
    os.chmod(tmp_path / "p610", 0o444)
    os.utime(tmp_path / "p15")
    os.link(tmp_path / "p15", tmp_path / "p15-link")
    shutil.copy(tmp_path / "p1115", tmp_path / "p1115.new")
    os.replace(tmp_path / "p1115.new", tmp_path / "p1115")
    batch = tessarion.solve_many(positions, "wd555", tables=tables, jobs=2)
    assert batch.lengths.tolist() == expected
    assert set(batch.outcomes.tolist()) == {0}
    assert tessarion.solve(TWENTY, heuristic="wd555", tables=tables).nodes == 29
    assert all(o.loaded for o in tables.status("wd555"))


def test_a_table_file_changed_under_a_batch_raises(tmp_path):
    import threading
    import time

    copy_small_tables(tmp_path)
    tables = tessarion.Tables(tmp_path, layout="shared")
    tables.load("wd555")
    positions = tessarion.random_positions(3000, 4)   # about a minute of search
    caught = []
    starting = threading.Event()

    def batch():
        starting.set()
        try:
            tessarion.solve_many(positions, "wd555", tables=tables, jobs=2)
        except tessarion.TablesChanged as error:
            caught.append(error)

    worker = threading.Thread(target=batch)
    worker.start()
    starting.wait()
    time.sleep(0.5)
    flip_byte(tmp_path / "p610")
    worker.join(120)
    assert not worker.is_alive() and len(caught) == 1
    error = caught[0]
    assert isinstance(error, RuntimeError)
    assert f"the table file '{tmp_path / 'p610'}' changed while the search read it" in str(error)
    # The batch up to the change: solved positions, the ones the change cut
    # short, and the ones never started; none passed off as unsolvable.
    names = [tessarion.OUTCOMES[o] for o in error.batch.outcomes]
    assert "tables changed" in names and names[-1] == "not solved"
    assert set(names) <= {"solved", "tables changed", "not solved"}
    lengths = error.batch.lengths
    assert ((lengths > 0) == (error.batch.outcomes == 0)).all()

    assert [(o.name, o.state) for o in tables.status("wd555")] == [
        ("p15", "ok"), ("p610", "changed"), ("p1115", "ok")]
    # The next use reads the file again, and finds it damaged.
    with pytest.raises(ValueError, match=r"p610 \(damaged\)"):
        tessarion.solve(SEED_1_FIRST, heuristic="wd555", tables=tables)
    # The file made whole again: the next use loads it again.
    flip_byte(tmp_path / "p610")
    assert tessarion.solve(TWENTY, heuristic="wd555", tables=tables).nodes == 29
    assert [o.state for o in tables.status("wd555")] == ["ok"] * 3


def test_private_tables_outlive_their_files(tmp_path):
    copy_small_tables(tmp_path)
    tables = tessarion.Tables(tmp_path)
    assert tables.layout == "private"
    tables.load("wd555")
    # A file cut short would end a process that maps it (SIGBUS); a private
    # copy is not touched.
    os.truncate(tmp_path / "p610", 0)
    os.remove(tmp_path / "p15")
    assert tessarion.solve(TWENTY, heuristic="wd555", tables=tables).nodes == 29
    assert [(o.state, o.loaded) for o in tables.status("wd555")] == [
        ("missing", True), ("wrong size", True), ("ok", True)]


def test_status_says_what_the_tool_says(tmp_path):
    import subprocess

    for name in tessarion.HEURISTIC_TABLES["wd636"]:
        shutil.copy(pathlib.Path(CACHE) / name, tmp_path / name)
    # Zeros of the right size: only reading the file tells.
    size = (tmp_path / "p1015").stat().st_size
    (tmp_path / "p1015").write_bytes(bytes(size))
    ours = {o.name: (o.state, o.message) for o in tessarion.Tables(tmp_path).status("wd636")}
    assert ours["p1015"] == ("damaged", "entry 0 holds 0")
    tool = subprocess.run([os.environ["TESSARION_CLI"], "tables", "status", "wd636",
                           "--tables", str(tmp_path)], capture_output=True, text=True)
    lines = dict(line.split(None, 1) for line in tool.stdout.splitlines()[1:])
    for name, (state, message) in ours.items():
        assert lines[name] == (f"{state} ({message})" if message else state)


def test_shared_tables_say_when_they_hold_a_private_copy(tmp_path):
    copy_small_tables(tmp_path)
    # Another writer holds p610 open: it can only be copied.
    with open(tmp_path / "p610", "r+b"):
        tables = tessarion.Tables(tmp_path, layout="shared")
        with pytest.warns(RuntimeWarning, match=r"p610: private copy \(another program had the "
                                                r"file open for writing\)"):
            assert tessarion.solve(TWENTY, heuristic="wd555", tables=tables).nodes == 29
    holding = tables.holding()
    assert (holding["p15"], holding["p610"], holding["p17"]) == (
        "mapped", "private copy (another program had the file open for writing)", "not loaded")
    assert [o.holding for o in tables.status("wd555")] == [
        holding[name] for name in SMALL_TABLES]
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tessarion.solve(TWENTY, heuristic="wd555", tables=tables)   # said once


# A table changed and put back while a batch reads it, the bytes back after
# `restore` seconds: the batch either ends with every length right or stops
# with TablesChanged, whose batch holds only right lengths.
@pytest.mark.parametrize("restore", [0.0, 0.05, 0.5])
def test_change_then_restore_never_gives_a_wrong_length(tmp_path, restore):
    import threading
    import time

    copy_small_tables(tmp_path)
    positions = tessarion.random_positions(3000, 9, moves=60)   # a few seconds
    right = tessarion.solve_many(positions, "wd555", tables=tessarion.Tables(CACHE)).lengths
    tables = tessarion.Tables(tmp_path, layout="shared")
    tables.load("wd555")
    path = tmp_path / "p610"
    good = path.read_bytes()
    bad = bytes(min(b + 2, 127) if b else 0 for b in good)
    running = threading.Event()

    def pulse():
        running.wait()
        with open(path, "r+b") as f:
            f.write(bad)
        time.sleep(restore)
        with open(path, "r+b") as f:
            f.write(good)

    writer = threading.Thread(target=pulse)
    writer.start()
    try:
        batch = tessarion.solve_many(positions, "wd555", tables=tables, jobs=2,
                                     progress=lambda done, total: done > 100 and running.set())
    except tessarion.TablesChanged as error:
        assert str(path) in str(error)
        batch = error.batch
    finally:
        running.set()
        writer.join()
    solved = batch.outcomes == 0
    assert (batch.lengths[solved] == right[solved]).all()
