// Browser tests of trackhost's live view: the installed trackhost (or trackhost.exe under
// Wine) runs the simulator with --view, and the system's Chromium, driven by puppeteer-core,
// loads the page and checks what a person would see.
//
//   node view-test.mjs --trackhost PATH --artefacts DIR --name NAME [--wine RUNNER] [--figures]
//
// --wine RUNNER  run trackhost through RUNNER (scripts/wine-run.sh); paths get drive Z:
// --figures      instead of the checks: latency, frame rate and CPU figures with eight
//                trackers and eight wands, written to DIR/figures-NAME.json
// Chromium is found as $CHROMIUM or as chromium on PATH.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchChromium } from "./chromium.mjs";
import { check, hostPathOf, loadPuppeteer, readOptions, tally, trackhostCommand } from "./harness.mjs";

const puppeteer = await loadPuppeteer("view-test");

const here = path.dirname(fileURLToPath(import.meta.url));
const options = readOptions("view-test", ["trackhost", "artefacts", "name"], ["figures"]);
const hostPath = hostPathOf(options);

// --- Helpers ----------------------------------------------------------------------------

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts trackhost; resolves its output and exit status when it ends. With cpu, the
// process runs under bash, whose "times" gives the CPU seconds of its children.
function startTrackhost(args, { cpu = false } = {}) {
  const command = trackhostCommand(options, args);
  const child = cpu
    ? spawn("bash", ["-c", '"$@"; status=$?; times; exit $status', "bash", ...command])
    : spawn(command[0], command.slice(1));
  const run = { child, output: "", waiters: [] };
  const take = (chunk) => {
    run.output += chunk.toString();
    run.waiters = run.waiters.filter((w) => !w(run.output));
  };
  child.stdout.on("data", take);
  child.stderr.on("data", take);
  run.ended = new Promise((resolve) => child.on("close", (status) => resolve(status)));
  // Resolves the first match of pattern in the output, or rejects after ms.
  run.waitFor = (pattern, ms) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no "${pattern}" in trackhost's output within ${ms} ms:\n${run.output}`)), ms);
    const waiter = (text) => {
      const match = text.match(pattern);
      if (match) { clearTimeout(timer); resolve(match); }
      return match;
    };
    if (!waiter(run.output)) run.waiters.push(waiter);
  });
  return run;
}

async function openView(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("requestfailed", (request) => problems.push("request failed: " + request.url()));
  await page.goto(url, { waitUntil: "load" });
  return { page, problems };
}

function scenario(name) {
  return [hostPath(path.join(here, "scenarios", name + ".txt")), hostPath(path.join(here, "scenarios", name + ".cfg"))];
}

// A shipped example as installed beside trackhost: its scenario and its configuration.
function example(name) {
  const folder = path.join(path.dirname(options.trackhost), "examples");
  return [hostPath(path.join(folder, "scenarios", name + ".txt")), hostPath(path.join(folder, name + ".cfg"))];
}

const VIEW_OPEN = /view: open (http:\/\/[\d.]+:\d+\/) in a browser/;

// Ends a trackhost run as Ctrl+C would, and waits for it.
async function endRun(run) {
  run.child.kill("SIGINT");
  const hard = setTimeout(() => run.child.kill("SIGKILL"), 15000);
  const status = await run.ended;
  clearTimeout(hard);
  return status;
}

// A part of the checks: its failure is counted and the next part runs.
async function part(name, fn) {
  console.log(`--- ${name}`);
  try {
    await fn();
  } catch (error) {
    console.log("FAIL " + name + ": " + (error.stack || error));
    tally.failures++;
  }
}

async function statusText(page) { return page.$eval("#status", (e) => e.textContent); }

// A plain GET with the Host header given; resolves status and body.
function rawGet(url, hostHeader, target = "/") {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const request = http.request({ host: hostname, port, path: target, headers: { Host: hostHeader } }, (response) => {
      let body = "";
      response.on("data", (chunk) => { body += chunk; });
      response.on("end", () => resolve({ status: response.statusCode, body }));
    });
    request.on("error", reject);
    request.end();
  });
}

// An event stream held open by a script, taking one of the view's places.
function holdStream(url) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const request = http.get({ host: hostname, port, path: "/events", headers: { Host: `${hostname}:${port}` } }, (response) => {
      response.on("data", () => {});
      resolve({ status: response.statusCode, close: () => request.destroy() });
    });
    request.on("error", reject);
  });
}

// Labels on screen that cover one another: pairs of their texts.
async function overlappingLabels(page) {
  return page.$$eval(".label > span", (spans) => {
    const boxes = spans.map((s) => ({ text: s.textContent, box: s.getBoundingClientRect() }))
      .filter((b) => b.box.width > 0 && b.box.height > 0);
    const pairs = [];
    for (let i = 0; i < boxes.length; ++i) for (let k = i + 1; k < boxes.length; ++k) {
      const a = boxes[i].box;
      const b = boxes[k].box;
      if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1) {
        pairs.push(boxes[i].text + " / " + boxes[k].text);
      }
    }
    return pairs;
  });
}

