// The page's worker: runs the engine (the engine's sources compiled to
// WebAssembly) so that the page never waits on a search, and keeps the
// pattern databases in the browser's storage (IndexedDB, through
// idb-keyval) between visits. Where the page is cross-origin isolated it
// runs the engine built with threads, whose searches and table builds use
// every core; elsewhere the one without.
//
// Messages in: {id, op, args}, or {stop} once with the shared stop flag;
// answers: {id, result} or {id, error}; events on the way: {event: "log" |
// "progress" | "table" | "storage", ...}. Work runs one request at a time,
// in the order the requests came.
"use strict";

const threads = self.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
const engineScript = threads ? "tessarion-engine-threads.js" : "tessarion-engine.js";
importScripts("idb-keyval.js", engineScript);

let engine = null;
// The page's stop request: a shared flag where the page is cross-origin
// isolated (otherwise the page stops a search by ending this worker).
let stopFlag = null;
let catalogue = null;

// Progress of a search, sent a few times a second at most.
const search = { depth: 0, nodes: 0, lastSent: 0 };

function post(message) {
  self.postMessage(message);
}

function sendProgress(force) {
  const now = performance.now();
  if (!force && now - search.lastSent < 100) return;
  search.lastSent = now;
  post({ event: "progress", depth: search.depth, nodes: search.nodes });
}

const factory = threads ? TessarionEngineThreads : TessarionEngine;
const ready = factory({
  locateFile: (file) => new URL(file, self.location.href).href,
  // The threads' workers load the engine's script from here.
  mainScriptUrlOrBlob: new URL(engineScript, self.location.href).href,
  print: (text) => post({ event: "log", line: text }),
  printErr: (text) => post({ event: "log", line: text }),
}).then((module) => {
  engine = module;
  module.onLog = (line) => post({ event: "log", line });
  module.onDepth = (depth) => {
    search.depth = depth;
    sendProgress(true);
  };
  module.onIteration = (bound, nodes) => {
    search.nodes = nodes;
    sendProgress(true);
  };
  // Every million nodes of a search (the count is then a whole number of
  // millions), every few milliseconds of table work; true stops the work.
  module.onPump = () => {
    search.nodes = (Math.floor(search.nodes / 1e6) + 1) * 1e6;
    sendProgress(false);
    return stopFlag !== null && Atomics.load(stopFlag, 0) === 1;
  };
  module.onTableWork = (table, phase, fraction) => post({ event: "table", table, phase, fraction });
  module.start();
  catalogue = module.catalogue();
  catalogue.threads = threads ? navigator.hardwareConcurrency : 1;
  // A stored table is written into its file piece by piece, and the memory
  // file system would grow the file by an eighth at a time, each time into
  // a new copy (for the 7-8 pair, gigabytes of copies for the collector): a
  // table's file gets its whole size at once.
  const memfs = module.FS.filesystems.MEMFS;
  const grow = memfs.expandFileStorage;
  memfs.expandFileStorage = (node, capacity) => {
    const table = catalogue.tables.find((t) => t.file === node.name);
    grow(node, table ? Math.max(capacity, table.bytes) : capacity);
  };
});

// The browser's storage. A table is kept in pieces of at most kPiece bytes,
// each written in a transaction of its own ("p815/0", "p815/1", ...), and
// then a record under its name, {bytes, pieces}, which a reader takes for a
// whole table: the pieces go to the storage one at a time, straight from
// the engine's memory, so that the tab never holds a second copy of a table
// (the 7-8 pair's 519 MB table would otherwise be copied two or three times
// on its way). Tables kept by earlier versions of the page, whole under
// their names, are read as they are.
const store = idbKeyval.createStore("tessarion", "tables");
const kPiece = 32 << 20;

function pieceKey(file, index) {
  return `${file}/${index}`;
}

function describe(error) {
  if (!error) return "unknown error";
  if (error.name === "QuotaExceededError") return "the browser's storage for this page is full";
  return error.name && error.message ? `${error.name}: ${error.message}` : String(error);
}

function tablePath(file) {
  return `/tables/${file}`;
}

function removeTableFile(file) {
  try {
    engine.FS.unlink(tablePath(file));
  } catch (error) {
    // not there: nothing to free
  }
}

// Puts a stored table's bytes in the module's file system, where the
// engine reads and checks them; true when anything was stored. Pieces go
// in one after another, as far as they are there: a table cut short gives
// a file cut short, which the engine refuses as any damaged file.
async function readStoredTable(file) {
  const record = await idbKeyval.get(file, store);
  if (!record) return false;
  const stream = engine.FS.open(tablePath(file), "w");
  try {
    if (ArrayBuffer.isView(record) || record instanceof ArrayBuffer) {
      const bytes = record instanceof Uint8Array ? record : new Uint8Array(record.buffer ?? record);
      engine.FS.write(stream, bytes, 0, bytes.length, 0, true);
      return true;
    }
    let at = 0;
    for (let index = 0; index < record.pieces; ++index) {
      const piece = await idbKeyval.get(pieceKey(file, index), store);
      if (!(piece instanceof Uint8Array)) break;
      engine.FS.write(stream, piece, 0, piece.length, at);
      at += piece.length;
    }
  } finally {
    engine.FS.close(stream);
  }
  return true;
}

