// trackhost's live view: the records of /events drawn in the host's frame, with a panel of
// their numbers and health. Plain ES modules, no build step; three.js comes from the
// installed view/three folder.
import * as THREE from "./three/build/three.module.js";
import { OrbitControls } from "./three/examples/jsm/controls/OrbitControls.js";
import { CSS2DRenderer, CSS2DObject } from "./three/examples/jsm/renderers/CSS2DRenderer.js";

const STALE_AFTER_MS = 500;   // a record unchanged for longer is marked "no change"
const TRAIL_MS = 2000;        // the trail shows the last two seconds
const TRAIL_POINTS = 600;     // room for 2 s at up to 300 updates a second
const PANEL_EVERY_MS = 100;   // the panel's numbers are redrawn ten times a second
const MAX_MESSAGES = 500;
const DEG = Math.PI / 180;

// The host frame as the scene draws it. With CAVE coordinates (the device's default) the
// host frame is the scene's own: x to the right, y up, z toward the viewer. Without them the
// records are in the tracking unit's axes: x forward, y to the right, z down.
const FRAMES = {
  cave: {
    note: "Host frame: CAVE axes, x to the right, y up, z toward the viewer; grid lines 1 ft apart.",
    labels: ["x (right)", "y (up)", "z (toward viewer)"],
    position: (r) => new THREE.Vector3(r.x, r.y, r.z),
    axis: [new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, 1)],
    euler: (r) => new THREE.Euler(r.elev * DEG, r.azim * DEG, r.roll * DEG, "YXZ"),
  },
  unit: {
    note: "Host frame: the tracking unit's axes, x forward, y to the right, z down; grid lines 1 ft apart.",
    labels: ["x (forward)", "y (right)", "z (down)"],
    position: (r) => new THREE.Vector3(r.y, -r.z, -r.x),
    axis: [new THREE.Vector3(0, 0, -1), new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, -1, 0)],
    euler: (r) => new THREE.Euler(r.elev * DEG, -r.azim * DEG, -r.roll * DEG, "YXZ"),
  },
};

// --- What the page knows ----------------------------------------------------------------

const state = {
  frame: FRAMES.cave,
  paused: false,
  trackers: new Map(),     // record number -> entry
  controllers: new Map(),
  run: null,
  messages: [],
};

// Figures for the tests and for anyone curious: window.trackView in the console.
const figures = { events: 0, latencyMs: [], frames: 0, framesPerSecond: 0 };

function entryFor(map, n) {
  let entry = map.get(n);
  if (!entry) {
    entry = { n, record: null, arrivedAt: 0, health: null, healthAt: 0, panel: null, object: null };
    map.set(n, entry);
  }
  return entry;
}

// When the record last changed, on the page's clock: its arrival, or what the health
// figures say when the record has been still since before the page connected.
function lastChange(entry) {
  let at = entry.arrivedAt;
  if (entry.health && entry.health.updates > 0) {
    at = Math.max(at, entry.healthAt - entry.health.sinceLast * 1000);
  }
  return at;
}

// --- The scene ----------------------------------------------------------------------------

const host = document.getElementById("scene");
const renderer = new THREE.WebGLRenderer({ antialias: false });
renderer.setPixelRatio(window.devicePixelRatio);
host.appendChild(renderer.domElement);
const labels = new CSS2DRenderer();
labels.domElement.style.position = "absolute";
labels.domElement.style.top = "0";
labels.domElement.style.pointerEvents = "none";
host.appendChild(labels.domElement);

const scene = new THREE.Scene();
const background = new THREE.Color(0x14171c);  // the page's, view.css
scene.background = background;
scene.add(new THREE.HemisphereLight(0xffffff, 0x303540, 1.0));
const camera = new THREE.PerspectiveCamera(45, 1, 0.05, 500);
const controls = new OrbitControls(camera, renderer.domElement);
window.trackView = { state, figures, camera,
  // The error arrows of the room survey's drawing (trackhost --survey), for the tests.
  surveyArrows: () => (surveyGroup ? surveyGroup.children.filter((c) => c.type === "ArrowHelper" ||
    c instanceof THREE.ArrowHelper).length : 0) };
controls.target.set(0, 3, 0);

function label(text, className) {
  const element = document.createElement("div");
  element.className = "label " + className;
  element.textContent = text;
  return new CSS2DObject(element);
}

