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
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  console.error("view-test: puppeteer-core is not installed; run scripts/install-browser-tests.sh");
  process.exit(1);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { wine: "", figures: false };
for (let i = 2; i < process.argv.length; ++i) {
  const word = process.argv[i];
  if (word === "--figures") options.figures = true;
  else options[word.replace(/^--/, "")] = process.argv[++i];
}
for (const required of ["trackhost", "artefacts", "name"]) {
  if (!options[required]) {
    console.error(`view-test: --${required} is missing`);
    process.exit(2);
  }
}
fs.mkdirSync(options.artefacts, { recursive: true });
const hostPath = (p) => (options.wine ? "Z:" + p : p);

// --- Helpers ----------------------------------------------------------------------------

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) failures++;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("Chromium is not found: install Debian's chromium or set CHROMIUM");
}

// Starts trackhost; resolves its output and exit status when it ends. With cpu, the
// process runs under bash, whose "times" gives the CPU seconds of its children.
function startTrackhost(args, { cpu = false } = {}) {
  const command = options.wine ? [options.wine, options.trackhost, ...args] : [options.trackhost, ...args];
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

async function launchBrowser() {
  const args = ["--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic", "--no-first-run"];
  // Chromium refuses to start as root with its sandbox; a user's run keeps the sandbox.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), "trackhost-view-")),
    defaultViewport: { width: 1400, height: 850 },
  });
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
  const [, url] = await run.waitFor(/view: open (http:\/\/127\.0\.0\.1:\d+\/) in a browser/, 60000);
  check(true, `trackhost says where the view is: ${url}`);
  const browser = await launchBrowser();
  try {
    const { page, problems } = await openView(browser, url);
    await page.waitForSelector('.record[data-kind="controller"][data-record="1"] .button', { timeout: 20000 });

    const names = await page.$$eval(".record .name", (list) => list.map((e) => e.textContent));
    check(JSON.stringify(names) === JSON.stringify(["tracker 1", "tracker 2", "tracker 3", "controller 1"]),
      `every record is listed with its number (${names.join(", ")})`);
    const tags = await page.$$eval(".record-label", (list) => list.map((e) => e.textContent).sort());
    check(JSON.stringify(tags) === JSON.stringify(["1", "2", "3"]), `each tracker carries its number in the scene (${tags})`);

    const axes = await page.$$eval(".axis-label", (list) => list.map((e) => {
      const box = e.getBoundingClientRect();
      return { text: e.textContent, shown: box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight };
    }));
    check(JSON.stringify(axes.map((a) => a.text)) === JSON.stringify(["x (right)", "y (up)", "z (toward viewer)"]) && axes.every((a) => a.shown),
      `the frame's axes are labelled on screen (${axes.map((a) => a.text).join(", ")})`);
    const note = await page.$eval("#frame-note", (e) => e.textContent);
    check(note.includes("CAVE axes") && note.includes("1 ft"), `the frame and the grid's unit are named ("${note}")`);

    const before = await trackerPosition(page, 1);
    await sleep(400);
    const after = await trackerPosition(page, 1);
    check(before !== after, `tracker 1's position changes (${before} -> ${after})`);

    const button = '.record[data-kind="controller"][data-record="1"] .button';
    const lit = await eventually(() => page.$$eval(button, (b) => b[0].classList.contains("on")), 3000);
    const litShot = path.join(options.artefacts, `view-${options.name}-button.png`);
    if (lit) await page.screenshot({ path: litShot });
    check(lit, "button 1 of controller 1 lights while pressed");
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
    check(/^\d+\.\d updates\/s, longest gap \d+\.\d{3} s$/.test(health), `the panel shows rate and longest gap ("${health}")`);

    const trail = await page.evaluate(() => {
      const points = window.trackView.state.trackers.get(1).object.trail.points;
      return { count: points.length, span: points.length ? points[points.length - 1].t - points[0].t : 0 };
    });
    check(trail.count > 20 && trail.span <= 2100, `tracker 1 leaves a trail of its last 2 s (${trail.count} points over ${Math.round(trail.span)} ms)`);

    const summary = await page.$eval("#summary", (e) => e.textContent);
    check(summary.includes("DEVICE NAME           : view-test") && summary.includes("CAVE COORDINATES      : Used"),
      "the device's summary is in its pane");
    const messages = await page.$eval("#messages", (e) => e.textContent);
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
    check(top[1] > 15 && side[0] > 15 && front[2] > 15, `the camera presets look from above, the side and the front (${top} / ${side} / ${front})`);

    await sleep(300);
    const shot = path.join(options.artefacts, `view-${options.name}.png`);
    await page.screenshot({ path: shot });
    check(fs.statSync(shot).size > 10000, `screenshot saved: ${shot}`);
    check(problems.length === 0, `no errors in the page${problems.length ? ": " + problems.join("; ") : ""}`);
  } finally {
    await browser.close();
    run.child.kill("SIGINT");
    const hard = setTimeout(() => run.child.kill("SIGKILL"), 10000);
    await run.ended;
    clearTimeout(hard);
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
  const [, url] = await withView.waitFor(/view: open (http:\/\/127\.0\.0\.1:\d+\/) in a browser/, 60000);
  const browser = await launchBrowser();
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
        trackers: window.trackView.state.trackers.size, controllers: window.trackView.state.controllers.size };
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
  if (options.figures) await figures();
  else await viewChecks();
} catch (error) {
  console.log("FAIL " + (error.stack || error));
  failures++;
}
console.log(failures === 0 ? "view-test: all checks passed" : `view-test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
