// The page's front end: the menu, the canvas, keys, mouse and sound over
// the machine module (dospc.js), which runs the PC on a worker thread.
//
// The address names the run: ?program=NAME starts one of the programs.
// For repeatable runs (the browser tests) ?script=TEXT plays an input
// script on a virtual clock and ?shot=MS keeps the picture at that machine
// time; ?expect=URL then compares it with a picture file and reports.
"use strict";

const PROGRAMS = {
  novapeek: {
    title: "novapeek", file: "NOVAPEEK.EXE", tail: "",
    keys: [["E / X", "scroll up / down"], ["S / D", "scroll left / right"],
           ["i I m M", "move the window's top / bottom edge"],
           ["j J k K", "move the window's left / right edge"],
           ["q, Q, Esc", "end the interactive phase"], ["any key", "end on the closing page"]],
  },
  ghostjump: {
    title: "ghostjump", file: "GHOSTJMP.EXE", tail: "",
    keys: [["Left, Right", "walk (hold to speed up)"], ["Ctrl", "jump"],
           ["Del", "sound off / on"], ["Esc", "end the game"]],
  },
  vaultrun: {
    title: "vaultrun", file: "VAULTRUN.EXE", tail: "",
    keys: [["any key", "the start menu"], ["Space", "start walking"],
           ["Up, Down", "walk"], ["Left, Right", "turn"], ["Alt + Left/Right", "step sideways"],
           ["keypad + -", "walk faster / slower"], ["Space (held)", "the map"],
           ["P", "pause"], ["D", "debug information"], ["F1", "menu"], ["Esc", "exit (Y/N)"],
           ["mouse", "click the picture to let the program have it"]],
  },
  unchain: {
    title: "unchain over novapeek", file: "UNCHAIN.EXE", tail: " NOVAPEEK.EXE",
    keys: [["", "novapeek in unchained mode 13h; its keys:"],
           ["E / X, S / D", "scroll"], ["i I m M j J k K", "move the window's edges"],
           ["q, Q, Esc", "end the interactive phase"]],
  },
};

// KeyboardEvent.code to the USB usage of the key's position, which is the
// number the machine's key table (shared with the window front end) uses.
const USB_USAGE = (() => {
  const table = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, IntlHash: 50, Semicolon: 51,
    Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56, CapsLock: 57,
    PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75,
    Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81,
    ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86,
    NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100,
    ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227,
    ControlRight: 228, ShiftRight: 229, AltRight: 230, MetaRight: 231,
  };
  for (let i = 0; i < 26; i++) table["Key" + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; i++) table["Digit" + i] = 29 + i;
  table.Digit0 = 39;
  for (let i = 1; i <= 12; i++) table["F" + i] = 57 + i;
  for (let i = 1; i <= 9; i++) table["Numpad" + i] = 88 + i;
  return table;
})();

// Keys the browser keeps for itself: the program still gets them, but the
// browser's action (new tab, close, reload, full screen) is not prevented.
function browserKeepsKey(event) {
  if (event.metaKey || event.code === "F11") return true;
  return event.ctrlKey && ["KeyT", "KeyW", "KeyN", "KeyR", "KeyL", "Tab", "PageUp",
                           "PageDown"].includes(event.code);
}

const params = new URLSearchParams(location.search);
const chosen = PROGRAMS[params.get("program")] ? params.get("program") : null;
const scripted = params.has("script") || params.has("shot");
const canvas = document.getElementById("screen");
const statusLine = document.getElementById("status");
const source = document.createElement("canvas");  // the picture at its own size

const dospc = {
  forwarded: [],  // [scan code, down] of every key handed to the machine
  audio: null,    // the sound graph, once a gesture has started it
  ready: false,   // the machine module is running and the page listens
  finished: false,
  exitCode: null,
  frameTime: null,
};
window.dospc = dospc;

function buildMenu() {
  const menu = document.getElementById("menu");
  for (const [name, program] of Object.entries(PROGRAMS)) {
    const link = document.createElement("a");
    link.href = "?program=" + name;
    link.textContent = program.title;
    if (name === chosen) link.className = "chosen";
    menu.appendChild(link);
  }
  if (!chosen) return;
  const rows = PROGRAMS[chosen].keys.map(([key, action]) =>
    `<tr><td>${key}</td><td>${action}</td></tr>`).join("");
  document.getElementById("keys").innerHTML = `<table>${rows}</table>`;
}

// ---- Picture ----------------------------------------------------------------

let shownSerial = 0;

function showFrame() {
  const serial = Module._web_frame_serial();
  if (serial === shownSerial) return;
  shownSerial = Module._web_take_frame();
  const width = Module._web_frame_width(), height = Module._web_frame_height();
  if (width === 0) return;
  const at = Module._web_frame_pixels();
  const bytes = Module.HEAPU8.slice(at, at + width * height * 4);  // out of shared memory
  const image = new ImageData(new Uint8ClampedArray(bytes.buffer), width, height);
  if (source.width !== width || source.height !== height) {
    source.width = width;
    source.height = height;
  }
  source.getContext("2d").putImageData(image, 0, 0);
  dospc.frameTime = Module._web_frame_time_ms();
  drawScaled();
}

// The integer multiple of the picture that covers the box, drawn without
// smoothing; the box's 4:3 scale then smooths only the last step.
function drawScaled() {
  if (source.width === 0) return;
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const nx = Math.max(1, Math.ceil(box.width * ratio / source.width));
  const ny = Math.max(1, Math.ceil(box.height * ratio / source.height));
  if (canvas.width !== source.width * nx || canvas.height !== source.height * ny) {
    canvas.width = source.width * nx;
    canvas.height = source.height * ny;
  }
  const context = canvas.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, canvas.width, canvas.height);
}