let frameGroup = null;
function drawFrame() {
  if (frameGroup) scene.remove(frameGroup);
  frameGroup = new THREE.Group();
  const colours = [0xff6b6b, 0x6bdc6b, 0x6ba8ff];
  const names = ["x", "y", "z"];
  state.frame.axis.forEach((direction, i) => {
    frameGroup.add(new THREE.ArrowHelper(direction, new THREE.Vector3(), 3, colours[i], 0.35, 0.2));
    const text = label(state.frame.labels[i], "axis-label axis-" + names[i]);
    text.position.copy(direction).multiplyScalar(3.4);
    frameGroup.add(text);
  });
  scene.add(frameGroup);
  document.getElementById("frame-note").textContent = state.frame.note;
}

let roomGroup = null;
function drawRoom(room) {
  if (roomGroup) scene.remove(roomGroup);
  roomGroup = new THREE.Group();
  const span = room ? Math.ceil(Math.max(room.width, room.depth)) : 20;
  const grid = new THREE.GridHelper(span, span, 0x56606e, 0x2f3641);
  roomGroup.add(grid);
  if (room) {
    const box = new THREE.BoxBufferGeometry(room.width, room.height, room.depth);
    const edges = new THREE.LineSegments(new THREE.EdgesGeometry(box),
      new THREE.LineBasicMaterial({ color: 0x8a96a8 }));
    edges.position.y = room.height / 2;
    roomGroup.add(edges);
    const wall = new THREE.MeshBasicMaterial({ color: 0x4a6a9a, transparent: true, opacity: 0.08,
      side: THREE.DoubleSide, depthWrite: false });
    const walls = new THREE.Mesh(box, wall);
    walls.position.y = room.height / 2;
    roomGroup.add(walls);
  }
  scene.add(roomGroup);
}

// One tracker: a small body with its own axis triad and its number, and a trail.
function makeTrackerObject(n) {
  const group = new THREE.Group();
  const body = new THREE.Mesh(new THREE.BoxBufferGeometry(0.3, 0.2, 0.45),
    new THREE.MeshLambertMaterial({ color: 0xd9dde3 }));
  group.add(body);
  group.add(new THREE.AxesHelper(0.8));
  const tag = label(String(n), "record-label");
  tag.position.set(0, 0.35, 0);
  group.add(tag);
  scene.add(group);

  const positions = new Float32Array(TRAIL_POINTS * 3);
  const colours = new Float32Array(TRAIL_POINTS * 3);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("color", new THREE.BufferAttribute(colours, 3));
  geometry.setDrawRange(0, 0);
  const line = new THREE.Line(geometry, new THREE.LineBasicMaterial({ vertexColors: true }));
  line.frustumCulled = false;
  scene.add(line);
  return { group, tag, trail: { points: [], geometry, positions, colours } };
}

const trailColour = new THREE.Color(0xffb347);
const mixed = new THREE.Color();
function drawTrail(trail, now) {
  let first = 0;
  while (first < trail.points.length && now - trail.points[first].t > TRAIL_MS) first++;
  if (first > 0) trail.points.splice(0, first);
  const count = Math.min(trail.points.length, TRAIL_POINTS);
  const start = trail.points.length - count;
  const { positions, colours } = trail;
  for (let k = 0; k < count; ++k) {
    const p = trail.points[start + k];
    positions[k * 3] = p.v.x;
    positions[k * 3 + 1] = p.v.y;
    positions[k * 3 + 2] = p.v.z;
    // Fades from the trail colour (newest) to the background (two seconds old).
    mixed.copy(background).lerp(trailColour, 1 - (now - p.t) / TRAIL_MS);
    colours[k * 3] = mixed.r;
    colours[k * 3 + 1] = mixed.g;
    colours[k * 3 + 2] = mixed.b;
  }
  trail.geometry.setDrawRange(0, count);
  trail.geometry.attributes.position.needsUpdate = true;
  trail.geometry.attributes.color.needsUpdate = true;
}

function placeTracker(entry, now) {
  if (!entry.object) entry.object = makeTrackerObject(entry.n);
  const r = entry.record;
  const position = state.frame.position(r);
  entry.object.group.position.copy(position);
  entry.object.group.setRotationFromEuler(state.frame.euler(r));
  entry.object.trail.points.push({ t: now, v: position });
}

