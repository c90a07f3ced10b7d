#!/usr/bin/env bash
# Installs what the browser tests of trackhost's live view need from the npm registry:
# puppeteer-core at the version of tests/browser/package-lock.json, into
# tests/browser/node_modules. It drives the system's Chromium (Debian's chromium, which
# scripts/install-deps.sh installs); no browser is downloaded.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../tests/browser"
if ! command -v npm >/dev/null; then
  echo "install-browser-tests: npm is not found; install Node.js with npm and try again." >&2
  exit 1
fi
if [ -f node_modules/puppeteer-core/package.json ] &&
  [ node_modules/.package-lock.json -nt package-lock.json ]; then
  exit 0
fi
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