// The room's eight corners on screen with the current camera: how many lie inside the scene
// and whether the camera is outside the room.
async function roomInView(page, room) {
  return page.evaluate((room) => {
    const scene = document.getElementById("scene").getBoundingClientRect();
    let inside = 0;
    for (const x of [-room[0] / 2, room[0] / 2]) for (const y of [0, room[1]]) for (const z of [-room[2] / 2, room[2] / 2]) {
      const [sx, sy, depth] = window.trackView.onScreen([x, y, z]);
      if (depth < 1 && sx >= scene.left && sx <= scene.right && sy >= scene.top && sy <= scene.bottom) inside++;
    }
    const c = window.trackView.camera.position;
    const outside = Math.abs(c.x) > room[0] / 2 || c.y > room[1] || c.y < 0 || Math.abs(c.z) > room[2] / 2;
    return { inside, outside };
  }, room);
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// --- What a person sees -------------------------------------------------------------------

async function panelText(page, kind, n, selector) {
  return page.$eval(`.record[data-kind="${kind}"][data-record="${n}"] ${selector}`, (e) => e.textContent);
}

async function trackerPosition(page, n) {
  return page.$eval(`.record[data-kind="tracker"][data-record="${n}"]`,
    (e) => ["x", "y", "z"].map((f) => e.querySelector("." + f).textContent).join(" "));
}

// Polls fn until it gives a true value or ms pass; gives the last value.
async function eventually(fn, ms) {
  const end = Date.now() + ms;
  let value = await fn();
  while (!value && Date.now() < end) {
    await sleep(50);
    value = await fn();
  }
  return value;
}

async function viewChecks() {
  const run = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", "0",
    "--view-room", "10,8,10", "--format", "none", "--seconds", "60"]);
  const [, url] = await run.waitFor(VIEW_OPEN, 60000);
  check(true, `trackhost says where the view is: ${url}`);
  const browser = await launchChromium(puppeteer);
  try {
    const { page, problems } = await openView(browser, url);
    await page.waitForSelector('.record[data-kind="controller"][data-record="1"] .button', { timeout: 20000 });

    const names = await page.$$eval(".record .name", (list) => list.map((e) => e.textContent));
    check(JSON.stringify(names) === JSON.stringify(["tracker 1 (station 1)", "tracker 2 (station 2)",
      "tracker 3 + controller 1 (station 3)", "controller 1 (station 3)"]),
      `every record is listed with its number and station, the wand with its tracker (${names.join(", ")})`);
    const tags = await page.$$eval(".record-label", (list) => list.map((e) => e.textContent).sort());
    check(JSON.stringify(tags) === JSON.stringify(["tracker 1 (station 1)", "tracker 2 (station 2)",
      "tracker 3 + controller 1 (station 3)"]), `each tracker carries its name in the scene (${tags.join(", ")})`);

    const axes = await page.$$eval(".axis-label", (list) => list.map((e) => {
      const box = e.getBoundingClientRect();
      return { text: e.textContent, shown: box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight };
    }));
    check(JSON.stringify(axes.map((a) => a.text)) === JSON.stringify(["x (right)", "y (up)", "z (toward viewer)"]) && axes.every((a) => a.shown),
      `the frame's axes are labelled on screen (${axes.map((a) => a.text).join(", ")})`);
    const note = await page.$eval("#frame-note", (e) => e.textContent);
    check(note.includes("CAVE axes") && note.includes("1 ft") && note.includes("--view-up"),
      `the frame, how to choose its up axis and the grid's unit are named ("${note}")`);

    const before = await trackerPosition(page, 1);
    await sleep(400);
    const after = await trackerPosition(page, 1);
    check(before !== after, `tracker 1's position changes (${before} -> ${after})`);

    const button = '.record[data-kind="controller"][data-record="1"] .button';
    const lit = await eventually(() => page.$$eval(button, (b) => b[0].classList.contains("on")), 3000);
    const litShot = path.join(options.artefacts, `view-${options.name}-button.png`);
    if (lit) await page.screenshot({ path: litShot });
    check(lit, "button 1 of controller 1 lights while pressed");
    // The wand's lights follow each controller record as it arrives: compared with the
    // record of the same moment.
    const wandLight = await eventually(() => page.evaluate(() => {
      const record = window.trackView.run.controllers.get(1).record;
      const wand = window.trackView.run.trackers.get(3).object.wand;
      if (!record || !record.buttons.includes(1) || record.buttons.includes(2)) return null;
      return wand ? wand.buttons.slice(0, 2).map((b) => b.material.color.getHexString()) : ["no wand"];
    }), 3000);
    check(wandLight && wandLight[0] !== wandLight[1],
      `on the wand drawn on tracker 3 too, button 1 lit and button 2 dark (${wandLight})`);
    const dark = await eventually(() => page.$$eval(button, (b) => !b[0].classList.contains("on")), 3000);
    check(dark, "and goes dark when released");
    const bar = await page.$eval('.record[data-kind="controller"] .valuator .fill', (e) => e.style.width);
    check(/%$/.test(bar), `the wand's valuators are drawn as bars (${bar})`);

    const stale = await eventually(() => page.$eval('.record[data-kind="tracker"][data-record="2"]',
      (e) => e.classList.contains("stale") && e.querySelector(".state").textContent), 3000);
    check(/^no change for \d+\.\d s$/.test(stale || ""), `the still tracker 2 is marked stale: "${stale}"`);
    const moving = await panelText(page, "tracker", 1, ".state");
    check(moving === "changing", `the moving tracker 1 is not ("${moving}")`);
    const pageText = await page.$eval("body", (e) => e.innerText);
    check(!/lost/i.test(pageText), 'nothing on the page says "lost"');
    const health = await panelText(page, "tracker", 1, ".health");
    const rates = health.match(/^(\d+\.\d) updates\/s over the last second \((\d+\.\d) on average\), longest gap \d+\.\d{3} s$/);
    check(rates && Number(rates[1]) > 50, `the panel shows the last second's rate, the average and the longest gap ("${health}")`);

    const trail = await page.evaluate(() => {
      const points = window.trackView.run.trackers.get(1).object.trail.points;
      return { count: points.length, span: points.length ? points[points.length - 1].t - points[0].t : 0 };
    });
    check(trail.count > 20 && trail.span <= 2100, `tracker 1 leaves a trail of its last 2 s (${trail.count} points over ${Math.round(trail.span)} ms)`);

    const summary = await page.$eval("#summary", (e) => e.textContent);
    check(summary.includes("DEVICE NAME           : view-test") && summary.includes("CAVE COORDINATES      : Used"),
      "the device's summary is in its pane");
    check(summary.split("\n").every((line) => !/INFO: |\[\d+\]: /.test(line)),
      `without the printer's prefix (${summary.split("\n")[0]})`);
    const messages = await page.$eval("#messages", (e) => e.innerText);
    check(messages.includes("view: open") && messages.includes("start returned true."), "the run's messages are in theirs");

    await page.click("#pause");
    const pausedLabel = await page.$eval("#pause", (e) => e.textContent);
    const p1 = await trackerPosition(page, 1);
    await sleep(400);
    const p2 = await trackerPosition(page, 1);
    check(pausedLabel === "Resume" && p1 === p2, `pause holds the picture (${p1} stays)`);
    await page.click("#pause");
    await sleep(400);
    const p3 = await trackerPosition(page, 1);
    check(p3 !== p2, `resume shows the records moving again (${p3})`);

    const cameraAfter = async (name) => {
      await page.click(`[data-camera="${name}"]`);
      await sleep(100);
      return page.evaluate(() => window.trackView.camera.position.toArray().map((v) => Math.round(v)));
    };
    const top = await cameraAfter("top");
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-top.png`) });
    const side = await cameraAfter("side");
    const front = await cameraAfter("front");
    check(top[1] > 10 && side[0] > 10 && front[2] > 10, `the camera presets look from above, the side and the front (${top} / ${side} / ${front})`);

    // Orientation at a glance: a body a person can see, with a forward marker, and a
    // trail that is not the colour of an axis.
    const body = await page.evaluate(() => {
      const object = window.trackView.run.trackers.get(2).object;
      const corners = [];
      object.body.geometry.computeBoundingBox();
      const b = object.body.geometry.boundingBox;
      for (const x of [b.min.x, b.max.x]) for (const y of [b.min.y, b.max.y]) for (const z of [b.min.z, b.max.z]) {
        const p = object.body.localToWorld(b.min.clone().set(x, y, z));
        corners.push(window.trackView.onScreen(p.toArray()));
      }
      const xs = corners.map((c) => c[0]);
      const ys = corners.map((c) => c[1]);
      return { width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys),
        forward: Boolean(object.group.getObjectByName("forward")) };
    });
    check(Math.max(body.width, body.height) >= 14 && body.forward,
      `a tracker's body is drawn large enough to read (${Math.round(body.width)} x ${Math.round(body.height)} px) with a forward marker`);
    const colours = await page.evaluate(() => {
      const trail = window.trackView.run.trackers.get(1).object.trail;
      const k = (trail.geometry.drawRange.count - 1) * 3;
      const xAxis = window.trackView.layer("axes").children.find((c) => c.line).line.material.color;
      return { trail: [...trail.colours.slice(k, k + 3)], x: [xAxis.r, xAxis.g, xAxis.b] };
    });
    const apart = Math.hypot(...colours.trail.map((v, i) => v - colours.x[i]));
    check(apart > 0.3, `the newest trail colour (${colours.trail.map((v) => v.toFixed(2))}) is not the x axis's (${colours.x.map((v) => v.toFixed(2))})`);

    // The default camera: the room whole, no label over another.
    const room = await roomInView(page, [10, 8, 10]);
    check(room.inside === 8 && room.outside, `the front camera shows all of the 10 x 8 x 10 ft room from outside (${room.inside} of 8 corners)`);
    const overlaps = await overlappingLabels(page);
    check(overlaps.length === 0, `no label covers another (${overlaps.join("; ") || "none"})`);

    // The ruler between two trackers, and each tracker's height above the floor (paused, so
    // that the numbers compared are of one moment).
    await page.click("#pause");
    await page.select("#ruler-from", "1");
    await page.select("#ruler-to", "2");
    const ruler = await page.evaluate(() => {
      const [a, b] = [1, 2].map((n) => window.trackView.run.trackers.get(n).record);
      return { text: document.getElementById("ruler-distance").textContent,
        distance: Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z), y2: b.y,
        height: document.querySelector('.record[data-kind="tracker"][data-record="2"] .height').textContent };
    });
    const measured = Number((ruler.text.match(/^([\d.]+) ft apart$/) || [])[1]);
    check(Math.abs(measured - ruler.distance) < 0.05, `the ruler says "${ruler.text}" for trackers 1 and 2 (${ruler.distance.toFixed(2)} ft)`);
    check(ruler.height === `${ruler.y2.toFixed(2)} ft above the floor`, `tracker 2 stands "${ruler.height}" (y ${ruler.y2.toFixed(2)})`);
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-ruler.png`) });
    await page.click("#pause");

    // "Fit trackers" frames the trackers: each on screen, spread over a good part of it.
    await page.click('[data-camera="fit"]');
    await sleep(200);
    const fit = await page.evaluate(() => {
      const scene = document.getElementById("scene").getBoundingClientRect();
      const points = [1, 2, 3].map((n) => window.trackView.onScreen(window.trackView.trackerInScene(n)));
      const xs = points.map((p) => p[0]);
      const ys = points.map((p) => p[1]);
      return { on: points.every((p) => p[0] >= scene.left && p[0] <= scene.right && p[1] >= scene.top && p[1] <= scene.bottom),
        spread: Math.max((Math.max(...xs) - Math.min(...xs)) / scene.width, (Math.max(...ys) - Math.min(...ys)) / scene.height) };
    });
    check(fit.on && fit.spread > 0.2, `"Fit trackers" shows the three trackers over ${Math.round(fit.spread * 100)} % of the scene`);
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-fit.png`) });
    await page.click('[data-camera="front"]');

    // 800 x 600: the header stays one line, the room whole.
    await page.setViewport({ width: 800, height: 600 });
    await sleep(400);
    const small = await page.evaluate(() => ({ bar: document.getElementById("bar").getBoundingClientRect().height,
      scene: document.getElementById("scene").getBoundingClientRect().height }));
    const smallRoom = await roomInView(page, [10, 8, 10]);
    check(small.bar < 40 && small.scene > 520 && smallRoom.inside === 8,
      `at 800 x 600 the header is one line (${small.bar} px) and the room is whole (${smallRoom.inside} of 8 corners)`);
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-800x600.png`) });
    await page.setViewport({ width: 1400, height: 850 });

    await sleep(300);
    const shot = path.join(options.artefacts, `view-${options.name}.png`);
    await page.screenshot({ path: shot });
    check(fs.statSync(shot).size > 10000, `screenshot saved: ${shot}`);
    check(problems.length === 0, `no errors in the page${problems.length ? ": " + problems.join("; ") : ""}`);
  } finally {
    await browser.close();
    await endRun(run);
  }

  // A port that another program holds: a clear error and exit status 2, not a hang.
  const port = await freePort();
  const holder = net.createServer().listen(port, "127.0.0.1");
  await new Promise((resolve) => holder.on("listening", resolve));
  const refused = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", String(port), "--cycles", "2"]);
  const timer = setTimeout(() => refused.child.kill("SIGKILL"), 30000);
  const status = await refused.ended;
  clearTimeout(timer);
  holder.close();
  check(status === 2 && refused.output.includes(`127.0.0.1:${port} is in use by another program`),
    `a port in use ends trackhost with status 2 and says so (status ${status}: ${refused.output.trim().split("\n").pop()})`);
}

// --- The host's frame in every set-up -------------------------------------------------------

// The shipped examples, CAVE axes on and off, and an up axis of the user's choice. Each
// tracker must stand where its host coordinates put it with that axis up: with +y up the
// scene's (x, y, z) is the host's; with +z up, x stays to the right and y points away from
// the viewer (right-handed), so the scene's (x, y, z) is the host's (x, z, -y).
const upMappings = {
  "+y": ([x, y, z]) => [x, y, z],
  "+z": ([x, y, z]) => [x, z, -y],
};
const exampleCases = [
  { name: "is900-cave-wand", room: [10, 8, 10], up: "+y", labels: ["x (right)", "y (up)", "z (toward viewer)"], trackers: 2 },
  { name: "icube2-head", room: [10, 8, 10], up: "+y", labels: ["x", "y (up)", "z"], trackers: 1, height: 5.5 },
  { name: "frames-calibration", room: [40, 12, 40], up: "+y", labels: ["x", "y (up)", "z"], trackers: 2 },
  { name: "icube2-head", room: [10, 8, 10], up: "+z", labels: ["x", "y", "z (up)"], trackers: 1, shot: "icube2-head-z-up" },
];

async function exampleChecks() {
  const browser = await launchChromium(puppeteer);
  try {
    for (const c of exampleCases) {
      await part(`${c.name} with ${c.up} up`, async () => {
        const args = ["--plain", "--sim", ...example(c.name), "--view", "0", "--view-room", c.room.join(","),
          "--format", "none", "--seconds", "60"];
        if (c.up !== "+y") args.push("--view-up", c.up);
        const run = startTrackhost(args);
        try {
          const [line, url] = await run.waitFor(VIEW_OPEN, 60000);
          check(line && run.output.includes(`it draws the host's ${c.up} axis up`), `trackhost says which axis the view draws up`);
          const { page, problems } = await openView(browser, url);
          await page.waitForFunction((n) => window.trackView.run.trackers.size >= n &&
            [...window.trackView.run.trackers.values()].every((e) => e.object), { timeout: 20000 }, c.trackers);
          await sleep(300);
          const axes = await page.$$eval(".axis-label", (list) => list.map((e) => e.textContent));
          check(JSON.stringify(axes) === JSON.stringify(c.labels), `the axes say what is known: ${axes.join(", ")}`);
          const trackers = await page.evaluate(() => [...window.trackView.run.trackers.values()].map((e) => ({
            n: e.n, host: [e.record.x, e.record.y, e.record.z], scene: window.trackView.trackerInScene(e.n) })));
          for (const t of trackers) {
            const expected = upMappings[c.up](t.host);
            const placed = expected.every((v, i) => Math.abs(v - t.scene[i]) < 0.02);
            const inRoom = Math.abs(t.scene[0]) <= c.room[0] / 2 && t.scene[1] >= 0 && t.scene[1] <= c.room[1] &&
              Math.abs(t.scene[2]) <= c.room[2] / 2;
            const where = t.scene.map((v) => v.toFixed(2)).join(", ");
            check(placed, `tracker ${t.n} at host (${t.host.map((v) => v.toFixed(2))}) is drawn at (${where})`);
            if (c.up === "+y") check(inRoom, `tracker ${t.n} stands inside the room, above the floor (${where})`);
            if (c.height !== undefined) check(Math.abs(t.scene[1] - c.height) < 0.05, `tracker ${t.n} is drawn ${t.scene[1].toFixed(2)} ft high (${c.height})`);
          }
          for (const view of ["front", "top", "side"]) {
            await page.click(`[data-camera="${view}"]`);
            await sleep(150);
            const room = await roomInView(page, c.room);
            check(room.inside === 8 && room.outside, `the ${view} camera frames the ${c.room.join(" x ")} ft room from outside (${room.inside} of 8 corners)`);
          }
          await page.click('[data-camera="front"]');
          await sleep(300);
          await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-${c.shot || c.name}.png`) });
          check(problems.length === 0, `no errors in the page${problems.length ? ": " + problems.join("; ") : ""}`);
          await page.close();
        } finally {
          await endRun(run);
        }
      });
    }
  } finally {
    await browser.close();
  }
}

// --- One run at a time ---------------------------------------------------------------------

// Forwards one port to another, so that the test can cut the page's event stream as a
// network would; the Host header is rewritten to the view's.
function startProxy(target) {
  const { hostname, port } = new URL(target);
  const sockets = new Set();
  const server = net.createServer((client) => {
    const upstream = net.connect(Number(port), hostname);
    sockets.add(client);
    client.on("close", () => sockets.delete(client));
    client.on("data", (chunk) => {
      upstream.write(Buffer.from(chunk.toString("latin1").replace(/\r\nHost: [^\r]*/gi, `\r\nHost: ${hostname}:${port}`), "latin1"));
    });
    upstream.pipe(client);
    client.on("error", () => upstream.destroy());
    upstream.on("error", () => client.destroy());
    client.on("close", () => upstream.destroy());
    upstream.on("close", () => client.destroy());
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    cut: () => { for (const s of sockets) s.destroy(); },
    close: () => { for (const s of sockets) s.destroy(); server.close(); },
  })));
}

async function messageLines(page) {
  return page.$$eval("#messages .message", (list) => list.map((e) => e.textContent));
}

async function oneRunAtATime() {
  const port = await freePort();
  const browser = await launchChromium(puppeteer);
  try {
    const first = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", String(port),
      "--format", "none", "--seconds", "60"]);
    const [, url] = await first.waitFor(VIEW_OPEN, 60000);
    const proxy = await startProxy(url);
    const { page, problems } = await openView(browser, proxy.url);
    await page.waitForSelector('.record[data-kind="controller"][data-record="1"] .button', { timeout: 20000 });
    const runId = await page.evaluate(() => window.trackView.run.id);

    // The stream drops and the browser reconnects within the run: nothing twice, nothing lost.
    const before = await messageLines(page);
    proxy.cut();
    await eventually(async () => (await statusText(page)) === "running", 8000);
    await sleep(500);
    const after = await messageLines(page);
    const twice = after.filter((line, i) => after.indexOf(line) !== i && !/^trackhost: INFO: health: /.test(line));
    check(before.length >= 8 && after.length >= before.length && twice.length === 0 &&
      before.every((line, i) => after[i] === line),
      `after the stream dropped and came back, each of the ${after.length} messages is shown once (${twice.length} twice)`);
    check(await page.evaluate(() => window.trackView.run.id) === runId, "and the page kept its run");

    // The run ends; another run (another device) starts on the same port.
    await endRun(first);
    await eventually(async () => /ended its run/.test(await statusText(page)), 8000);
    const ended = await statusText(page);
    check(/^trackhost has ended its run/.test(ended), `the end of the run is said ("${ended}")`);
    const second = startTrackhost(["--plain", "--sim", ...example("icube2-head"), "--view", String(port),
      "--format", "none", "--seconds", "60"]);
    try {
      await second.waitFor(VIEW_OPEN, 60000);
      const fresh = await eventually(() => page.evaluate(() => window.trackView.run.device === "icube2-head" &&
        window.trackView.run.trackers.size === 1 && Boolean(window.trackView.run.trackers.get(1).object)), 30000);
      check(fresh, "the page takes the new run");
      await sleep(500);
      const names = await page.$$eval(".record .name", (list) => list.map((e) => e.textContent));
      check(JSON.stringify(names) === JSON.stringify(["tracker 1 (station 1)"]), `only the new run's records are listed (${names.join(", ")})`);
      const sceneLabels = await page.$$eval(".label", (list) => list.map((e) => e.textContent));
      check(JSON.stringify(sceneLabels.sort()) === JSON.stringify(["tracker 1 (station 1)", "x", "y (up)", "z"]),
        `the scene holds the new run's labels only (${sceneLabels.join(", ")})`);
      const lines = await messageLines(page);
      const count = await page.$eval("#message-count", (e) => e.textContent);
      check(lines.length > 0 && !lines.some((line) => /view-test/.test(line)) && String(lines.length) === count,
        `the messages are the new run's alone (${lines.length}, counted ${count})`);
      await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-second-run.png`) });
      check(problems.length === 0, `no errors in the page${problems.length ? ": " + problems.join("; ") : ""}`);
    } finally {
      proxy.close();
      await endRun(second);
    }
  } finally {
    await browser.close();
  }
}

// --- Connection and failure states -----------------------------------------------------------

async function fullView() {
  const run = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", "0", "--format", "none", "--seconds", "60"]);
  const browser = await launchChromium(puppeteer);
  const held = [];
  try {
    const [, url] = await run.waitFor(VIEW_OPEN, 60000);
    for (let k = 0; k < 8; ++k) held.push(await holdStream(url));
    check(held.every((h) => h.status === 200), "eight scripts hold the view's eight event streams");
    const { page } = await openView(browser, url);
    const full = await eventually(async () => /^the view is full/.test(await statusText(page)) && statusText(page), 8000);
    check(Boolean(full), `a ninth page says so: "${full}"`);
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-full.png`) });
    held.pop().close();
    const running = await eventually(async () => (await statusText(page)) === "running", 20000);
    check(running, "and connects by itself once a place is free");
  } finally {
    for (const h of held) h.close();
    await browser.close();
    await endRun(run);
  }
}