// ---- Keys and mouse ---------------------------------------------------------

function onKey(event, down) {
  const usage = USB_USAGE[event.code];
  if (usage === undefined) return;
  if (!browserKeepsKey(event)) event.preventDefault();
  if (event.repeat || scripted) return;  // the PC keyboard makes its own repeats
  const scan = Module._web_key(usage, down ? 1 : 0);
  if (scan) dospc.forwarded.push([scan, down]);
}

let buttons = 0;
function onButton(event, down) {
  const bit = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
  if (!bit || scripted) return;
  buttons = down ? buttons | bit : buttons & ~bit;
  if (document.pointerLockElement === canvas) Module._web_mouse_buttons(buttons);
}

function followMouseWish() {
  const wanted = Module._web_mouse_wanted() === 1;
  if (!wanted && document.pointerLockElement === canvas) document.exitPointerLock();
}

function listen() {
  window.addEventListener("keydown", (e) => onKey(e, true));
  window.addEventListener("keyup", (e) => onKey(e, false));
  window.addEventListener("blur", () => Module._web_release_keys());
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("mousedown", (e) => {
    if (Module._web_mouse_wanted() === 1 && document.pointerLockElement !== canvas) {
      canvas.requestPointerLock();
      return;
    }
    onButton(e, true);
  });
  window.addEventListener("mouseup", (e) => onButton(e, false));
  document.addEventListener("mousemove", (e) => {
    if (document.pointerLockElement === canvas && !scripted) {
      Module._web_mouse_move(e.movementX, e.movementY);
    }
  });
  for (const gesture of ["pointerdown", "keydown"]) {
    window.addEventListener(gesture, startAudio, { once: true });
  }
  window.addEventListener("resize", drawScaled);
}

// ---- Sound ------------------------------------------------------------------

// Browsers let a page make sound only after a user gesture, so the graph
// is built at the first one: the speaker's synthesis runs in the module and
// a script processor pulls its samples.
function startAudio() {
  if (dospc.audio) return;
  const context = new AudioContext();
  const node = context.createScriptProcessor(1024, 0, 1);
  Module._web_audio_start(context.sampleRate);
  node.onaudioprocess = (event) => {
    const out = event.outputBuffer.getChannelData(0);
    const at = Module._web_audio_render(out.length) >> 2;
    out.set(Module.HEAPF32.subarray(at, at + out.length));
  };
  node.connect(context.destination);
  context.resume();
  dospc.audio = { context, node };
}

// ---- Runs -------------------------------------------------------------------

function tick() {
  showFrame();
  followMouseWish();
  const finished = Module._web_finished();
  if (finished !== 0 && !dospc.finished) {
    dospc.finished = true;
    dospc.exitCode = finished - 1;
    showFrame();
    statusLine.textContent = finished < 0 ? "The page's arguments are wrong."
                                          : `The program ended (exit code ${finished - 1}).`;
    if (params.has("expect")) compareWithExpected();
  }
  if (!dospc.finished) requestAnimationFrame(tick);
}

function report(result) {
  document.title = result;
  return fetch("/result", { method: "POST", body: result }).catch(() => {});
}

// Compares the picture the run ended on with a picture file, pixel for
// pixel, and reports "PASS" or "FAIL" with the first difference.
async function compareWithExpected() {
  const picture = new Image();
  picture.src = params.get("expect");
  try {
    await picture.decode();
  } catch (error) {
    return report("FAIL cannot read " + params.get("expect"));
  }
  const expected = document.createElement("canvas");
  expected.width = picture.width;
  expected.height = picture.height;
  const ec = expected.getContext("2d");
  ec.drawImage(picture, 0, 0);
  if (source.width !== picture.width || source.height !== picture.height) {
    return report(`FAIL size ${source.width}x${source.height}, expected ` +
                  `${picture.width}x${picture.height}`);
  }
  const want = ec.getImageData(0, 0, picture.width, picture.height).data;
  const got = source.getContext("2d").getImageData(0, 0, source.width, source.height).data;
  for (let i = 0; i < want.length; i++) {
    if (want[i] !== got[i]) {
      const pixel = i >> 2;
      return report(`FAIL pixel ${pixel % source.width},${Math.floor(pixel / source.width)} ` +
                    `at ${dospc.frameTime} ms`);
    }
  }
  report(`PASS ${source.width}x${source.height} at ${dospc.frameTime} ms`);
}

function start() {
  buildMenu();
  if (!chosen) return;
  const program = PROGRAMS[chosen];
  const args = [program.file, program.tail];
  if (params.has("script")) args.push("--script=" + params.get("script"));
  if (params.has("shot")) args.push("--shot=" + params.get("shot"));
  if (params.has("real-time")) args.push("--real-time");
  if (params.has("cpu")) args.push("--cpu=" + params.get("cpu"));
  if (params.has("cpu-mhz")) args.push("--cpu-mhz=" + params.get("cpu-mhz"));
  window.Module = {
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      listen();
      dospc.ready = true;
      canvas.focus();
      requestAnimationFrame(tick);
    },
  };
  if (!self.crossOriginIsolated) {
    statusLine.textContent = "The page needs cross-origin isolation: serve it with scripts/serve-web.sh.";
  }
  const script = document.createElement("script");
  script.src = "dospc.js";
  document.body.appendChild(script);
}

start();
