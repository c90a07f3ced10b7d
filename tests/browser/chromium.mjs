// The system's Chromium for the browser tests, found and launched headless one way for all
// of them.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// Chromium as $CHROMIUM or as chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("Chromium is not found: install Debian's chromium or set CHROMIUM");
}

// A headless Chromium with WebGL in software, a fresh profile and no background traffic.
export function launchChromium(puppeteer) {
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
