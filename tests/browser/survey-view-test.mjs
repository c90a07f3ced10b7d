// Browser test of the room survey in trackhost's live view: the installed trackhost (or
// trackhost.exe under Wine) surveys the simulated room of the end-to-end cases with --view,
// and the system's Chromium, driven by puppeteer-core, checks that the page draws every
// surveyed point with its measured position and the arrows of its error before and after the
// fit, then keeps a screenshot.
//
//   node survey-view-test.mjs --trackhost PATH --cases DIR --artefacts DIR --name NAME [--wine RUNNER]
//
// Chromium is found as $CHROMIUM or as chromium on PATH.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { launchChromium } from "./chromium.mjs";
import { check, hostPathOf, loadPuppeteer, readOptions, tally, trackhostCommand } from "./harness.mjs";

const puppeteer = await loadPuppeteer("survey-view-test");
const options = readOptions("survey-view-test", ["trackhost", "cases", "artefacts", "name"]);
const hostPath = hostPathOf(options);

const room = path.join(options.cases, "survey");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "trackhost-survey-view-"));
const args = ["--plain", "--sim", hostPath(path.join(room, "room.txt")), hostPath(path.join(room, "room.cfg")),
  "--survey", hostPath(path.join(room, "room-points.txt")), "--survey-station", "2", "--survey-samples", "20",
  "--survey-correction", hostPath(path.join(work, "correction.txt")), "--view", "0", "--view-room", "10,8,10"];
const command = trackhostCommand(options, args);
const child = spawn(command[0], command.slice(1), { cwd: work });
let output = "";
child.stdout.on("data", (chunk) => { output += chunk.toString(); });
child.stderr.on("data", (chunk) => { output += chunk.toString(); });
const ended = new Promise((resolve) => child.on("close", (status) => resolve(status)));
async function waitFor(pattern, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const match = output.match(pattern);
    if (match) return match;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no "${pattern}" in trackhost's output within ${ms} ms:\n${output}`);
}

let browser;
try {
  const [, url] = await waitFor(/view: open (http:\/\/127\.0\.0\.1:\d+\/) in a browser/, 60000);
  browser = await launchChromium(puppeteer);
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  await page.goto(url, { waitUntil: "load" });

  // While the survey goes on, the points taken so far have their measured positions.
  await page.waitForFunction(() => window.trackView.state.survey &&
    window.trackView.state.survey.points.some((p) => p.measured), { timeout: 60000 });
  const during = await page.evaluate(() => window.trackView.state.survey.points.filter((p) => p.measured).length);
  check(during >= 1 && during < 27, `during the survey the points taken show their measured positions (${during})`);

  await waitFor(/the view shows the points and their errors/, 120000);
  await page.waitForFunction(() => window.trackView.state.survey.points.every((p) => p.corrected),
    { timeout: 20000 });
  const survey = await page.evaluate(() => {
    const e = window.trackView.state.survey;
    const error = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) * 12;
    const rms = (key) => Math.sqrt(e.points.reduce((s, p) => s + error(p[key], p.surveyed) ** 2, 0) / e.points.length);
    return { count: e.points.length, before: rms("measured"), aligned: rms("aligned"), corrected: rms("corrected") };
  });
  check(survey.count === 27, "all 27 surveyed points are drawn");
  check(survey.before > 10 * survey.aligned && survey.aligned > 10 * survey.corrected,
    `their errors shrink with the fit: ${survey.before.toFixed(1)} in before, ${survey.aligned.toFixed(2)} in ` +
    `aligned, ${survey.corrected.toFixed(3)} in corrected (RMS)`);
  const legend = await page.$eval("#survey-legend", (e) => e.textContent);
  check(legend.includes("27 of 27 points taken") && legend.includes("error after alignment and correction"),
    "the legend names the points and the arrows before and after the fit");
  // Arrows are ArrowHelpers in the survey's own group: one per error that has a length.
  const arrows = await page.evaluate(() => window.trackView.surveyArrows());
  check(arrows >= 27 * 3 - 3, `the error arrows are drawn (${arrows})`);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const shot = path.join(options.artefacts, `survey-view-${options.name}.png`);
  await page.screenshot({ path: shot });
  check(fs.statSync(shot).size > 10000, `screenshot saved: ${shot}`);
  check(problems.length === 0, "the page reported no errors" + (problems.length ? ": " + problems.join("; ") : ""));
} catch (error) {
  check(false, String(error.stack || error));
} finally {
  if (browser) await browser.close();
  child.stdin.write("\n");
  const status = await ended;
  check(status === 0, `trackhost ended with 0 after Enter (${status})`);
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(tally.failures === 0 ? 0 : 1);