const cameraPresets = {
  front: { position: [0, 4, 18], up: [0, 1, 0] },
  top: { position: [0, 24, 0.001], up: [0, 0, -1] },
  side: { position: [18, 4, 0], up: [0, 1, 0] },
};
function setCamera(name) {
  const preset = cameraPresets[name];
  camera.up.set(...preset.up);
  camera.position.set(...preset.position);
  controls.target.set(0, name === "top" ? 0 : 3, 0);
  controls.update();
}

function resize() {
  const width = host.clientWidth;
  const height = host.clientHeight;
  renderer.setSize(width, height);
  labels.setSize(width, height);
  camera.aspect = width / Math.max(height, 1);
  camera.updateProjectionMatrix();
}
window.addEventListener("resize", resize);

// --- The panel ----------------------------------------------------------------------------

const recordsPane = document.getElementById("records");
function fixed(value, decimals) { return Number(value).toFixed(decimals); }
// Writes a text only when it changed: the page then lays out only what moved.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function makePanel(kind, n) {
  const panel = document.createElement("div");
  panel.className = "record " + kind;
  panel.dataset.kind = kind;
  panel.dataset.record = String(n);
  panel.innerHTML = `<h3><span class="name">${kind} ${n}</span><span class="state"></span></h3>` +
    (kind === "tracker"
      ? `<table><tr><td>x</td><td class="n x"></td><td>y</td><td class="n y"></td><td>z</td><td class="n z"></td><td>ft</td></tr>` +
        `<tr><td>az</td><td class="n azim"></td><td>el</td><td class="n elev"></td><td>roll</td><td class="n roll"></td><td>deg</td></tr></table>`
      : `<div class="buttons"></div><div class="valuators"></div>`) +
    `<div class="health"></div>`;
  const empty = recordsPane.querySelector(".empty");
  if (empty) empty.remove();
  // Trackers first, then controllers, each by number.
  const order = (kind === "tracker" ? 0 : 1000) + n;
  panel.dataset.order = String(order);
  const after = [...recordsPane.children].find((p) => Number(p.dataset.order) > order);
  recordsPane.insertBefore(panel, after || null);
  return panel;
}

function drawControllerParts(panel, r) {
  const buttons = panel.querySelector(".buttons");
  const highest = Math.max(8, ...r.buttons);
  while (buttons.children.length < highest) {
    const b = document.createElement("span");
    b.className = "button";
    b.textContent = String(buttons.children.length + 1);
    buttons.appendChild(b);
  }
  [...buttons.children].forEach((b, i) => b.classList.toggle("on", r.buttons.includes(i + 1)));
  const valuators = panel.querySelector(".valuators");
  while (valuators.children.length < r.valuators.length) {
    const v = document.createElement("div");
    v.className = "valuator";
    v.innerHTML = `<span>v${valuators.children.length + 1}</span><span class="bar"><span class="fill"></span></span><span class="v"></span>`;
    valuators.appendChild(v);
  }
  r.valuators.forEach((value, i) => {
    const row = valuators.children[i];
    const clamped = Math.max(-1, Math.min(1, value));
    const fill = row.querySelector(".fill");
    // A bar from the centre (0) toward -1 on the left or 1 on the right.
    fill.style.left = (50 + Math.min(0, clamped) * 50) + "%";
    fill.style.width = (Math.abs(clamped) * 50) + "%";
    setText(row.querySelector(".v"), fixed(value, 3));
  });
}

function drawPanel(kind, entry, now) {
  if (!entry.panel) entry.panel = makePanel(kind, entry.n);
  const panel = entry.panel;
  const r = entry.record;
  if (r && kind === "tracker") {
    for (const field of ["x", "y", "z"]) setText(panel.querySelector("." + field), fixed(r[field], 3));
    for (const field of ["azim", "elev", "roll"]) setText(panel.querySelector("." + field), fixed(r[field], 1));
  } else if (r) {
    drawControllerParts(panel, r);
  }
  const h = entry.health;
  setText(panel.querySelector(".health"), h && h.updates > 0
    ? `${fixed(h.perSecond, 1)} updates/s, longest gap ${fixed(h.longestGap, 3)} s`
    : "no update yet");
  let stateText = "no update yet";
  let stale = false;
  if (r) {
    const quiet = now - lastChange(entry);
    stale = quiet > STALE_AFTER_MS;
    // A still station is not a fault: the unit still reports it, it just has not moved.
    stateText = stale ? `no change for ${fixed(quiet / 1000, 1)} s` : "changing";
  }
  panel.classList.toggle("stale", stale);
  setText(panel.querySelector(".state"), stateText);
  if (entry.object) entry.object.tag.element.classList.toggle("stale", stale);
}