// Keeps a built table in the browser's storage, piece by piece from the
// engine's memory; throws what the storage refused, and then leaves no
// piece of it behind.
async function keepTable(table, index) {
  post({ event: "log", line: `keeping table ${table.file} in this browser` });
  const pieces = Math.ceil(table.bytes / kPiece);
  const keys = Array.from({ length: pieces }, (_, piece) => pieceKey(table.file, piece));
  try {
    // No record while the pieces change: a reader finds no table rather
    // than half of one.
    await idbKeyval.del(table.file, store);
    for (let piece = 0; piece < pieces; ++piece) {
      post({ event: "table", table: table.file, phase: "saving", fraction: piece / pieces });
      // A copy of the piece, out of the engine's memory (which may be
      // shared with its threads, and the storage takes no shared bytes).
      const at = piece * kPiece;
      const bytes = engine.tablePiece(index, at, Math.min(kPiece, table.bytes - at)).slice();
      await idbKeyval.set(keys[piece], bytes, store);
    }
    await idbKeyval.set(table.file, { bytes: table.bytes, pieces }, store);
  } catch (error) {
    await idbKeyval.delMany(keys, store).catch(() => {});
    throw error;
  }
  post({ event: "table", table: table.file, phase: "saving", fraction: 1 });
  post({ event: "log", line: "done " });
}

// Loads the heuristic's tables: each one not in memory is read from the
// browser's storage, one at a time, and checked by the engine against the
// digest of the finished table; one that is not stored, or does not check,
// is built (in memory only) and then kept in the storage. Tables that
// cannot be kept are named together in one storage event.
async function prepareTables(heuristic) {
  const info = catalogue.heuristics[heuristic];
  const loaded = engine.loaded();
  const files = catalogue.tables.map((table) => table.file);
  const fromStorage = new Set();
  let unreadable = null;
  for (const table of info.tables) {
    const index = files.indexOf(table.file);
    if (loaded[index]) continue;
    try {
      if (!(await readStoredTable(table.file))) continue;
    } catch (error) {
      unreadable = describe(error);
      removeTableFile(table.file);
      continue;
    }
    fromStorage.add(table.file);
    // The file was only the table's way into the engine's memory.
    engine.loadTable(index);
    removeTableFile(table.file);
  }
  const result = engine.prepareTables(heuristic);
  const notKept = [];
  let why = "";
  for (const outcome of result.tables) {
    outcome.fromStorage = fromStorage.has(outcome.file) && !outcome.built;
    outcome.rebuilt = fromStorage.has(outcome.file) && outcome.built;
    outcome.kept = outcome.fromStorage;
    if (outcome.built) {
      const index = files.indexOf(outcome.file);
      try {
        await keepTable(catalogue.tables[index], index);
        outcome.kept = true;
      } catch (error) {
        why = describe(error);
        notKept.push(outcome.file);
      }
    }
  }
  if (unreadable) post({ event: "storage", message: `The browser's storage cannot be read (${unreadable}).` });
  if (notKept.length > 0) {
    const tables = notKept.length === 1 ? `Table ${notKept[0]}` : `Tables ${notKept.join(", ")}`;
    const them = notKept.length === 1 ? "it stays" : "they stay";
    post({
      event: "storage",
      message: `${tables} could not be kept in this browser (${why}); ${them} in memory while the page is open.`,
      tables: notKept,
    });
  }
  return result;
}

function startWork() {
  search.depth = 0;
  search.nodes = 0;
  search.lastSent = 0;
  if (stopFlag) Atomics.store(stopFlag, 0, 0);
}

const operations = {
  catalogue: () => catalogue,
  readouts: (position, goal) => engine.readouts(position, goal),
  loaded: () => engine.loaded(),
  tables: (heuristic) => {
    startWork();
    return prepareTables(heuristic);
  },
  // Forgets the stored tables (for a fresh start).
  forget: () => idbKeyval.clear(store),
  solve: (position, goal, heuristic, all) => {
    startWork();
    const result = engine.solve(position, goal, heuristic, !!all, 0);
    search.nodes = result.nodes || search.nodes;
    sendProgress(true);
    return result;
  },
};

let queue = ready;

self.onmessage = (message) => {
  const { id, op, args, stop } = message.data;
  if (stop) {
    stopFlag = new Int32Array(stop);
    return;
  }
  queue = queue
    .then(() => operations[op](...(args || [])))
    .then(
      (result) => post({ id, result }),
      (error) => post({ id, error: describe(error) }),
    );
};
