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
const MAX_MESSAGES = 2000;    // as many as trackhost keeps
const RETRY_FIRST_MS = 1000;  // a refused event stream is asked for again after 1, 2, 4 ... s
const RETRY_MOST_MS = 15000;
const DEFAULT_ROOM = { width: 20, height: 8, depth: 20 };  // what the cameras frame without --view-room
const DEG = Math.PI / 180;
const AXIS_COLOURS = [0xff6b6b, 0x6bdc6b, 0x6ba8ff];        // x, y, z; view.css has the same
const TRAIL_COLOUR = 0xd58cff;                              // apart from every axis colour

// The messages' printer prefix: "Jan 01 19:07:03 name[22519]: INFO: ..." (date and process
// id only when the printer adds them).
const DATE_AND_PID = /^[A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d (\S+?)\[\d+\]: /;
const LEVEL = /^(?:.*?: )?(INFO|ERROR|WARNING|DEBUG): /;
function withoutDateAndPid(line) { return line.replace(DATE_AND_PID, "$1: "); }
function withoutPrefix(line) {
  const match = LEVEL.exec(line);
  return match ? line.slice(match[0].length) : line;
}
function levelOf(line) {
  const match = LEVEL.exec(line);
  return match ? match[1] : "";
}

// --- What the page knows of the run ------------------------------------------------------

function freshRun() {
  return {
    id: null,              // the run's id from its setup event
    device: "",
    up: "+y",              // the host frame's axis drawn up (trackhost --view-up)
    upGiven: false,
    room: null,
    cave: false,           // the summary says CAVE COORDINATES: Used
    trackerStation: new Map(),     // tracker record -> station, from the summary
    controllerStation: new Map(),  // controller record -> station
    trackers: new Map(),   // record number -> entry
    controllers: new Map(),
    run: null,             // the latest run event
    messages: [],          // { number, text, level }
    nextMessage: 0,        // the number of the next message expected
  };
}

const state = { paused: false, connection: "connecting", retryInMs: 0 };
let run = freshRun();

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
//
// The scene's own axes are three's: y up. The host frame is a group turned so that its up
// axis (--view-up) points up; everything placed by host coordinates goes into one of its
// layers, and each layer is emptied, labels and all, when a new run starts. The room and the
// floor (the plane where the up coordinate is 0) stand in the scene itself.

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
const camera = new THREE.PerspectiveCamera(45, 1, 0.05, 2000);
const controls = new OrbitControls(camera, renderer.domElement);

const hostFrame = new THREE.Group();
scene.add(hostFrame);
const layers = {};
// A group of objects in the host frame, such as "axes" or "trackers".
function layer(name) {
  if (!layers[name]) {
    layers[name] = new THREE.Group();
    layers[name].name = name;
    hostFrame.add(layers[name]);
  }
  return layers[name];
}
const roomLayer = new THREE.Group();
scene.add(roomLayer);

const allLabels = new Set();  // every label on the page, for the overlap pass
function label(text, className) {
  const element = document.createElement("div");
  element.className = "label " + className;
  const inner = document.createElement("span");
  inner.textContent = text;
  element.appendChild(inner);
  const object = new CSS2DObject(element);
  object.inner = inner;
  allLabels.add(object);
  return object;
}
function setLabelText(object, text) {
  if (object.inner.textContent !== text) {
    object.inner.textContent = text;
    object.size = null;
  }
}

// Removes object from its parent with every label inside it: three only takes a label's
// element off the page when the label itself is removed, not a group that holds it.
function discard(object) {
  if (!object) return;
  object.traverse((part) => {
    if (part instanceof CSS2DObject) {
      part.element.remove();
      allLabels.delete(part);
    }
    if (part.geometry) part.geometry.dispose();
    if (part.material) part.material.dispose();
  });
  if (object.parent) object.parent.remove(object);
}
function emptyLayer(name) {
  const group = layer(name);
  for (const child of [...group.children]) discard(child);
}

const AXES = { x: new THREE.Vector3(1, 0, 0), y: new THREE.Vector3(0, 1, 0), z: new THREE.Vector3(0, 0, 1) };
// The host frame's up axis as a vector of that frame: "+y" -> (0, 1, 0), "-z" -> (0, 0, -1).
function upVector(up) {
  const axis = AXES[up[1]] || AXES.y;
  return axis.clone().multiplyScalar(up[0] === "-" ? -1 : 1);
}
function heightOf(position) { return position.dot(upVector(run.up)); }

// The labels of the three axes: what is known, no more. CAVE axes have names of their own
// when they are drawn with y up, as they are meant to be.
function axisNames() {
  if (run.cave && run.up === "+y") return ["x (right)", "y (up)", "z (toward viewer)"];
  return ["x", "y", "z"].map((name) => {
    if (run.up[1] !== name) return name;
    return `${name} (${run.up[0] === "+" ? "up" : "down"})`;
  });
}

function frameNote() {
  const axes = run.cave && run.up === "+y"
    ? "CAVE axes, x to the right, y up, z toward the viewer"
    : `the host's x, y, z as they are (right-handed), ${run.up} drawn up`;
  const how = run.upGiven ? `trackhost --view-up ${run.up}` : "choose another up axis with trackhost --view-up AXIS";
  return `Host frame: ${axes} (${how}); the floor is where the up coordinate is 0; grid lines 1 ft apart.`;
}

function drawFrame() {
  hostFrame.quaternion.setFromUnitVectors(upVector(run.up), AXES.y);
  emptyLayer("axes");
  const names = axisNames();
  const length = Math.max(3, roomSpan() / 6);
  ["x", "y", "z"].forEach((name, i) => {
    const direction = AXES[name];
    layer("axes").add(new THREE.ArrowHelper(direction, new THREE.Vector3(), length, AXIS_COLOURS[i],
      length * 0.12, length * 0.07));
    const text = label(names[i], "axis-label axis-" + name);
    text.position.copy(direction).multiplyScalar(length * 1.25);
    layer("axes").add(text);
  });
  document.getElementById("frame-note").textContent = frameNote();
}

function roomSize() { return run.room || DEFAULT_ROOM; }
function roomSpan() { const r = roomSize(); return Math.max(r.width, r.depth, r.height); }

function drawRoom() {
  for (const child of [...roomLayer.children]) discard(child);
  const room = roomSize();
  const span = Math.ceil(Math.max(room.width, room.depth));
  roomLayer.add(new THREE.GridHelper(span, span, 0x56606e, 0x2f3641));
  if (run.room) {
    const box = new THREE.BoxBufferGeometry(room.width, room.height, room.depth);
    const edges = new THREE.LineSegments(new THREE.EdgesGeometry(box),
      new THREE.LineBasicMaterial({ color: 0x8a96a8 }));
    edges.position.y = room.height / 2;
    roomLayer.add(edges);
    const wall = new THREE.MeshBasicMaterial({ color: 0x4a6a9a, transparent: true, opacity: 0.08,
      side: THREE.DoubleSide, depthWrite: false });
    const walls = new THREE.Mesh(box, wall);
    walls.position.y = room.height / 2;
    roomLayer.add(walls);
  }
}

// The size of a tracker's body: readable in any room, a little under a foot in a 10 ft one.
function bodyScale() { return Math.min(3, Math.max(0.8, roomSpan() / 6)); }

// One tracker: a body with its own axis triad, a cone on its -z side (the direction a
// sensor faces at azimuth 0 in CAVE axes), its name, and a trail.
function makeTrackerObject(n) {
  const s = bodyScale();
  const group = new THREE.Group();
  const body = new THREE.Mesh(new THREE.BoxBufferGeometry(0.36 * s, 0.24 * s, 0.5 * s),
    new THREE.MeshLambertMaterial({ color: 0xd9dde3 }));
  group.add(body);
  const nose = new THREE.Mesh(new THREE.ConeBufferGeometry(0.14 * s, 0.4 * s, 16),
    new THREE.MeshLambertMaterial({ color: 0xffd24a }));
  nose.rotation.x = -Math.PI / 2;  // the cone's tip from +y to -z
  nose.position.z = -0.45 * s;
  nose.name = "forward";
  group.add(nose);
  group.add(new THREE.AxesHelper(0.9 * s));
  const tag = label(trackerName(n), "record-label");
  tag.position.set(0, 0.45 * s, 0);
  group.add(tag);
  layer("trackers").add(group);

  const positions = new Float32Array(TRAIL_POINTS * 3);
  const colours = new Float32Array(TRAIL_POINTS * 3);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("color", new THREE.BufferAttribute(colours, 3));
  geometry.setDrawRange(0, 0);
  const line = new THREE.Line(geometry, new THREE.LineBasicMaterial({ vertexColors: true }));
  line.frustumCulled = false;
  layer("trails").add(line);
  return { group, body, tag, wand: null, line, trail: { points: [], geometry, positions, colours } };
}

// A wand on the body of the tracker of its station: a grip with a light per button.
function makeWand(count) {
  const s = bodyScale();
  const wand = new THREE.Group();
  wand.add(new THREE.Mesh(new THREE.CylinderBufferGeometry(0.07 * s, 0.09 * s, 0.6 * s, 12),
    new THREE.MeshLambertMaterial({ color: 0x5d6775 })).rotateX(Math.PI / 2));
  wand.position.y = 0.2 * s;
  const buttons = [];
  for (let k = 0; k < count; ++k) {
    const light = new THREE.Mesh(new THREE.SphereBufferGeometry(0.045 * s, 10, 8),
      new THREE.MeshBasicMaterial({ color: 0x3a404a }));
    light.position.set(((k % 2) - 0.5) * 0.09 * s, 0.09 * s, (Math.floor(k / 2) - count / 4) * 0.1 * s);
    light.name = "button " + (k + 1);
    wand.add(light);
    buttons.push(light);
  }
  return { wand, buttons };
}
const BUTTON_ON = new THREE.Color(0xffd24a);
const BUTTON_OFF = new THREE.Color(0x3a404a);

const trailColour = new THREE.Color(TRAIL_COLOUR);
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

// The host's position and its rotation Ry(azim) Rx(elev) Rz(roll), in the host frame.
function placeTracker(entry, now) {
  if (!entry.object) entry.object = makeTrackerObject(entry.n);
  const r = entry.record;
  const position = new THREE.Vector3(r.x, r.y, r.z);
  entry.object.group.position.copy(position);
  entry.object.group.setRotationFromEuler(new THREE.Euler(r.elev * DEG, r.azim * DEG, r.roll * DEG, "YXZ"));
  entry.object.trail.points.push({ t: now, v: position });
}

// --- Stations: which tracker and which controller come from one ---------------------------

// "TRACKER ORDER         : <Real tra> -> <Output tra>" and its continuation lines
// ": 1->1 2->2" give station -> record.
function readOrder(lines, labelText) {
  const order = new Map();
  const at = lines.findIndex((line) => line.startsWith(labelText));
  if (at < 0) return order;
  for (let k = at + 1; k < lines.length && /^ +: /.test(lines[k]); ++k) {
    const body = lines[k].replace(/^ +: /, "").replace(/^\d+: /, "");
    for (const match of body.matchAll(/(\d+)->(\d+)/g)) order.set(Number(match[2]), Number(match[1]));
  }
  return order;
}
function trackerName(n) {
  const station = run.trackerStation.get(n);
  const controller = controllerOnTracker(n);
  return `tracker ${n}` + (controller ? ` + controller ${controller}` : "") +
    (station ? ` (station ${station})` : "");
}
function controllerName(n) {
  const station = run.controllerStation.get(n);
  return `controller ${n}` + (station ? ` (station ${station})` : "");
}
function trackerOfController(n) {
  const station = run.controllerStation.get(n);
  if (!station) return 0;
  for (const [tracker, s] of run.trackerStation) if (s === station) return tracker;
  return 0;
}
function controllerOnTracker(n) {
  for (const c of run.controllerStation.keys()) if (trackerOfController(c) === n) return c;
  return 0;
}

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
  panel.innerHTML = `<h3><span class="name"></span><span class="state"></span></h3>` +
    (kind === "tracker"
      ? `<table><tr><td>x</td><td class="n x"></td><td>y</td><td class="n y"></td><td>z</td><td class="n z"></td><td>ft</td></tr>` +
        `<tr><td>az</td><td class="n azim"></td><td>el</td><td class="n elev"></td><td>roll</td><td class="n roll"></td><td>deg</td></tr></table>` +
        `<div class="height"></div>`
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

function drawControllerParts(panel, entry) {
  const r = entry.record;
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

// The wand's lights on its tracker's body follow the buttons.
function drawWand(controller, entry) {
  const tracker = run.trackers.get(trackerOfController(controller));
  if (!tracker || !tracker.object || !entry.record) return;
  const object = tracker.object;
  const count = Math.max(6, ...entry.record.buttons);
  if (!object.wand || object.wand.buttons.length < count) {
    if (object.wand) discard(object.wand.wand);
    object.wand = makeWand(count);
    object.group.add(object.wand.wand);
    setLabelText(object.tag, trackerName(tracker.n));
  }
  object.wand.buttons.forEach((light, i) =>
    light.material.color.copy(entry.record.buttons.includes(i + 1) ? BUTTON_ON : BUTTON_OFF));
}

function healthText(h) {
  if (!h || h.updates === 0) return "no update yet";
  return `${fixed(h.lastSecond, 1)} updates/s over the last second (${fixed(h.perSecond, 1)} on average), ` +
    `longest gap ${fixed(h.longestGap, 3)} s`;
}

function drawPanel(kind, entry, now) {
  if (!entry.panel) entry.panel = makePanel(kind, entry.n);
  const panel = entry.panel;
  setText(panel.querySelector(".name"), kind === "tracker" ? trackerName(entry.n) : controllerName(entry.n));
  const r = entry.record;
  if (r && kind === "tracker") {
    for (const field of ["x", "y", "z"]) setText(panel.querySelector("." + field), fixed(r[field], 3));
    for (const field of ["azim", "elev", "roll"]) setText(panel.querySelector("." + field), fixed(r[field], 1));
    setText(panel.querySelector(".height"), `${fixed(heightOf(new THREE.Vector3(r.x, r.y, r.z)), 2)} ft above the floor`);
  } else if (r) {
    drawControllerParts(panel, entry);
  }
  setText(panel.querySelector(".health"), healthText(entry.health));
  let stateText = "no update yet";
  let stale = false;
  const runState = run.run ? run.run.state : "starting";
  if (r && (runState === "stopping" || runState === "ended")) {
    // The cycles are over: a record that stopped changing now is no news.
    stateText = runState === "stopping" ? "stopping" : "run ended";
  } else if (r) {
    const quiet = now - lastChange(entry);
    stale = quiet > STALE_AFTER_MS;
    // A still station is not a fault: the unit still reports it, it just has not moved.
    stateText = stale ? `no change for ${fixed(quiet / 1000, 1)} s` : "changing";
  }
  panel.classList.toggle("stale", stale);
  setText(panel.querySelector(".state"), stateText);
  if (entry.object) entry.object.tag.element.classList.toggle("stale", stale);
}

// --- The ruler ------------------------------------------------------------------------------

const rulerFrom = document.getElementById("ruler-from");
const rulerTo = document.getElementById("ruler-to");
const rulerText = document.getElementById("ruler-distance");
function drawRulerChoices() {
  const numbers = [...run.trackers.values()].filter((e) => e.record).map((e) => e.n).sort((a, b) => a - b);
  for (const select of [rulerFrom, rulerTo]) {
    const have = [...select.options].map((o) => Number(o.value)).filter((v) => v > 0);
    if (have.join() === numbers.join()) continue;
    const chosen = select.value;
    select.innerHTML = `<option value="0">tracker…</option>` +
      numbers.map((n) => `<option value="${n}">tracker ${n}</option>`).join("");
    select.value = numbers.includes(Number(chosen)) ? chosen : "0";
  }
}
let rulerLine = null;
function drawRuler() {
  drawRulerChoices();
  const a = run.trackers.get(Number(rulerFrom.value));
  const b = run.trackers.get(Number(rulerTo.value));
  if (!a || !b || !a.record || !b.record || a === b) {
    setText(rulerText, "pick two trackers");
    if (rulerLine) { discard(rulerLine); rulerLine = null; }
    return;
  }
  const p = new THREE.Vector3(a.record.x, a.record.y, a.record.z);
  const q = new THREE.Vector3(b.record.x, b.record.y, b.record.z);
  setText(rulerText, `${fixed(p.distanceTo(q), 2)} ft apart`);
  if (!rulerLine) {
    const geometry = new THREE.BufferGeometry().setFromPoints([p, q]);
    rulerLine = new THREE.Line(geometry, new THREE.LineDashedMaterial({ color: 0xffffff, dashSize: 0.2, gapSize: 0.12 }));
    rulerLine.frustumCulled = false;
    layer("ruler").add(rulerLine);
  }
  rulerLine.geometry.setFromPoints([p, q]);
  rulerLine.computeLineDistances();
}
rulerFrom.addEventListener("change", drawRuler);
rulerTo.addEventListener("change", drawRuler);

// --- Cameras ---------------------------------------------------------------------------------

// Looks along direction (from the camera to the target) at the box of centre and size, from
// just far enough that each of its corners is in the picture.
function frameBox(centre, size, direction, up) {
  const forward = direction.clone().normalize();
  const right = new THREE.Vector3().crossVectors(forward, up).normalize();
  const upward = new THREE.Vector3().crossVectors(right, forward);
  const tanVertical = Math.tan((camera.fov * DEG) / 2);
  const tanHorizontal = tanVertical * camera.aspect;
  let distance = 1;
  for (const sx of [-0.5, 0.5]) for (const sy of [-0.5, 0.5]) for (const sz of [-0.5, 0.5]) {
    const corner = new THREE.Vector3(sx * size.x, sy * size.y, sz * size.z);
    const along = corner.dot(forward);
    distance = Math.max(distance, along + Math.abs(corner.dot(right)) / tanHorizontal,
      along + Math.abs(corner.dot(upward)) / tanVertical);
  }
  distance *= 1.06;
  const radius = 0.5 * size.length();
  camera.up.copy(up);
  camera.position.copy(centre).addScaledVector(forward, -distance);
  camera.near = Math.max(0.05, (distance - radius) / 50);
  camera.far = distance * 4 + radius * 4;
  camera.updateProjectionMatrix();
  controls.target.copy(centre);
  controls.update();
}

const VIEWS = {
  front: { direction: new THREE.Vector3(0, -0.25, -1).normalize(), up: new THREE.Vector3(0, 1, 0) },
  top: { direction: new THREE.Vector3(0, -1, 0), up: new THREE.Vector3(0, 0, -1) },
  side: { direction: new THREE.Vector3(-1, -0.25, 0).normalize(), up: new THREE.Vector3(0, 1, 0) },
};
let cameraName = "front";
function setCamera(name) {
  cameraName = name;
  if (name === "fit") {
    fitTrackers();
    return;
  }
  const room = roomSize();
  const view = VIEWS[name];
  frameBox(new THREE.Vector3(0, room.height / 2, 0), new THREE.Vector3(room.width, room.height, room.depth),
    view.direction, view.up);
}
function trackerBox() {
  const box = new THREE.Box3();
  for (const entry of run.trackers.values()) {
    if (entry.object && entry.record) box.expandByPoint(entry.object.group.getWorldPosition(new THREE.Vector3()));
  }
  return box;
}
// From the front, close enough that the trackers fill the picture.
function fitTrackers() {
  const box = trackerBox();
  if (box.isEmpty()) {
    setCamera("front");
    return;
  }
  const size = box.getSize(new THREE.Vector3()).addScalar(2 * bodyScale());
  frameBox(box.getCenter(new THREE.Vector3()), size, VIEWS.front.direction, VIEWS.front.up);
  cameraName = "fit";
}

function resize() {
  const width = host.clientWidth;
  const height = host.clientHeight;
  renderer.setSize(width, height);
  labels.setSize(width, height);
  camera.aspect = width / Math.max(height, 1);
  camera.updateProjectionMatrix();
}
window.addEventListener("resize", () => { resize(); setCamera(cameraName); });

// --- Labels that do not sit on one another ------------------------------------------------

// Each label keeps the place three gives it unless an earlier one (higher on the screen)
// is there; then it moves down just below it.
const projected = new THREE.Vector3();
function spreadLabels() {
  const width = host.clientWidth;
  const height = host.clientHeight;
  const shown = [];
  for (const object of allLabels) {
    if (!object.element.isConnected || object.element.style.display === "none") continue;
    if (!object.size) object.size = { w: object.inner.offsetWidth + 6, h: object.inner.offsetHeight + 2 };
    projected.setFromMatrixPosition(object.matrixWorld).project(camera);
    if (projected.z > 1) continue;
    shown.push({ object, x: (projected.x * 0.5 + 0.5) * width, y: (-projected.y * 0.5 + 0.5) * height });
  }
  shown.sort((a, b) => a.y - b.y || a.x - b.x);
  const placed = [];
  for (const item of shown) {
    const { w, h } = item.object.size;
    let top = item.y - h / 2;
    for (let moved = true; moved;) {
      moved = false;
      for (const other of placed) {
        if (Math.abs(item.x - other.x) < (w + other.w) / 2 && top < other.top + other.h && top + h > other.top) {
          top = other.top + other.h;
          moved = true;
        }
      }
    }
    placed.push({ x: item.x, top, w, h });
    const shift = `translateY(${Math.round(top - (item.y - h / 2))}px)`;
    if (item.object.inner.style.transform !== shift) item.object.inner.style.transform = shift;
  }
}

// --- Header, status, banner, messages -----------------------------------------------------

function drawHeader() {
  const r = run.run;
  setText(document.getElementById("run"), r
    ? `${r.cycles} cycles in ${fixed(r.seconds, 1)} s, ${r.trackers} tracker and ${r.controllers} controller records`
    : "");
  setText(document.getElementById("fps"), `${figures.framesPerSecond} frames/s`);
}

// What the status says, from the connection and the run's state.
function statusOf() {
  const r = run.run;
  if (state.connection === "full") {
    return { text: `the view is full: trackhost serves 8 pages at once; close one of them (asking again in ${Math.ceil(state.retryInMs / 1000)} s)`, tone: "bad" };
  }
  if (r && r.state === "ended") {
    const waiting = state.connection === "open" ? "" : "; waiting for a new run";
    if (r.failedStep) return { text: `the run failed at ${r.failedStep}${waiting}`, tone: "bad" };
    return { text: `trackhost has ended its run${waiting}`, tone: "done" };
  }
  if (state.connection === "connecting") return { text: "connecting to trackhost…", tone: "" };
  if (state.connection === "lost") return { text: "no connection to trackhost (retrying)", tone: "bad" };
  if (state.paused) return { text: "paused (the run goes on)", tone: "" };
  if (!r || r.state === "starting") return { text: "connected: the device is starting", tone: "" };
  if (r.state === "stopping") return { text: "stopping: the data cycles are over and the device is being stopped", tone: "" };
  return { text: "running", tone: "good" };
}
function drawStatus() {
  const status = document.getElementById("status");
  const { text, tone } = statusOf();
  setText(status, text);
  status.dataset.tone = tone;
  drawBanner();
}

// A failed run: the step and the device's ERROR lines, where nobody can miss them.
function drawBanner() {
  const banner = document.getElementById("banner");
  const r = run.run;
  if (!r || r.state !== "ended" || !r.failedStep) {
    banner.hidden = true;
    return;
  }
  const errors = run.messages.filter((m) => m.level === "ERROR").map((m) => m.text);
  setText(banner.querySelector(".title"), `The run failed at ${r.failedStep}.`);
  setText(banner.querySelector(".lines"), errors.length ? errors.join("\n") : "No ERROR lines came; see the messages.");
  banner.hidden = false;
}

const messagesElement = document.getElementById("messages");
function takeMessage(e) {
  // A stream that starts again within the run sends what the page may have had.
  if (e.number !== undefined && e.number < run.nextMessage) return;
  run.nextMessage = (e.number ?? run.nextMessage) + 1;
  const text = withoutDateAndPid(e.text);
  const message = { number: e.number, text, level: levelOf(text) };
  run.messages.push(message);
  if (run.messages.length > MAX_MESSAGES) {
    run.messages.shift();
    messagesElement.firstChild?.remove();
  }
  const line = document.createElement("div");
  line.className = "message" + (message.level === "ERROR" ? " error" : message.level === "WARNING" ? " warning" : "");
  line.textContent = text;
  messagesElement.appendChild(line);
  messagesElement.scrollTop = messagesElement.scrollHeight;
  setText(document.getElementById("message-count"), String(run.messages.length));
  if (message.level === "ERROR" || message.level === "WARNING") document.getElementById("messages-pane").open = true;
  if (message.level === "ERROR") drawBanner();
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
  if (map === run.trackers) placeTracker(entry, at);
  else drawWand(entry.n, entry);
}

function showHeldRecords() {
  for (const map of [run.trackers, run.controllers]) {
    for (const entry of map.values()) {
      if (entry.held) showRecord(map, entry, entry.held.record, entry.held.at);
      entry.held = null;
    }
  }
}

function takeHealth(h) {
  const entry = entryFor(h.of === "tracker" ? run.trackers : run.controllers, h.record);
  entry.health = h;
  entry.healthAt = performance.now();
}

function takeSummary(lines) {
  const plain = lines.map(withoutPrefix);
  document.getElementById("summary").textContent = plain.join("\n");
  const cave = plain.find((line) => line.startsWith("CAVE COORDINATES"));
  run.cave = Boolean(cave && /: Used/.test(cave));
  run.trackerStation = readOrder(plain, "TRACKER ORDER");
  run.controllerStation = readOrder(plain, "CONTROLLER ORDER");
  drawFrame();
  for (const entry of run.trackers.values()) if (entry.object) setLabelText(entry.object.tag, trackerName(entry.n));
}

// A new run on the same port: nothing of the last one stays, not a record, a label or a line.
function startRun(setup) {
  for (const entry of run.trackers.values()) if (entry.panel) entry.panel.remove();
  for (const entry of run.controllers.values()) if (entry.panel) entry.panel.remove();
  for (const name of Object.keys(layers)) emptyLayer(name);
  rulerLine = null;
  recordsPane.innerHTML = `<p class="empty">No records yet.</p>`;
  messagesElement.textContent = "";
  document.getElementById("summary").textContent = "";
  setText(document.getElementById("message-count"), "0");
  run = freshRun();
  run.id = setup.run;
  run.device = setup.device;
  run.up = setup.up || "+y";
  run.upGiven = Boolean(setup.upGiven);
  run.room = setup.room;
  document.getElementById("device").textContent = setup.device;
  drawRoom();
  drawFrame();
  drawRuler();
  setCamera(cameraName === "fit" ? "front" : cameraName);
}

// --- The room survey (trackhost --survey) ---------------------------------------------------

// The survey's points in a group of their own: each surveyed point, where the device put it
// before the alignment and the arrow of that error, and once fitted the arrows of the errors
// after the alignment and after the correction, drawn arrowScale times their length.
const SURVEY_COLOURS = { surveyed: 0xf0f0f0, measured: 0xff9a3c, aligned: 0xf2d64b,
  corrected: 0x5ce08a };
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
  const surveyGroup = layer("survey");
  while (surveyGroup.children.length > 0) surveyGroup.remove(surveyGroup.children[0]);
  const at = (p) => new THREE.Vector3(p[0], p[1], p[2]);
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
  tracker: (e) => takeRecord(run.trackers, e),
  controller: (e) => takeRecord(run.controllers, e),
  health: takeHealth,
  run: (e) => { run.run = e; drawStatus(); },
  setup: (e) => { if (e.run !== run.id) startRun(e); },
  summary: (e) => takeSummary(e.lines),
  message: takeMessage,
  survey: drawSurvey,
};

let retryDelay = RETRY_FIRST_MS;
let retryAt = 0;
function connect() {
  const events = new EventSource("events");
  events.onopen = () => {
    state.connection = "open";
    retryDelay = RETRY_FIRST_MS;
    drawStatus();
  };
  events.onerror = () => {
    if (events.readyState === EventSource.CLOSED) {
      // Refused (503: as many pages as trackhost serves are open). The browser does not ask
      // again after a refusal, so the page does, less and less often.
      events.close();
      state.connection = "full";
      retryAt = performance.now() + retryDelay;
      setTimeout(connect, retryDelay);
      retryDelay = Math.min(retryDelay * 2, RETRY_MOST_MS);
    } else {
      // The browser reconnects by itself and names the last event it had.
      state.connection = "lost";
    }
    drawStatus();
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
    for (const entry of run.trackers.values()) if (entry.object) drawTrail(entry.object.trail, now);
    if (now - lastPanel >= PANEL_EVERY_MS) {
      lastPanel = now;
      for (const entry of run.trackers.values()) drawPanel("tracker", entry, now);
      for (const entry of run.controllers.values()) drawPanel("controller", entry, now);
      drawRuler();
      drawHeader();
      if (state.connection === "full") {
        state.retryInMs = Math.max(0, retryAt - now);
        drawStatus();
      }
    }
  }
  controls.update();
  renderer.render(scene, camera);
  labels.render(scene, camera);
  spreadLabels();
}

document.querySelectorAll("[data-camera]").forEach((button) =>
  button.addEventListener("click", () => setCamera(button.dataset.camera)));
document.getElementById("pause").addEventListener("click", (click) => {
  state.paused = !state.paused;
  if (!state.paused) showHeldRecords();
  click.target.textContent = state.paused ? "Resume" : "Pause";
  drawStatus();
});

window.trackView = {
  state, figures, camera, scene, hostFrame, layer,
  // The error arrows of the room survey's drawing (trackhost --survey), for the tests.
  surveyArrows: () => layer("survey").children.filter((c) => c instanceof THREE.ArrowHelper).length,
  get run() { return run; },
  // Where a tracker's body is drawn, in the scene's axes (y up).
  trackerInScene(n) {
    const entry = run.trackers.get(n);
    return entry && entry.object ? entry.object.group.getWorldPosition(new THREE.Vector3()).toArray() : null;
  },
  // The screen's pixels of a point of the scene.
  onScreen(point) {
    const p = new THREE.Vector3(...point).project(camera);
    const box = host.getBoundingClientRect();
    return [box.left + (p.x * 0.5 + 0.5) * box.width, box.top + (-p.y * 0.5 + 0.5) * box.height, p.z];
  },
};

resize();
drawRoom();
drawFrame();
setCamera("front");
connect();
requestAnimationFrame(animate);
