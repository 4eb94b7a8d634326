// Tessarion's engine for web pages: optimal solutions of the 15-puzzle,
// computed in a Web Worker by the engine compiled to WebAssembly.
//
//   import * as tessarion from "./tessarion.js";
//   const result = await tessarion.solve("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12",
//                                        { heuristic: "wd", goal: "lower-right" });
//   // {outcome: "solved", length: 20, moves: [15, 14, ...], blankMoves: "RRD...",
//   //  nodes: 108, milliseconds: 0, solutions: [[15, 14, ...]]}
//
// A position is an array of 16 numbers in reading order (0 the blank) or
// text in any form the command-line tool reads. A goal is "upper-left" or
// "lower-right" (0 or 1); a heuristic "manhattan", "wd", "wd555", "wd636",
// "pdb78" or "mdlc" (0 to 5). The worker and its .wasm are found beside this file.
//
// Reading a position, random positions and whether a position reaches its
// goal are answered on the caller's own thread by a small module of the
// board's functions (tessarion-board.js), never behind a search in the
// worker.
import TessarionBoard from "./tessarion-board.js";

const kGoals = ["upper-left", "lower-right"];
const kHeuristics = ["manhattan", "wd", "wd555", "wd636", "pdb78", "mdlc"];

let worker = null;
let nextId = 1;
const pending = new Map();
const listeners = new Map();
// The stop flag shared with the worker, where the page is cross-origin
// isolated; elsewhere a stop ends the worker and starts a new one.
let stopFlag = null;
// The request that a stop ends: its id and its kind.
let running = null;

function emit(name, data) {
  for (const handler of listeners.get(name) || []) handler(data);
}

// Subscribes to the worker's events: "log" ({line}), "progress" ({depth,
// nodes} of a search), "table" ({table, phase, fraction}), "storage"
// ({message}), "restart" (the worker was ended by a stop).
export function on(name, handler) {
  if (!listeners.has(name)) listeners.set(name, new Set());
  listeners.get(name).add(handler);
  return () => listeners.get(name).delete(handler);
}

function startWorker() {
  worker = new Worker(new URL("worker.js", import.meta.url));
  if (typeof SharedArrayBuffer === "function" && self.crossOriginIsolated) {
    stopFlag = new Int32Array(new SharedArrayBuffer(4));
    worker.postMessage({ stop: stopFlag.buffer });
  }
  worker.onmessage = ({ data }) => {
    if (data.event) {
      emit(data.event, data);
      return;
    }
    const request = pending.get(data.id);
    if (!request) return;
    pending.delete(data.id);
    if (running && running.id === data.id) running = null;
    if ("error" in data) request.reject(new Error(data.error));
    else request.resolve(data.result);
  };
  worker.onerror = (event) => {
    const error = new Error(event.message || "the engine could not be started");
    for (const request of pending.values()) request.reject(error);
    pending.clear();
  };
}

function request(op, args = [], kind = null) {
  if (!worker) startWorker();
  const id = nextId++;
  if (kind) running = { id, kind };
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, kind });
    worker.postMessage({ id, op, args });
  });
}

function goalIndex(goal = "lower-right") {
  const index = typeof goal === "number" ? goal : kGoals.indexOf(goal);
  if (index !== 0 && index !== 1) throw new Error(`no such goal: ${goal}`);
  return index;
}

function heuristicIndex(heuristic = "wd") {
  const index = typeof heuristic === "number" ? heuristic : kHeuristics.indexOf(heuristic);
  if (!(index >= 0 && index < kHeuristics.length)) {
    throw new Error(`no such heuristic: ${heuristic}`);
  }
  return index;
}

function positionText(position) {
  if (Array.isArray(position) || ArrayBuffer.isView(position)) return Array.from(position).join(" ");
  if (typeof position === "string") return position;
  throw new Error("a position is 16 numbers or their text");
}

// {version, heuristics: [{name, label, tables: [{file, bytes}]}], tables,
// threads}: threads is the number of threads the engine's searches and
// builds use here (1 where the page is not cross-origin isolated).
let catalogueOnce = null;
export function catalogue() {
  if (!catalogueOnce) catalogueOnce = request("catalogue");
  return catalogueOnce;
}

// The board's functions, loaded once on this thread.
let boardOnce = null;
export function boardFunctions() {
  if (!boardOnce) boardOnce = TessarionBoard();
  return boardOnce;
}

// The board of a position's text, or an error with the tool's message.
export async function parsePosition(text) {
  const parsed = (await boardFunctions()).parse(positionText(text));
  if (parsed.error) throw new Error(parsed.error);
  return parsed.board;
}

