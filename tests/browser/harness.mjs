// What every browser test starts with: puppeteer-core, the test's options, the paths and
// command of trackhost (natively or under Wine), and the checks it counts.
import fs from "node:fs";

// puppeteer-core from tests/browser/node_modules; the test ends when it is not installed.
export async function loadPuppeteer(test) {
  try {
    return (await import("puppeteer-core")).default;
  } catch {
    console.error(`${test}: puppeteer-core is not installed; run scripts/install-browser-tests.sh`);
    process.exit(1);
  }
}

// The command line's "--name VALUE" pairs and the switches named in switches (true when
// given); the test ends when one of required is missing. The artefacts folder is made.
export function readOptions(test, required, switches = []) {
  const options = { wine: "" };
  for (const name of switches) options[name] = false;
  for (let i = 2; i < process.argv.length; ++i) {
    const name = process.argv[i].replace(/^--/, "");
    if (switches.includes(name)) options[name] = true;
    else options[name] = process.argv[++i];
  }
  for (const name of required) {
    if (!options[name]) {
      console.error(`${test}: --${name} is missing`);
      process.exit(2);
    }
  }
  fs.mkdirSync(options.artefacts, { recursive: true });
  return options;
}

// A path as trackhost sees it: under Wine on drive Z:.
export const hostPathOf = (options) => (p) => (options.wine ? "Z:" + p : p);

// trackhost with args, through the Wine runner when there is one.
export function trackhostCommand(options, args) {
  return options.wine ? [options.wine, options.trackhost, ...args] : [options.trackhost, ...args];
}

// The checks of this run; tally.failures counts those that failed.
export const tally = { failures: 0 };
export function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) tally.failures++;
}