async function failedInit() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "trackhost-view-typo-"));
  const config = path.join(folder, "typo.cfg");
  fs.writeFileSync(config, fs.readFileSync(path.join(here, "scenarios", "view.cfg"), "utf8").replace("port 1", "port 1\nverbos on"));
  const browser = await launchChromium(puppeteer);
  try {
    const page = await browser.newPage();
    const run = startTrackhost(["--plain", "--sim", hostPath(path.join(here, "scenarios", "view.txt")), hostPath(config),
      "--view", "0", "--format", "none"]);
    const [, url] = await run.waitFor(VIEW_OPEN, 60000);
    await page.goto(url, { waitUntil: "load" });
    await run.ended;
    const banner = await eventually(() => page.evaluate(() => {
      const b = document.getElementById("banner");
      return !b.hidden && { title: b.querySelector(".title").textContent, lines: b.querySelector(".lines").textContent };
    }), 10000);
    check(banner && banner.title === "The run failed at init." && banner.lines.includes('Unknown option "verbos" found at line'),
      `a failed init is a banner with the step and the ERROR lines ("${banner && banner.title}" / "${banner && banner.lines.split("\n")[0]}")`);
    const status = await statusText(page);
    check(/^the run failed at init/.test(status), `the status says it failed, not that the run ended ("${status}")`);
    const marked = await page.$$eval("#messages .message.error", (list) => list.map((e) => e.textContent));
    check(marked.length >= 2 && marked.every((line) => line.includes(": ERROR: ")), `the ERROR lines are marked in the messages (${marked.length})`);
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-failed-init.png`) });
  } finally {
    await browser.close();
  }
}

// An IS-900 takes about 2 s to stop: the page says "stopping" as soon as the cycles end, and
// the rate of the last second falls to 0 while the run's average stays.
async function stoppingAndRates() {
  const run = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", "0", "--format", "none", "--seconds", "4"]);
  const browser = await launchChromium(puppeteer);
  try {
    const [, url] = await run.waitFor(VIEW_OPEN, 60000);
    const { page } = await openView(browser, url);
    await page.waitForSelector('.record[data-kind="tracker"][data-record="1"]', { timeout: 20000 });
    const stopping = await eventually(async () => /^stopping/.test(await statusText(page)) &&
      (await panelText(page, "tracker", 1, ".state")) === "stopping" && "stopping", 15000);
    check(stopping === "stopping", `while the device stops, the page says "stopping", and so does each record ("${stopping}")`);
    await eventually(async () => /ended its run/.test(await statusText(page)), 15000);
    await sleep(1500);
    const health = await panelText(page, "tracker", 1, ".health");
    const rates = health.match(/^(\d+\.\d) updates\/s over the last second \((\d+\.\d) on average\)/);
    check(rates && Number(rates[1]) === 0 && Number(rates[2]) > 50, `after the end the last second's rate is 0, the average stays ("${health}")`);
  } finally {
    await browser.close();
    await run.ended;
  }
}

