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
  // The engine saves a table file in pieces, and the memory file system
  // would grow it by an eighth at a time, each time into a new copy (for
  // the 7-8 pair, gigabytes of copies for the collector); a table's file
  // (or its temporary "pNN.<pid>.tmp") gets its whole size at once.
  const memfs = module.FS.filesystems.MEMFS;
  const grow = memfs.expandFileStorage;
  memfs.expandFileStorage = (node, capacity) => {
    const table = catalogue.tables.find((t) => t.file === node.name.split(".")[0]);
    grow(node, table ? Math.max(capacity, table.bytes) : capacity);
  };
});

// The browser's storage: the table files' bytes under their names.
const store = idbKeyval.createStore("tessarion", "tables");

function describe(error) {
  if (!error) return "unknown error";
  if (error.name === "QuotaExceededError") return "the browser's storage for this page is full";
  return error.name && error.message ? `${error.name}: ${error.message}` : String(error);
}

function tablePath(file) {
  return `/tables/${file}`;
}

// Puts a stored table's bytes in the module's file system, where the engine
// reads them; the file takes the bytes as they are, without a copy.
function writeTableFile(file, bytes) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const stream = engine.FS.open(tablePath(file), "w");
  try {
    engine.FS.write(stream, data, 0, data.length, 0, true);
  } finally {
    engine.FS.close(stream);
  }
}

// The bytes of a table file that the engine saved.
function readTableFile(file) {
  const node = engine.FS.lookupPath(tablePath(file)).node;
  const bytes = node.contents;
  return bytes.length === node.usedBytes ? bytes : bytes.slice(0, node.usedBytes);
}

function removeTableFile(file) {
  try {
    engine.FS.unlink(tablePath(file));
  } catch (error) {
    // not there: nothing to free
  }
}

// Loads the heuristic's tables: each one not in memory is read from the
// browser's storage and checked by the engine against the digest of the
// finished table; one that is not stored, or does not check, is built and
// stored. Tables that cannot be kept are named together in one storage
// event.
async function prepareTables(heuristic) {
  const info = catalogue.heuristics[heuristic];
  const loaded = engine.loaded();
  const files = catalogue.tables.map((table) => table.file);
  const fromStorage = new Set();
  let unreadable = null;
  for (const table of info.tables) {
    if (loaded[files.indexOf(table.file)]) continue;
    let bytes = null;
    try {
      bytes = await idbKeyval.get(table.file, store);
    } catch (error) {
      unreadable = describe(error);
    }
    if (bytes) {
      writeTableFile(table.file, bytes);
      fromStorage.add(table.file);
    }
  }
  const result = engine.prepareTables(heuristic);
  const notKept = [];
  let why = "";
  for (const outcome of result.tables) {
    outcome.fromStorage = fromStorage.has(outcome.file) && !outcome.built;
    outcome.rebuilt = fromStorage.has(outcome.file) && outcome.built;
    outcome.kept = outcome.fromStorage;
    if (outcome.built && outcome.saved) {
      try {
        await idbKeyval.set(outcome.file, readTableFile(outcome.file), store);
        outcome.kept = true;
      } catch (error) {
        why = describe(error);
        notKept.push(outcome.file);
      }
    }
    // The table is in the engine's memory now; the file was only its way.
    removeTableFile(outcome.file);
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
