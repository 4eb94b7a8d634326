// The page's worker: runs the engine (tessarion-engine.js and .wasm, the
// engine's sources compiled to WebAssembly) so that the page never waits on
// a search, and keeps the pattern databases in the browser's storage
// (IndexedDB) between visits.
//
// Messages in: {id, op, args}; answers: {id, result} or {id, error}; events
// on the way: {event: "log" | "depth" | "progress" | "table" | "storage", ...}.
// Work runs one request at a time, in the order the requests came.
"use strict";

importScripts("tessarion-engine.js");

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

const ready = TessarionEngine({
  locateFile: (file) => new URL(file, self.location.href).href,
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
  // millions), every few milliseconds of table work; 1 stops the work.
  module.onPump = () => {
    search.nodes = (Math.floor(search.nodes / 1e6) + 1) * 1e6;
    sendProgress(false);
    return stopFlag && Atomics.load(stopFlag, 0) === 1 ? 1 : 0;
  };
  module.onTableWork = (table, phase, fraction) => {
    const phases = ["reading", "generating", "saving", "verifying"];
    post({ event: "table", table: catalogue.files[table], phase: phases[phase], fraction });
  };
  module._tessarion_start();
  catalogue = call("tessarion_catalogue");
  catalogue.files = catalogue.tables.map((table) => table.file);
});

function call(name, ...args) {
  const types = args.map((a) => (typeof a === "string" ? "string" : "number"));
  return JSON.parse(engine.ccall(name, "string", types, args));
}

// The browser's storage: one IndexedDB database with the table files'
// bytes under their names.
const kDatabase = "tessarion";
const kStore = "tables";

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(kDatabase, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(kStore);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error("the storage is held by another tab"));
  });
}

async function storedTable(file) {
  const db = await openDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const request = db.transaction(kStore, "readonly").objectStore(kStore).get(file);
      request.onsuccess = () => resolve(request.result || null);
      request.onerror = () => reject(request.error);
    });
  } finally {
    db.close();
  }
}

async function keepTable(file, bytes) {
  const db = await openDatabase();
  try {
    await new Promise((resolve, reject) => {
      const transaction = db.transaction(kStore, "readwrite");
      transaction.objectStore(kStore).put(bytes, file);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error("storing was aborted"));
    });
  } finally {
    db.close();
  }
}

function describe(error) {
  if (!error) return "unknown error";
  if (error.name === "QuotaExceededError") return "the browser's storage for this page is full";
  return error.name && error.message ? `${error.name}: ${error.message}` : String(error);
}

// Loads the heuristic's tables: each one not in memory is read from the
// browser's storage and checked by the engine against the digest of the
// finished table; one that is not stored, or does not check, is built and
// stored.
async function prepareTables(heuristic) {
  const info = catalogue.heuristics[heuristic];
  const loaded = call("tessarion_loaded").loaded;
  const fromStorage = new Set();
  const storageNotes = [];
  for (const table of info.tables) {
    if (loaded[catalogue.files.indexOf(table.file)]) continue;
    let bytes = null;
    try {
      bytes = await storedTable(table.file);
    } catch (error) {
      storageNotes.push(`The browser's storage cannot be read (${describe(error)}).`);
    }
    if (bytes) {
      engine.FS.writeFile(`/tables/${table.file}`, new Uint8Array(bytes.buffer || bytes));
      fromStorage.add(table.file);
    }
  }
  const result = call("tessarion_tables", heuristic);
  for (const outcome of result.tables) {
    const path = `/tables/${outcome.file}`;
    outcome.fromStorage = fromStorage.has(outcome.file) && !outcome.built;
    outcome.rebuilt = fromStorage.has(outcome.file) && outcome.built;
    outcome.kept = outcome.fromStorage;
    if (outcome.built && outcome.saved) {
      try {
        await keepTable(outcome.file, engine.FS.readFile(path));
        outcome.kept = true;
      } catch (error) {
        outcome.storageMessage =
          `Table ${outcome.file} could not be kept in this browser (${describe(error)}); ` +
          "it stays in memory while the page is open.";
        storageNotes.push(outcome.storageMessage);
      }
    }
    // The table is in the engine's memory now; the file was only its way.
    try {
      engine.FS.unlink(path);
    } catch (error) {
      // not there: nothing to free
    }
  }
  for (const note of new Set(storageNotes)) post({ event: "storage", message: note });
  return result;
}

// Forgets the stored tables (for a fresh start).
async function forgetTables() {
  const db = await openDatabase();
  try {
    await new Promise((resolve, reject) => {
      const transaction = db.transaction(kStore, "readwrite");
      transaction.objectStore(kStore).clear();
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

function startWork() {
  search.depth = 0;
  search.nodes = 0;
  search.lastSent = 0;
  if (stopFlag) Atomics.store(stopFlag, 0, 0);
}

const operations = {
  catalogue: () => catalogue,
  parse: (text) => call("tessarion_parse", text),
  random: (goal, seed) => call("tessarion_random", goal, seed >>> 0),
  readouts: (position, goal) => call("tessarion_readouts", position, goal),
  loaded: () => call("tessarion_loaded"),
  tables: async (heuristic) => {
    startWork();
    return prepareTables(heuristic);
  },
  forget: () => forgetTables(),
  solve: (position, goal, heuristic, all) => {
    startWork();
    const result = call("tessarion_solve", position, goal, heuristic, all ? 1 : 0);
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