// Whether a position can reach the goal (false for text that is no
// position).
export async function isSolvable(position, goal = "lower-right") {
  return (await boardFunctions()).solvable(positionText(position), goalIndex(goal));
}

// A uniformly random position that reaches the goal.
export async function randomPosition(goal = "lower-right") {
  const seed = crypto.getRandomValues(new Uint32Array(1))[0];
  return (await boardFunctions()).random(goalIndex(goal), seed);
}

// The lower bounds of the heuristics for the position, -1 where a
// heuristic's tables are not loaded; and whether it reaches the goal.
export async function readouts(position, goal = "lower-right") {
  const result = await request("readouts", [positionText(position), goalIndex(goal)]);
  if (result.error) throw new Error(result.error);
  return result;
}

// The lower bound of one heuristic for the position (-1: tables not loaded).
export async function readout(position, heuristic = "wd", goal = "lower-right") {
  return (await readouts(position, goal)).readouts[heuristicIndex(heuristic)];
}

// Loads the heuristic's tables from the browser's storage, checked against
// the digests of the finished tables, or builds and stores those that are
// missing or do not check. Resolves to {tables: [{file, state, built,
// fromStorage, rebuilt, kept, message, storageMessage}]}.
export async function prepareTables(heuristic) {
  return request("tables", [heuristicIndex(heuristic)], "tables");
}

// Which of the eight tables are in memory, in catalogue order.
export async function loadedTables() {
  return (await request("loaded")).map(Boolean);
}

// Forgets every table kept in the browser's storage (the tables in memory
// stay).
export async function forgetStoredTables() {
  return request("forget");
}

// Solves the position with the heuristic, after loading (or building) its
// tables. Resolves to {outcome, length, moves, blankMoves, nodes, expanded,
// milliseconds, nanoseconds, solutions, allBlankMoves}: outcome "solved", "unsolvable"
// (length -1) or "aborted"; moves are the tiles to slide in the order of
// play, blankMoves the same as moves of the blank (U, D, L, R).
export async function solve(position, options = {}) {
  const heuristic = heuristicIndex(options.heuristic ?? "wd");
  const goal = goalIndex(options.goal ?? "lower-right");
  const text = positionText(position);
  const board = await boardFunctions();
  const parsed = board.parse(text);
  if (parsed.error) throw new Error(parsed.error);
  // A position that cannot reach the goal needs no tables and no search.
  if (!board.solvable(text, goal)) return unsolvableResult();
  const info = (await catalogue()).heuristics[heuristic];
  if (info.tables.length > 0) {
    const prepared = await prepareTables(heuristic);
    if (prepared.aborted) return abortedResult();
    const failed = prepared.tables.find((t) => t.state !== "ok");
    if (failed) {
      if (failed.state === "aborted") return abortedResult();
      throw new Error(`table ${failed.file}: ${failed.message || failed.state}`);
    }
  }
  const result = await request("solve", [text, goal, heuristic, !!options.allSolutions], "solve");
  if (result.aborted) return abortedResult();
  if (result.error) throw new Error(result.error);
  return {
    outcome: result.outcome,
    length: result.length,
    moves: result.solutions[0] || [],
    blankMoves: result.blankMoves[0] || "",
    nodes: result.nodes,
    expanded: result.expanded,
    milliseconds: result.milliseconds,
    nanoseconds: result.nanoseconds,
    solutions: result.solutions,
    allBlankMoves: result.blankMoves,
  };
}

function emptyResult(outcome) {
  return {
    outcome,
    length: -1,
    moves: [],
    blankMoves: "",
    nodes: 0,
    expanded: 0,
    milliseconds: 0,
    nanoseconds: 0,
    solutions: [],
    allBlankMoves: [],
  };
}

function abortedResult() {
  return emptyResult("aborted");
}

function unsolvableResult() {
  return emptyResult("unsolvable");
}

// Stops the running solve or table build: it then resolves with the
// outcome "aborted". Where the page is not cross-origin isolated the worker
// is ended and a new one started (tables in memory are then read again from
// the browser's storage when next needed).
export function abort() {
  if (!running) return;
  if (stopFlag) {
    Atomics.store(stopFlag, 0, 1);
    return;
  }
  worker.terminate();
  worker = null;
  stopFlag = null;
  for (const [id, request] of pending) {
    if (id === running.id) request.resolve({ aborted: true });
    else request.reject(new Error("the engine was restarted"));
  }
  pending.clear();
  running = null;
  catalogueOnce = null;
  emit("restart", {});
}

// Whether a stop reaches a search through a shared flag (true) or by ending
// the worker (false).
export function stopsInPlace() {
  return typeof SharedArrayBuffer === "function" && self.crossOriginIsolated === true;
}

export const goals = kGoals;
export const heuristics = kHeuristics;