function drawHeader() {
  const run = state.run;
  if (run) {
    setText(document.getElementById("run"),
      `run ${run.state}: ${run.cycles} cycles in ${fixed(run.seconds, 1)} s, ` +
      `${run.trackers} tracker and ${run.controllers} controller records`);
  }
  setText(document.getElementById("fps"), `${figures.framesPerSecond} frames/s`);
}

function setStatus(text, bad) {
  const status = document.getElementById("status");
  status.textContent = text;
  status.classList.toggle("bad", bad);
}

// --- The event stream ---------------------------------------------------------------------

function takeRecord(map, record) {
  figures.events++;
  figures.latencyMs.push(Date.now() - record.time * 1000);
  if (figures.latencyMs.length > 100000) figures.latencyMs.splice(0, 50000);
  const entry = entryFor(map, record.record);
  // While paused the newest record waits; resume shows it.
  if (state.paused) entry.held = { record, at: performance.now() };
  else showRecord(map, entry, record, performance.now());
}

function showRecord(map, entry, record, at) {
  entry.record = record;
  entry.arrivedAt = at;
  if (map === state.trackers) placeTracker(entry, at);
}

function showHeldRecords() {
  for (const map of [state.trackers, state.controllers]) {
    for (const entry of map.values()) {
      if (entry.held) showRecord(map, entry, entry.held.record, entry.held.at);
      entry.held = null;
    }
  }
}

function takeHealth(h) {
  const entry = entryFor(h.of === "tracker" ? state.trackers : state.controllers, h.record);
  entry.health = h;
  entry.healthAt = performance.now();
}

function takeSummary(lines) {
  document.getElementById("summary").textContent = lines.join("\n");
  const cave = lines.find((line) => line.includes("CAVE COORDINATES"));
  const frame = cave && cave.includes("Unused") ? FRAMES.unit : FRAMES.cave;
  if (frame !== state.frame) {
    state.frame = frame;
    drawFrame();
  }
}

function takeMessage(text) {
  state.messages.push(text);
  if (state.messages.length > MAX_MESSAGES) state.messages.shift();
  document.getElementById("messages").textContent = state.messages.join("\n");
  document.getElementById("message-count").textContent = String(state.messages.length);
}

// --- The room survey (trackhost --survey) ---------------------------------------------------

// The survey's points in a group of their own: each surveyed point, where the device put it
// before the alignment and the arrow of that error, and once fitted the arrows of the errors
// after the alignment and after the correction, drawn arrowScale times their length.
const SURVEY_COLOURS = { surveyed: 0xf0f0f0, measured: 0xff9a3c, aligned: 0xf2d64b,
  corrected: 0x5ce08a };