// --- Address and the Host check ------------------------------------------------------------

async function boundAddress() {
  const port = await freePort();
  const run = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", `127.0.0.2:${port}`,
    "--view-host", "tracking-pc.test", "--format", "none", "--seconds", "60"]);
  try {
    const [, url] = await run.waitFor(VIEW_OPEN, 60000);
    check(url === `http://127.0.0.2:${port}/`, `trackhost names the bound address (${url})`);
    const cases = [
      [`127.0.0.2:${port}`, 200], [`localhost:${port}`, 200], [`tracking-pc.test:${port}`, 200],
      [`rebound.example:${port}`, 421], [`127.0.0.2:${port + 1}`, 421],
    ];
    for (const [hostHeader, expected] of cases) {
      const answer = await rawGet(url, hostHeader);
      check(answer.status === expected, `Host ${hostHeader}: ${answer.status} (${expected})`);
    }
  } finally {
    await endRun(run);
  }

  // Facing the network, the Host check stays: numeric addresses and the names it was given.
  const open = startTrackhost(["--plain", "--sim", ...scenario("view"), "--view", `0.0.0.0:${port}`,
    "--view-host", "tracking-pc.test", "--format", "none", "--seconds", "60"]);
  try {
    const [, url] = await open.waitFor(VIEW_OPEN, 60000);
    const [warning] = await open.waitFor(/WARNING: the view listens on 0\.0\.0\.0:\d+ and is reachable from the network: [^\n]*/, 10000);
    check(/at any of its addresses or by the names? [^;]*tracking-pc\.test; it refuses other names/.test(warning) &&
      warning.includes("--view-host NAME"), `trackhost says what is reachable and by which names ("${warning.slice(warning.indexOf("anyone"))}")`);
    const cases = [
      [`127.0.0.1:${port}`, 200], [`10.11.12.13:${port}`, 200], [`tracking-pc.test:${port}`, 200],
      [`rebound.example:${port}`, 421], [`10.11.12.13:${port + 1}`, 421],
    ];
    for (const [hostHeader, expected] of cases) {
      const answer = await rawGet(url, hostHeader);
      check(answer.status === expected, `on 0.0.0.0, Host ${hostHeader}: ${answer.status} (${expected})`);
    }
  } finally {
    await endRun(open);
  }
}