let surveyGroup = null;
let surveyLegend = null;
function surveyArrow(group, from, to, scale, colour) {
  const error = new THREE.Vector3().subVectors(to, from).multiplyScalar(scale);
  const length = error.length();
  if (length < 1e-6) return;
  const head = Math.min(0.3, length * 0.3);
  group.add(new THREE.ArrowHelper(error.normalize(), from, length, colour, head, head * 0.6));
}
function drawSurvey(e) {
  state.survey = e;
  if (surveyGroup) scene.remove(surveyGroup);
  surveyGroup = new THREE.Group();
  const at = (p) => state.frame.position({ x: p[0], y: p[1], z: p[2] });
  const dot = (colour, size) => new THREE.Mesh(new THREE.SphereBufferGeometry(size, 12, 8),
    new THREE.MeshBasicMaterial({ color: colour }));
  let fitted = false;
  for (const point of e.points) {
    const surveyed = at(point.surveyed);
    const marker = dot(SURVEY_COLOURS.surveyed, 0.07);
    marker.position.copy(surveyed);
    surveyGroup.add(marker);
    if (point.measured) {
      const measured = at(point.measured);
      const seen = dot(SURVEY_COLOURS.measured, 0.05);
      seen.position.copy(measured);
      surveyGroup.add(seen);
      surveyArrow(surveyGroup, surveyed, measured, 1, SURVEY_COLOURS.measured);
    }
    if (point.aligned) {
      fitted = true;
      surveyArrow(surveyGroup, surveyed, at(point.aligned), e.arrowScale, SURVEY_COLOURS.aligned);
    }
    if (point.corrected) {
      surveyArrow(surveyGroup, surveyed, at(point.corrected), e.arrowScale,
        SURVEY_COLOURS.corrected);
    }
  }
  scene.add(surveyGroup);
  if (!surveyLegend) {
    surveyLegend = document.createElement("div");
    surveyLegend.id = "survey-legend";
    surveyLegend.style.cssText = "position:absolute;left:12px;bottom:40px;padding:6px 10px;" +
      "background:rgba(20,24,30,0.85);color:#dde;font:12px sans-serif;border-radius:4px;" +
      "pointer-events:none;line-height:1.6";
    document.body.appendChild(surveyLegend);
  }
  const swatch = (colour) => "<b style=\"color:#" + colour.toString(16).padStart(6, "0") +
    "\">&#9632;</b> ";
  const taken = e.points.filter((p) => p.measured).length;
  surveyLegend.innerHTML = "Survey: " + taken + " of " + e.points.length + " points taken<br>" +
    swatch(SURVEY_COLOURS.surveyed) + "surveyed point<br>" +
    swatch(SURVEY_COLOURS.measured) + "measured before the fit, and its error<br>" +
    (fitted ? swatch(SURVEY_COLOURS.aligned) + "error after alignment (x" + e.arrowScale + ")<br>" +
      swatch(SURVEY_COLOURS.corrected) + "error after alignment and correction (x" +
      e.arrowScale + ")" : "");
}

const handlers = {
  tracker: (e) => takeRecord(state.trackers, e),
  controller: (e) => takeRecord(state.controllers, e),
  health: takeHealth,
  run: (e) => { state.run = e; },
  setup: (e) => { document.getElementById("device").textContent = e.device; drawRoom(e.room); },
  summary: (e) => takeSummary(e.lines),
  message: (e) => takeMessage(e.text),
  survey: drawSurvey,
};

function connect() {
  const events = new EventSource("events");
  events.onopen = () => { setStatus("connected", false); };
  events.onerror = () => {
    setStatus(state.run && state.run.state === "ended"
      ? "trackhost has ended its run"
      : "no connection to trackhost (retrying)", true);
  };
  events.onmessage = (message) => {
    const event = JSON.parse(message.data);
    const handler = handlers[event.kind];
    if (handler) handler(event);
  };
}

// --- The frame loop -----------------------------------------------------------------------

let lastPanel = 0;
let frameCount = 0;
let frameCountStart = performance.now();
function animate(now) {
  requestAnimationFrame(animate);
  figures.frames++;
  frameCount++;
  if (now - frameCountStart >= 1000) {
    figures.framesPerSecond = Math.round((frameCount * 1000) / (now - frameCountStart));
    frameCount = 0;
    frameCountStart = now;
  }
  if (!state.paused) {
    for (const entry of state.trackers.values()) if (entry.object) drawTrail(entry.object.trail, now);
    if (now - lastPanel >= PANEL_EVERY_MS) {
      lastPanel = now;
      for (const entry of state.trackers.values()) drawPanel("tracker", entry, now);
      for (const entry of state.controllers.values()) drawPanel("controller", entry, now);
      drawHeader();
    }
  }
  controls.update();
  renderer.render(scene, camera);
  labels.render(scene, camera);
}

document.querySelectorAll("[data-camera]").forEach((button) =>
  button.addEventListener("click", () => setCamera(button.dataset.camera)));
document.getElementById("pause").addEventListener("click", (click) => {
  state.paused = !state.paused;
  if (!state.paused) showHeldRecords();
  click.target.textContent = state.paused ? "Resume" : "Pause";
  setStatus(state.paused ? "paused (the run goes on)" : "connected", false);
});

drawFrame();
drawRoom(null);
resize();
setCamera("front");
connect();
requestAnimationFrame(animate);