// --- Figures ----------------------------------------------------------------------------

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function cpuOf(run) {
  // "times": the shell's own line, then its children's: "0m1.230s 0m0.110s".
  const lines = run.output.trim().split("\n");
  const seconds = (text) => { const [m, s] = text.split("m"); return Number(m) * 60 + parseFloat(s); };
  const [user, system] = lines[lines.length - 1].trim().split(/\s+/).map(seconds);
  const [, cycles, runSeconds] = (run.output.match(/(\d+) cycles in ([\d.]+) s/) || []).map(Number);
  return { cpuSeconds: user + system, cycles, cyclesPerSecond: Math.round(cycles / runSeconds),
    microsecondsPerCycle: Math.round(((user + system) * 1e6) / cycles) };
}

async function figures() {
  const seconds = 14;
  const withView = startTrackhost(["--plain", "--sim", ...scenario("figures"), "--view", "0",
    "--format", "none", "--seconds", String(seconds)], { cpu: true });
  const [, url] = await withView.waitFor(VIEW_OPEN, 60000);
  const browser = await launchChromium(puppeteer);
  let measured;
  try {
    const { page, problems } = await openView(browser, url);
    await page.waitForSelector('.record[data-kind="controller"][data-record="8"]', { timeout: 20000 });
    await sleep(1500);
    // Counted from here: every record's latency and every animation frame for 6 s.
    measured = await page.evaluate(async () => {
      const f = window.trackView.figures;
      f.latencyMs.length = 0;
      const events = f.events;
      const frames = f.frames;
      const start = performance.now();
      await new Promise((resolve) => setTimeout(resolve, 6000));
      const elapsed = performance.now() - start;
      return { latencyMs: f.latencyMs.slice(), events: f.events - events, framesPerSecond: ((f.frames - frames) * 1000) / elapsed, seconds: elapsed / 1000,
        trackers: window.trackView.run.trackers.size, controllers: window.trackView.run.controllers.size };
    });
    await page.screenshot({ path: path.join(options.artefacts, `view-${options.name}-figures.png`) });
    check(problems.length === 0, `no errors in the page${problems.length ? ": " + problems.join("; ") : ""}`);
  } finally {
    await browser.close();
  }
  await withView.ended;
  const withoutView = startTrackhost(["--plain", "--sim", ...scenario("figures"), "--format", "none",
    "--seconds", String(seconds)], { cpu: true });
  await withoutView.ended;

  const sorted = measured.latencyMs.slice().sort((a, b) => a - b);
  const result = {
    platform: options.name,
    records: { trackers: measured.trackers, controllers: measured.controllers },
    eventsPerSecond: Math.round(measured.events / measured.seconds),
    latencyMs: { samples: sorted.length, p50: percentile(sorted, 50), p95: percentile(sorted, 95), p99: percentile(sorted, 99), max: sorted[sorted.length - 1] },
    framesPerSecond: Math.round(measured.framesPerSecond * 10) / 10,
    withView: cpuOf(withView),
    withoutView: cpuOf(withoutView),
  };
  const file = path.join(options.artefacts, `figures-${options.name}.json`);
  fs.writeFileSync(file, JSON.stringify(result, null, 2) + "\n");
  console.log(JSON.stringify(result, null, 2));
  check(measured.trackers === 8 && measured.controllers === 8, "eight trackers and eight wands on the page");
  // Every record changes in every cycle, so each should arrive at the cycle's rate.
  const expected = 16 * result.withView.cyclesPerSecond;
  check(result.eventsPerSecond >= 0.9 * expected,
    `every record arrives in every cycle (${result.eventsPerSecond} a second for 16 records at ${result.withView.cyclesPerSecond} cycles a second)`);
  check(result.latencyMs.p99 <= 30, `latency p99 ${result.latencyMs.p99} ms <= 30 ms`);
  check(result.framesPerSecond >= 50, `${result.framesPerSecond} frames a second >= 50`);
  console.log(`figures written to ${file}`);
}

try {
  if (options.figures) {
    await figures();
  } else {
    await part("the view of a run", viewChecks);
    await exampleChecks();
    await part("one run at a time", oneRunAtATime);
    await part("a full view", fullView);
    await part("a failed init", failedInit);
    await part("stopping", stoppingAndRates);
    await part("the bound address", boundAddress);
  }
} catch (error) {
  console.log("FAIL " + (error.stack || error));
  tally.failures++;
}
console.log(tally.failures === 0 ? "view-test: all checks passed" : `view-test: ${tally.failures} check(s) failed`);
process.exit(tally.failures === 0 ? 0 : 1);
