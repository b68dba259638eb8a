// The browser edition's tests, in real Chromium: the page is served over HTTP (and opened
// from disk), the same key scripts as the Linux headless runs are typed into it as keyboard
// events, and the files and final screens it leaves are compared with the Linux programs'.
//
//   node web-tests.js --site DIR --native BIN_DIR --chromium PATH --work DIR
//                     [--firefox PATH] [--only NAME]
//
// With --firefox, a few of them run in Firefox too (driven over WebDriver BiDi): the folder
// kept in the browser, which Firefox and Safari use.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const zlib = require("node:zlib");
const puppeteer = require("puppeteer-core");

const options = {};
for (let i = 2; i < process.argv.length; i += 2)
    options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const required of ["site", "native", "chromium", "work"]) {
    if (!options[required]) {
        console.error(`web-tests.js: --${required} is missing`);
        process.exit(2);
    }
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- Key scripts as keyboard events ------------------------------------------------------

const kAlt = 1, kCtrl = 2, kMeta = 4, kShift = 8;
const namedKeys = {
    enter: { key: "Enter", code: "Enter", vk: 13, text: "\r" },
    esc: { key: "Escape", code: "Escape", vk: 27 },
    space: { key: " ", code: "Space", vk: 32, text: " " },
    tab: { key: "Tab", code: "Tab", vk: 9 },
    bksp: { key: "Backspace", code: "Backspace", vk: 8 },
    up: { key: "ArrowUp", code: "ArrowUp", vk: 38 },
    down: { key: "ArrowDown", code: "ArrowDown", vk: 40 },
    left: { key: "ArrowLeft", code: "ArrowLeft", vk: 37 },
    right: { key: "ArrowRight", code: "ArrowRight", vk: 39 },
    home: { key: "Home", code: "Home", vk: 36 },
    end: { key: "End", code: "End", vk: 35 },
    pgup: { key: "PageUp", code: "PageUp", vk: 33 },
    pgdn: { key: "PageDown", code: "PageDown", vk: 34 },
    ins: { key: "Insert", code: "Insert", vk: 45 },
    del: { key: "Delete", code: "Delete", vk: 46 },
    break: { key: "Pause", code: "Pause", vk: 19, modifiers: kCtrl },
};
for (let n = 1; n <= 12; n++)
    namedKeys[`f${n}`] = { key: `F${n}`, code: `F${n}`, vk: 111 + n };

// The US keyboard's keys for the printable ASCII characters: [code, shifted].
const usShifted = { "!": "Digit1", "@": "Digit2", "#": "Digit3", "$": "Digit4", "%": "Digit5",
    "^": "Digit6", "&": "Digit7", "*": "Digit8", "(": "Digit9", ")": "Digit0", "_": "Minus",
    "+": "Equal", "{": "BracketLeft", "}": "BracketRight", "|": "Backslash", ":": "Semicolon",
    "\"": "Quote", "<": "Comma", ">": "Period", "?": "Slash", "~": "Backquote" };
const usPlain = { "-": "Minus", "=": "Equal", "[": "BracketLeft", "]": "BracketRight",
    "\\": "Backslash", ";": "Semicolon", "'": "Quote", ",": "Comma", ".": "Period", "/": "Slash",
    "`": "Backquote", " ": "Space" };

function characterKey(c) {
    if (/[a-z]/.test(c))
        return { key: c, code: `Key${c.toUpperCase()}`, vk: c.toUpperCase().charCodeAt(0), text: c };
    if (/[A-Z]/.test(c))
        return { key: c, code: `Key${c}`, vk: c.charCodeAt(0), text: c, modifiers: kShift };
    if (/[0-9]/.test(c))
        return { key: c, code: `Digit${c}`, vk: c.charCodeAt(0), text: c };
    if (usShifted[c])
        return { key: c, code: usShifted[c], vk: 0, text: c, modifiers: kShift };
    if (usPlain[c])
        return { key: c, code: usPlain[c], vk: c === " " ? 32 : 0, text: c };
    // A character no US key types: the browser's event for a key of another layout.
    return { key: c, code: "", vk: 0, text: c };
}

// The headless host's key script, as [{press}|{waitMs}] (shots are the headless host's own).
function keyEvents(script) {
    const events = [];
    const push = (event, count) => {
        for (let i = 0; i < count; i++)
            events.push({ press: event });
    };
    for (let i = 0; i < script.length; i++) {
        const c = script[i];
        if (c === "\r" || c === "\n")
            continue;
        if (c !== "<") {
            push(characterKey(c), 1);
            continue;
        }
        const close = script.indexOf(">", i);
        const token = script.slice(i + 1, close);
        i = close;
        const [, body, times] = /^(.*?)(?:\*(\d+))?$/.exec(token);
        const count = times ? Number(times) : 1;
        const lower = body.toLowerCase();
        if (lower.startsWith("wait ")) {
            events.push({ waitMs: Number(lower.slice(5)) });
        } else if (lower.startsWith("click ") || lower.startsWith("drag ")) {
            // The mouse at PC pixels, as the headless programs take the same tokens.
            const numbers = lower.split(/ +/).slice(1).map(Number);
            events.push(lower.startsWith("click ") ? { click: numbers } : { drag: numbers });
        } else if (lower.startsWith("shot ")) {
            continue;
        } else if (lower === "lt") {
            push(characterKey("<"), count);
        } else if (lower.startsWith("#")) {
            const code = Number(lower.slice(1));
            if (code >= 1 && code <= 26) {
                const letter = String.fromCharCode(96 + code);
                push({ key: letter, code: `Key${letter.toUpperCase()}`, vk: 64 + code, modifiers: kCtrl }, count);
            } else if (code >= 32 && code < 127) {
                push(characterKey(String.fromCharCode(code)), count);
            } else {
                throw new Error(`<#${code}> has no key in these tests`);
            }
        } else if (namedKeys[lower]) {
            push(namedKeys[lower], count);
        } else {
            throw new Error(`unknown key token <${token}>`);
        }
    }
    return events;
}

// The page point at the centre of a PC pixel of the picture on the canvas.
async function pagePoint(page, x, y) {
    return page.evaluate((x, y) => {
        const canvas = document.getElementById("display");
        const rect = canvas.getBoundingClientRect();
        const width = canvas.width, height = canvas.height;
        let pictureWidth = width;
        let pictureHeight = Math.round((width * 3) / 4);
        if (pictureHeight > height) {
            pictureHeight = height;
            pictureWidth = Math.round((height * 4) / 3);
        }
        const left = Math.floor((width - pictureWidth) / 2);
        const top = Math.floor((height - pictureHeight) / 2);
        return {
            x: rect.left + ((left + ((x + 0.5) * pictureWidth) / 320) * rect.width) / width,
            y: rect.top + ((top + ((y + 0.5) * pictureHeight) / 200) * rect.height) / height,
        };
    }, x, y);
}

async function mouseEvent(session, type, point) {
    await session.send("Input.dispatchMouseEvent", { type, x: point.x, y: point.y, button: "left",
                                                     buttons: type === "mouseReleased" ? 0 : 1,
                                                     clickCount: 1 });
}

async function typeScript(page, script) {
    if (page.browser().protocol === "webDriverBiDi") {
        await typeWithActions(page, script);
        return;
    }
    const session = await page.createCDPSession();
    for (const event of keyEvents(script)) {
        if (event.waitMs !== undefined) {
            await sleep(event.waitMs);
            continue;
        }
        if (event.click || event.drag) {
            const [x1, y1, x2, y2] = event.click || event.drag;
            const from = await pagePoint(page, x1, y1);
            const to = event.drag ? await pagePoint(page, x2, y2) : from;
            await session.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: from.x, y: from.y });
            await mouseEvent(session, "mousePressed", from);
            if (event.drag)
                await session.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: to.x, y: to.y,
                                                                 button: "left", buttons: 1 });
            await mouseEvent(session, "mouseReleased", to);
            continue;
        }
        const k = event.press;
        if (k.code === "Pause")
            await sleep(500);  // Ctrl-Break acts at once; the keys before it go first
        await sendKey(session, k);
    }
    await session.detach();
}

// The same keys as WebDriver's actions, for a browser driven over BiDi: the browser makes
// each event's code from its key, as a US keyboard has it.
async function typeWithActions(page, script) {
    for (const event of keyEvents(script)) {
        if (event.waitMs !== undefined) {
            await sleep(event.waitMs);
            continue;
        }
        const k = event.press;
        if (k.code === "Pause")
            await sleep(500);
        const held = [];
        if (k.modifiers & kCtrl)
            held.push("Control");
        if (k.modifiers & kAlt)
            held.push("Alt");
        if (k.modifiers & kShift)
            held.push("Shift");
        for (const modifier of held)
            await page.keyboard.down(modifier);
        await page.keyboard.press(k.key);
        for (const modifier of held.reverse())
            await page.keyboard.up(modifier);
    }
}

async function sendKey(session, k) {
    const common = { key: k.key, code: k.code, windowsVirtualKeyCode: k.vk, modifiers: k.modifiers || 0 };
    await session.send("Input.dispatchKeyEvent",
                       { type: k.text ? "keyDown" : "rawKeyDown", text: k.text, ...common });
    await session.send("Input.dispatchKeyEvent", { type: "keyUp", ...common });
}

// --- The Linux headless programs -------------------------------------------------------

let workCount = 0;
function freshFolder(label) {
    const folder = path.join(options.work, `${String(++workCount).padStart(2, "0")}-${label}`);
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    return folder;
}

function readFolder(folder) {
    const files = {};
    for (const name of fs.readdirSync(folder).sort())
        files[name] = fs.readFileSync(path.join(folder, name));
    return files;
}

// Runs a Linux program headless in a folder holding `files`; gives its exit code, output,
// the files it left and its final screen (PNG).
function runNative(program, words, files, script, label) {
    const base = freshFolder(`${label}-linux`);
    const folder = path.join(base, "game");
    fs.mkdirSync(folder);
    for (const [name, bytes] of Object.entries(files))
        fs.writeFileSync(path.join(folder, name), bytes);
    fs.writeFileSync(path.join(base, "keys.txt"), script);
    const result = childProcess.spawnSync(path.join(options.native, program), words, {
        cwd: folder,
        // What ESC throws away goes to the run's own data folder, never the tester's.
        env: { ...process.env, QX_VIDEO: "headless", QX_KEYS: path.join(base, "keys.txt"),
               QX_SHOTS: path.join(base, "shots"), XDG_DATA_HOME: path.join(base, "data") },
        encoding: "utf8",
    });
    const shot = path.join(base, "shots", "end.png");
    if (!fs.existsSync(shot))
        throw new Error(`${program} on Linux left no final screen: ${result.error || ""}${result.stdout}${result.stderr}`);
    return {
        code: result.status,
        output: `${result.stdout}${result.stderr}`,
        files: readFolder(folder),
        endPng: fs.readFileSync(shot),
    };
}

// --- The page ---------------------------------------------------------------------------

// The site, and under /test-files/ the files the tests make (large zips the page fetches).
function serve(root, testFiles) {
    const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                    ".txt": "text/plain" };
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, "http://localhost");
        let pathname = decodeURIComponent(url.pathname);
        let base = root;
        if (pathname.startsWith("/test-files/")) {
            base = testFiles;
            pathname = pathname.slice("/test-files".length);
        }
        const file = path.join(base, path.normalize(pathname).replace(/^(\.\.[/\\])+/, ""));
        if (!file.startsWith(base) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function launchFirefox() {
    return puppeteer.launch({ browser: "firefox", executablePath: options.firefox, headless: true,
                              protocol: "webDriverBiDi", defaultViewport: { width: 1000, height: 1300 } });
}

function launch(profile) {
    const args = ["--headless=new", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run",
                  "--no-default-browser-check"];
    if (process.getuid && process.getuid() === 0)
        args.push("--no-sandbox");  // Chromium's sandbox refuses to run as root
    // headless: false keeps puppeteer from adding its own headless flag to the ones above.
    return puppeteer.launch({ executablePath: options.chromium, headless: false, args,
                              userDataDir: profile, defaultViewport: { width: 1000, height: 1300 } });
}

async function openPage(context, url) {
    const page = await context.newPage();
    page.errors = [];
    page.on("pageerror", (error) => page.errors.push(error.message));
    await page.goto(url);
    await page.evaluate(() => qx.ready);
    return page;
}

// Bytes go to and from the page as strings of one character a byte: one value each, where
// an array is a value a number (slow over WebDriver BiDi).
async function importInto(page, files) {
    const list = Object.entries(files).map(([name, bytes]) => [name, bytes.toString("latin1")]);
    await page.evaluate(async (list) => {
        await qx.importFiles(list.map(([name, text]) =>
            new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name)));
    }, list);
}

async function folderFiles(page) {
    const list = await page.evaluate(async () =>
        (await qx.listFiles()).map((file) => [file.name, Array.from(file.bytes, (b) => String.fromCharCode(b)).join("")]));
    const files = {};
    for (const [name, text] of list)
        files[name] = Buffer.from(text, "latin1");
    return files;
}

async function exportedZip(page) {
    return Buffer.from(await page.evaluate(async () =>
        Array.from(new Uint8Array(await (await qx.zipOfFolder()).arrayBuffer()), (b) => String.fromCharCode(b)).join("")), "latin1");
}

async function waitFor(page, predicate, what, argument = null, timeoutMs = 30000) {
    const until = Date.now() + timeoutMs;
    while (Date.now() < until) {
        if (await page.evaluate(predicate, argument))
            return;
        await sleep(50);
    }
    throw new Error(`timed out waiting for ${what}`);
}

// Pixels of the final screen that differ from the Linux headless snapshot.
async function screenDifference(page, png, levelPicture = null) {
    return page.evaluate(async (base64, levelPicture) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const expected = context.getImageData(0, 0, image.width, image.height).data;
        let shown = qx.screenPixels();
        if (levelPicture !== null) {
            const caption = [...document.querySelectorAll("#levels li")].find(
                (item) => item.textContent.trim() === levelPicture);
            const picture = caption && caption.querySelector("canvas");
            shown = picture && { width: picture.width, height: picture.height,
                                 data: picture.getContext("2d").getImageData(0, 0, picture.width, picture.height).data };
        }
        if (!shown)
            return "no screen was shown";
        if (shown.width !== image.width || shown.height !== image.height)
            return `the screen is ${shown.width}x${shown.height}, the snapshot ${image.width}x${image.height}`;
        let differing = 0;
        let first = null;
        for (let i = 0; i < expected.length; i += 4) {
            if (expected[i] !== shown.data[i] || expected[i + 1] !== shown.data[i + 1] ||
                expected[i + 2] !== shown.data[i + 2]) {
                differing++;
                if (first === null)
                    first = `(${(i / 4) % image.width}, ${Math.floor(i / 4 / image.width)})`;
            }
        }
        return differing ? `${differing} pixels differ, the first at ${first}` : "";
    }, png.toString("base64"), levelPicture);
}

function describe(files) {
    return Object.entries(files).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([name, bytes]) => `${name}: ${JSON.stringify(bytes.toString("latin1"))}`).join("\n");
}

// One program session typed into the page and run by the Linux program: the same exit
// code, the same files byte for byte, the same final screen pixel for pixel.
async function compareSession(browser, base, session) {
    const native = runNative(session.program, session.words, session.files, session.script, session.name);
    const context = await browser.createBrowserContext();
    try {
        const page = await openPage(context, `${base}index.html`);
        if (session.realFolder) {
            // The origin's private folder has the interface of a folder the user picks.
            await page.evaluate(async () => qx.useDirectory(await navigator.storage.getDirectory()));
        }
        await importInto(page, session.files);
        const query = session.program === "qxeditor"
            ? `?program=qxeditor&level=${encodeURIComponent(session.level)}` : "?program=qxsetup";
        await page.goto(`${base}index.html${query}`);
        await page.evaluate(() => qx.ready);
        await waitFor(page, () => qx.running || qx.lastExit, "the program to start");
        assert.equal(await page.evaluate(() => qx.folderKind), session.realFolder ? "real" : "browser",
                     "the folder the page came back to");
        await typeScript(page, session.script);
        await waitFor(page, () => qx.lastExit !== null, "the program to end");
        const exit = await page.evaluate(() => qx.lastExit);
        assert.equal(exit.code, native.code, `exit status (Linux: ${native.output})`);
        const files = await folderFiles(page);
        assert.equal(describe(files), describe(native.files), "the folder's files");
        assert.equal(await screenDifference(page, native.endPng), "", "the final screen");
        if (session.check)
            await session.check(page, exit, native);
        assert.deepEqual(page.errors, [], "errors on the page");
        return { native, files };
    } finally {
        await context.close();
    }
}

// --- The tests --------------------------------------------------------------------------

async function exampleLevel(browser, base) {
    const { files } = await compareSession(browser, base, {
        name: `example-${browser.protocol}`, program: "qxeditor", words: ["level1"], level: "level1", files: {},
        script: kExampleKeys,
    });
    assert.equal(files["LEVEL1.QX"].toString("latin1").split("\r\n").length - 1, 13,
                 "the example level has 13 lines");
}

// A zip of a folder imported, then exported and downloaded file by file: the same bytes.
async function zipRoundTrip(browser, base) {
    const entries = {
        "SETUP.QX1": Buffer.from(kSetupFile),
        "castle.qx": Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n"),
        "EDBACK.PCX": Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 7919) & 0xff)),
        "empty.txt": Buffer.alloc(0),
    };
    const zip = makeZip(Object.entries(entries).map(([name, bytes]) => [`game/${name}`, bytes]));
    const context = await browser.createBrowserContext();
    try {
        const page = await openPage(context, `${base}index.html`);
        await importInto(page, { "game.zip": zip });
        assert.equal(describe(readZip(await exportedZip(page))), describe(sorted(entries)));
        const links = await page.$$eval("#files a", (anchors) => Promise.all(anchors.map(async (a) =>
            [a.download, Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer()), (b) => String.fromCharCode(b)).join("")])));
        const downloaded = {};
        for (const [name, text] of links)
            downloaded[name] = Buffer.from(text, "latin1");
        assert.equal(describe(downloaded), describe(sorted(entries)));
    } finally {
        await context.close();
    }
}

// A reload of a running editor loses nothing, and the page continues the level.
async function reloadKeepsRecords(browser, base) {
    const context = await browser.createBrowserContext();
    try {
        const page = await openPage(context, `${base}index.html?program=qxeditor&level=kept`);
        await waitFor(page, () => qx.running, "the editor to start");
        const typed = "<Enter><Space><Right><Space>b3<Down><Space>";
        await typeScript(page, typed);
        await waitFor(page, async () => {
            const files = await qx.listFiles();
            return files.length === 1 && new TextDecoder().decode(files[0].bytes).split("\r\n").length > 8;
        }, "the bricks in the file");
        await page.reload();
        await page.evaluate(() => qx.ready);
        const expected = runNative("qxeditor", ["kept"], {}, typed, `kept-${browser.protocol}`).files;
        assert.equal(describe(await folderFiles(page)), describe(expected));
        await page.goto(`${base}index.html?program=qxeditor&level=kept`);
        await page.evaluate(() => qx.ready);
        await waitFor(page, () => qx.running, "the editor to continue the level");
        await typeScript(page, "<Enter>!<Space>nQ");
        await waitFor(page, () => qx.lastExit !== null, "the editor to end");
        const linux = runNative("qxeditor", ["--continue", "kept"], expected, "<Enter>!<Space>nQ", `kept-more-${browser.protocol}`);
        assert.equal(describe(await folderFiles(page)), describe(linux.files));
        assert.deepEqual(page.errors, [], "errors on the page");
    } finally {
        await context.close();
    }
}

const kSetupFile = "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";
const kExampleKeys = "<Enter><Space><Right><Space>b3<Down><Space>!<Right*3><Down*2><Space>eQ";
const figures = {};

const tests = [
    ["the example level, typed into the page served over HTTP, as on Linux", exampleLevel],
    ["the example level from index.html opened from disk", async (browser) => {
        await compareSession(browser, `file://${options.site}/`, {
            name: "example-file", program: "qxeditor", words: ["disk"], level: "disk", files: {},
            script: kExampleKeys,
        });
    }],
    ["continuing a level in a real folder: the level list shows it and the editor appends to it", async (browser, base) => {
        const first = runNative("qxeditor", ["castle"], {}, kExampleKeys, "castle-first");
        const more = "<Enter><Right><Down><Space>5<Space>c2<Right*4><Space>\"<Left*7><Space>wQ";
        await compareSession(browser, base, {
            name: "continue", program: "qxeditor", words: ["--continue", "castle"], level: "castle",
            files: first.files, script: more, realFolder: true,
            async check(page, exit, native) {
                // The level list's picture is the editor's screen of the level, as qxlevel
                // draws it on Linux.
                await page.evaluate(() => qx.refreshFiles());
                await waitFor(page, () => {
                    const canvas = document.querySelector("#levels canvas");
                    return canvas && canvas.getContext("2d").getImageData(160, 100, 1, 1).data[3] === 255;
                }, "the level's picture");
                const folder = freshFolder("castle-picture");
                fs.writeFileSync(path.join(folder, "CASTLE.QX"), native.files["CASTLE.QX"]);
                const render = childProcess.spawnSync(path.join(options.native, "qxlevel"),
                    ["render", "--exact", "CASTLE.QX", "-o", "castle.png"], { cwd: folder, encoding: "utf8" });
                assert.equal(render.status, 0, render.stderr);
                assert.equal(await screenDifference(page, fs.readFileSync(path.join(folder, "castle.png")), "CASTLE.QX"), "",
                             "the level's picture in the list");
            },
        });
    }],
    ["undo and redo (BACKSPACE, Ctrl+Y), typed into the page, as on Linux", async (browser, base) => {
        await compareSession(browser, base, {
            name: "undo", program: "qxeditor", words: ["undone"], level: "undone", files: {},
            script: "<Enter><Space><Right><Space>b3<Down><Space><Bksp*2><#25><Space>!<Right*3><Down*2><Space>e<Bksp><#25>Q",
        });
    }],
    ["names DOS refuses are refused as on Linux; names in any case are the same file", async (browser, base) => {
        // The level's name as the page's field takes it, the folder it starts in.
        const cases = [
            ["con", {}],
            ["aux.qx", {}],
            ["a+b", {}],
            ["castle", { "Castle.Qx": Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n") }],
        ];
        for (const [level, files] of cases) {
            const words = Object.keys(files).length ? ["--continue", level] : [level];
            await compareSession(browser, base, {
                name: `name-${level.replace(/\W/g, "_")}`, program: "qxeditor", words, level, files,
                script: "<Enter><Right><Space>!<Space>sQ",
            });
        }
    }],
    ["chords with Cmd, the Windows key or Search never reach the program and stay the browser's", async (browser, base) => {
        const native = runNative("qxeditor", ["meta"], {}, "<Enter>!<Space>nq", "meta");
        const context = await browser.createBrowserContext();
        try {
            const page = await openPage(context, `${base}index.html?program=qxeditor&level=meta`);
            await waitFor(page, () => qx.running, "the editor");
            await page.evaluate(() => {
                window.metaChords = [];
                window.addEventListener("keydown", (event) => {
                    if (event.metaKey)
                        window.metaChords.push(`${event.code} ${event.defaultPrevented ? "taken" : "left"}`);
                });
            });
            await typeScript(page, "<Enter>");
            const session = await page.createCDPSession();
            const chords = [["Meta", "MetaLeft", 91], ["c", "KeyC", 67], ["a", "KeyA", 65],
                            ["Backspace", "Backspace", 8], ["s", "KeyS", 83], ["3", "Digit3", 51]];
            for (const [key, code, vk] of chords)
                await sendKey(session, { key, code, vk, modifiers: kMeta });
            await session.detach();
            await typeScript(page, "!<Space>nq");
            await waitFor(page, () => qx.lastExit !== null, "the editor to end");
            assert.equal(describe(await folderFiles(page)), describe(native.files));
            assert.equal(native.files["META.QX"].toString(), "#1\r\n$1\r\n15\r\n10\r\nn\r\n");
            assert.deepEqual(await page.evaluate(() => window.metaChords),
                             chords.map(([, code]) => `${code} left`), "the browser keeps the chords");
        } finally {
            await context.close();
        }
    }],
    ["a running program's screen fits the window at 4:3; full screen by the button and Alt+Enter, ESC still the program's", async (browser, base) => {
        const context = await browser.createBrowserContext();
        // Two frames after a change of size: the canvas follows the layout at the first.
        const measure = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
            const box = (element) => {
                const r = element.getBoundingClientRect();
                return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
            };
            const display = document.getElementById("display");
            resolve({ screen: box(display), controls: box(document.querySelector("#run .controls")),
                      view: [innerWidth, innerHeight], canvas: [display.width, display.height],
                      ratio: devicePixelRatio });
        }))));
        const checkFits = (m, label) => {
            const { screen, controls, view: [width, height] } = m;
            assert.ok(screen.left >= 0 && screen.top >= 0 && screen.right <= width + 0.5 &&
                      screen.bottom <= height + 0.5, `${label}: the screen ${JSON.stringify(screen)} is in view`);
            assert.ok(Math.abs(screen.width * 3 - screen.height * 4) <= 4, `${label}: 4:3 (${screen.width}x${screen.height})`);
            assert.ok(screen.width >= 0.8 * width || screen.height >= 0.8 * height,
                      `${label}: ${screen.width}x${screen.height} of ${width}x${height}`);
            assert.ok(controls.right <= width + 0.5 && controls.bottom <= height + 0.5, `${label}: the controls are in view`);
            const overlap = Math.min(screen.right, controls.right) - Math.max(screen.left, controls.left) > 0.5 &&
                Math.min(screen.bottom, controls.bottom) - Math.max(screen.top, controls.top) > 0.5;
            assert.ok(!overlap, `${label}: the controls are out of the screen's way`);
            assert.deepEqual(m.canvas, [Math.round(screen.width * m.ratio), Math.round(screen.height * m.ratio)],
                             `${label}: the canvas has the device pixels`);
        };
        try {
            const page = await openPage(context, `${base}index.html`);
            // Between runs the page's own controls are in view under the screen.
            for (const [width, height] of [[1366, 768], [1093, 614]]) {
                await page.setViewport({ width, height });
                const field = await page.$eval("#level-name", (input) => input.getBoundingClientRect().bottom);
                assert.ok(field <= height, `${width}x${height}: the level's name field is in view (${field})`);
            }
            await page.evaluate(() => qx.startEditor("fit"));
            await waitFor(page, () => qx.running, "the editor");
            for (const [width, height] of [[1366, 768], [1093, 614], [1920, 1080], [800, 1000]]) {
                await page.setViewport({ width, height });
                const m = await measure(page);
                checkFits(m, `${width}x${height}`);
                figures[`screen in a ${width}x${height} window (CSS px)`] =
                    `${m.screen.width.toFixed(0)}x${m.screen.height.toFixed(0)} at (${m.screen.left.toFixed(0)}, ${m.screen.top.toFixed(0)})`;
            }
            await page.setViewport({ width: 1093, height: 614 });
            await page.evaluate(() => {
                window.lockedKeys = null;
                const keyboard = navigator.keyboard;
                const lock = keyboard.lock.bind(keyboard);
                keyboard.lock = (keys) => {
                    window.lockedKeys = keys;
                    return lock(keys);
                };
            });
            // Alt+Enter is the page's: the editor's help screen still waits for its key.
            const session = await page.createCDPSession();
            await sendKey(session, { key: "Enter", code: "Enter", vk: 13, text: "\r", modifiers: kAlt });
            await waitFor(page, () => document.fullscreenElement && document.fullscreenElement.id === "run", "full screen");
            await waitFor(page, () => window.lockedKeys !== null, "the keyboard lock");
            assert.deepEqual(await page.evaluate(() => window.lockedKeys), ["Escape"]);
            checkFits(await measure(page), "full screen");
            await sleep(1000);
            assert.deepEqual(await page.evaluate(async () => (await qx.listFiles()).length), 0, "the help screen still shows");
            await sendKey(session, { key: "Enter", code: "Enter", vk: 13, text: "\r", modifiers: kAlt });
            await waitFor(page, () => !document.fullscreenElement, "the window again");
            await session.detach();
            await page.click("#fullscreen");
            await waitFor(page, () => !!document.fullscreenElement, "full screen by the button");
            await typeScript(page, "<Enter><Space><Esc>");
            await waitFor(page, () => qx.lastExit !== null, "ESC to end the editor");
            assert.deepEqual(await page.evaluate(async () => (await qx.listFiles()).length), 0, "ESC kept nothing");
            await waitFor(page, () => !document.fullscreenElement, "the page back once the program ended");
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
    ["clicks and drags on the picture write what the Linux program writes for the same clicks", async (browser, base) => {
        // The Linux run takes the same <Click> and <Drag> tokens headless; the mouse run
        // equals the keys' run there (the editor's tests), so the page's does too.
        await compareSession(browser, base, {
            name: "mouse", program: "qxeditor", words: ["mouse"], level: "mouse", files: {},
            script: "<Enter><Wait 300>b2<Wait 100><Drag 50 45 90 45><Click 20 150>!<Click 100 100>" +
                    "<Space>n<Click 5 5><Click 30 110>4<Space>Q",
        });
    }],
    ["what ESC throws away is kept in the browser's storage and the page puts it back", async (browser, base) => {
        const context = await browser.createBrowserContext();
        try {
            const page = await openPage(context, `${base}index.html?program=qxeditor&level=castle`);
            await page.evaluate(() => qx.ready);
            await waitFor(page, () => qx.running, "the editor to start");
            await typeScript(page, "<Enter><Wait 300><Space><Right><Space><Esc>");
            await waitFor(page, () => qx.lastExit !== null, "the editor to end");
            assert.deepEqual(Object.keys(await folderFiles(page)), [], "ESC leaves no level in the folder");
            const kept = await page.evaluate(() => QxAbandoned.list());
            assert.equal(kept.length, 1, "one copy kept");
            assert.equal(kept[0].level, "CASTLE.QX");
            await page.evaluate(() => qx.refreshFiles());
            await waitFor(page, () => !document.getElementById("abandoned").hidden, "the abandoned levels");
            // A restore changes the game folder: it waits for a program in another tab, and
            // the other tabs hear of it.
            const other = await openPage(context, `${base}index.html`);
            await other.evaluate(() => qx.startEditor("other"));
            await waitFor(other, () => qx.running, "an editor in the other tab");
            const restoreState = () => document.getElementById("abandoned-state").textContent;
            await page.bringToFront();
            await page.click("#abandoned button");
            await waitFor(page, () => document.getElementById("abandoned-state").textContent !== "", "the refused restore");
            assert.equal(await page.evaluate(restoreState),
                         "The level can be restored once the level editor on OTHER.QX has ended: it runs in another tab or window of this browser.");
            assert.ok(!("CASTLE.QX" in await folderFiles(page)), "nothing restored while the other tab's editor runs");
            await other.bringToFront();
            await typeScript(other, "<Enter><Wait 300>!<Space>nQ");
            await waitFor(other, () => qx.lastExit !== null, "the other tab's editor to end");
            await page.bringToFront();
            await page.evaluate(() => { document.getElementById("abandoned-state").textContent = ""; });
            await page.click("#abandoned button");
            await waitFor(page, () => document.getElementById("abandoned-state").textContent !== "", "the restore");
            assert.equal(await page.evaluate(restoreState), "CASTLE.QX is back in the game folder.");
            const files = await folderFiles(page);
            assert.equal(describe({ "CASTLE.QX": files["CASTLE.QX"] }),
                         describe({ "CASTLE.QX": Buffer.from("#1\r\n15\r\n10\r\n25\r\n10\r\n") }));
            assert.deepEqual(await page.evaluate(() => QxAbandoned.list()), [], "the copy went back");
            await waitFor(other, () => [...document.querySelectorAll("#files a")].some((a) => a.textContent === "CASTLE.QX"),
                          "CASTLE.QX in the other tab's list");
            assert.deepEqual([...page.errors, ...other.errors], [], "errors on the pages");
        } finally {
            await context.close();
        }
    }],
    ["a setup save the storage refuses is kept byte for byte in the browser's storage; the page lists it and puts it back", async (browser, base) => {
        const script = "<Enter>wsadmbl<Space><Down*5><Enter>";
        const before = { "SETUP.QX1": Buffer.from(kSetupFile) };
        const native = runNative("qxsetup", [], before, script, "unsaved-setup");
        assert.equal(native.code, 0, native.output);
        assert.deepEqual(Object.keys(native.files).sort(), ["SETUP.QX1", "p1keys.qx1"]);
        const context = await browser.createBrowserContext();
        try {
            const page = await openPage(context, `${base}index.html`);
            await importInto(page, before);
            // From now on the browser's storage refuses the game folder's SETUP.QX1.
            await page.evaluate(() => {
                const put = IDBObjectStore.prototype.put;
                window.refuseSetup = true;
                IDBObjectStore.prototype.put = function (value, ...rest) {
                    if (window.refuseSetup && value && value.name === "SETUP.QX1")
                        throw new DOMException("the test refuses it", "UnknownError");
                    return put.call(this, value, ...rest);
                };
            });
            await page.evaluate(() => qx.start("qxsetup", []));
            await waitFor(page, () => qx.running, "the setup screen");
            await typeScript(page, script);
            await waitFor(page, () => qx.lastExit !== null, "the setup screen to end");
            const exit = await page.evaluate(() => qx.lastExit);
            assert.notEqual(exit.code, 0, "EXIT AND SAVE failed");
            const told = exit.messages.map((message) => message.text).join("\n");
            assert.match(told, /^The settings are kept in this browser's storage, as "\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_setup" \(setup\.qx1, p1keys\.qx1\)\. The page lists them under "Kept files" below, to download them or to put them back in the game folder\.$/m);
            assert.doesNotMatch(told, /\bcp\b|\/userdata|To put them in place/);
            const kept = await page.evaluate(() => QxUnsaved.list());
            assert.equal(kept.length, 1, "one set kept");
            assert.equal(told.includes(`"${kept[0].set}"`), true, "the message names the kept set");
            const keptFiles = {};
            for (const [name, text] of await page.evaluate((set) => set.names.map((name) =>
                [name, JSON.parse(localStorage.getItem(`qxtools-unsaved/${set.set}/${name}`)).bytes]), kept[0]))
                keptFiles[name.toUpperCase()] = Buffer.from(text, "latin1");
            const upper = (files) => Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name.toUpperCase(), bytes]));
            assert.equal(describe(keptFiles), describe(upper(native.files)), "the kept set is what the save would have written");
            const inFolder = await folderFiles(page);
            assert.equal(inFolder["SETUP.QX1"].toString("latin1"), kSetupFile, "the folder's SETUP.QX1 as it was");

            await waitFor(page, () => !document.getElementById("unsaved").hidden, "the kept files listed");
            assert.match(await page.$eval("#unsaved li", (item) => item.textContent),
                         /^The settings of EXIT AND SAVE on \d{4}-\d\d-\d\d \d\d:\d\d:\d\d: p1keys\.qx1, setup\.qx1 Download Put back in the folder Forget$/);
            // Download gives the set as a zip of its files.
            const [zipName, zipText] = await page.evaluate(async () => {
                const click = HTMLAnchorElement.prototype.click;
                let link = null;
                HTMLAnchorElement.prototype.click = function () { link = this; };
                [...document.querySelectorAll("#unsaved button")].find((b) => b.textContent === "Download").click();
                HTMLAnchorElement.prototype.click = click;
                const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
                return [link.download, Array.from(bytes, (b) => String.fromCharCode(b)).join("")];
            });
            assert.equal(zipName, `${kept[0].set}.zip`);
            assert.equal(describe(upper(readZip(Buffer.from(zipText, "latin1")))), describe(upper(native.files)), "the downloaded set");
            await page.evaluate(() => { window.refuseSetup = false; });
            const replaced = Object.keys(inFolder).sort();
            const asked = [];
            const answers = [false, true];
            page.on("dialog", (dialog) => {
                asked.push(dialog.message());
                answers.shift() ? dialog.accept() : dialog.dismiss();
            });
            const putBack = async () => {
                await page.evaluate(() => { document.getElementById("unsaved-state").textContent = ""; });
                const [button] = await page.$$("xpath/.//div[@id='unsaved']//button[text()='Put back in the folder']");
                await button.click();
                await waitFor(page, () => document.getElementById("unsaved-state").textContent !== "", "the put back");
                return page.$eval("#unsaved-state", (state) => state.textContent);
            };
            const names = replaced.join(" and ");
            const one = replaced.length === 1;
            // Never over a file of the folder without a yes.
            assert.equal(await putBack(), `Nothing was put back: ${names} stay${one ? "s as it is" : " as they are"}.`);
            assert.equal(describe(await folderFiles(page)), describe(inFolder), "nothing changed");
            assert.equal((await page.evaluate(() => QxUnsaved.list())).length, 1, "the set is still kept");
            assert.equal(await putBack(), "p1keys.qx1 and SETUP.QX1 are back in the game folder.");
            assert.deepEqual(asked, Array(2).fill(`${names} ${one ? "is" : "are"} in the game folder already. ` +
                                                  `Replace ${one ? "it with the kept copy" : "them with the kept copies"}?`));
            assert.equal(describe(await folderFiles(page)), describe(native.files), "the set is back, byte for byte");
            assert.deepEqual(await page.evaluate(() => QxUnsaved.list()), [], "the set went back");
            assert.equal(await page.$eval("#unsaved", (element) => element.hidden), true);
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
    ["a record the storage refuses keeps the level with it in the browser's storage; the page puts it back or forgets it", async (browser, base) => {
        const context = await browser.createBrowserContext();
        try {
            const page = await openPage(context, `${base}index.html?program=qxeditor&level=castle`);
            await waitFor(page, () => qx.running, "the editor to start");
            await typeScript(page, "<Enter><Wait 300><Space><Right>");
            await waitFor(page, async () => Object.keys(await qx.listFiles()).length === 1, "the first record");
            const placed = (await folderFiles(page))["CASTLE.QX"];
            await page.evaluate(() => {
                const put = IDBObjectStore.prototype.put;
                IDBObjectStore.prototype.put = function (value, ...rest) {
                    if (window.refuseLevel && value && value.name === "CASTLE.QX")
                        throw new DOMException("the test refuses it", "UnknownError");
                    return put.call(this, value, ...rest);
                };
                window.refuseLevel = true;
            });
            await typeScript(page, "<Space>");
            await waitFor(page, () => qx.lastExit !== null, "the editor to end");
            const exit = await page.evaluate(() => qx.lastExit);
            assert.equal(exit.code, 5, "the record could not be stored");
            assert.match(exit.messages.map((message) => message.text).join("\n"),
                         /^The level and the record it could not take are kept in this browser's storage, as "[-\d_]+_CASTLE\.QX" \(CASTLE\.QX\)\. The page lists them under "Kept files" below/m);
            const kept = await page.evaluate(() => QxUnsaved.list());
            assert.deepEqual(kept.map((set) => [set.what, set.names]), [["CASTLE.QX", ["CASTLE.QX"]]]);
            const level = await page.evaluate((set) => JSON.parse(localStorage.getItem(`qxtools-unsaved/${set}/CASTLE.QX`)).bytes, kept[0].set);
            assert.equal(level, "#1\r\n15\r\n10\r\n25\r\n10\r\n", "the level as it would have been, the record once");
            assert.equal(describe(await folderFiles(page)), describe({ "CASTLE.QX": placed }), "the folder's level as the failure left it");
            await waitFor(page, () => !document.getElementById("unsaved").hidden, "the kept files listed");
            assert.match(await page.$eval("#unsaved li", (item) => item.textContent), /^CASTLE\.QX with the record it could not take, on /);
            const answers = [false, false, true];
            const asked = [];
            page.on("dialog", (dialog) => {
                asked.push(dialog.message());
                answers.shift() ? dialog.accept() : dialog.dismiss();
            });
            const press = async (label, told = true) => {
                await page.evaluate(() => { document.getElementById("unsaved-state").textContent = ""; });
                await page.evaluate((label) => [...document.querySelectorAll("#unsaved button")].find((b) => b.textContent === label).click(), label);
                if (told)
                    await waitFor(page, () => document.getElementById("unsaved-state").textContent !== "", label);
            };
            await press("Put back in the folder");
            assert.equal(await page.$eval("#unsaved-state", (state) => state.textContent), "Nothing was put back: CASTLE.QX stays as it is.");
            await press("Forget", false);
            assert.equal(await page.$eval("#unsaved-state", (state) => state.textContent), "", "a no forgets nothing");
            assert.equal((await page.evaluate(() => QxUnsaved.list())).length, 1);
            await press("Forget");
            assert.match(await page.$eval("#unsaved-state", (state) => state.textContent), /^The files kept on .* are forgotten\.$/);
            assert.deepEqual(await page.evaluate(() => QxUnsaved.list()), []);
            assert.equal(describe(await folderFiles(page)), describe({ "CASTLE.QX": placed }), "the folder untouched");
            assert.equal(asked.length, 3);
            assert.match(asked[2], /^Forget CASTLE\.QX kept on .*\? Only a copy you downloaded keeps them\.$/);
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
    ["ESC keeps nothing", async (browser, base) => {
        const { files } = await compareSession(browser, base, {
            name: "escape", program: "qxeditor", words: ["gone"], level: "gone", files: {},
            script: "<Enter><Space>b<Right><Space>!<Space>n<Esc>",
        });
        assert.deepEqual(Object.keys(files), []);
    }],
    ["a setup session in a real folder changing every screen and capturing both players' keys", async (browser, base) => {
        const script = "<Enter>wsadmbl<Space>" +
            "<Down><Enter>ikjl0<Up>9<Tab>" +
            "<Down*2><Enter><Right><Down><Right*5><Down><Left*2><Down><Right><Esc>" +
            "<Down*3><Enter><Left><Down*6><Right><Down><Left><Esc>" +
            "<Down*4><Enter><Right*2><Down><Right><Down><Left*3><Esc>" +
            "<Down*5><Enter>";
        const { files } = await compareSession(browser, base, {
            name: "setup", program: "qxsetup", words: [], files: { "SETUP.QX1": Buffer.from(kSetupFile) },
            script, realFolder: true,
        });
        assert.deepEqual(Object.keys(files).sort(), ["SETUP.QX1", "p1keys.qx1", "p2keys.qx1"]);
        assert.notEqual(files["SETUP.QX1"].toString(), kSetupFile, "the settings changed");
    }],
    ["a folder without setup.qx1 is offered the sample as qxsetup --choose offers it: Y or ENTER write it, N or ESC leave", async (browser, base) => {
        const sample = fs.readFileSync(path.join(__dirname, "..", "..", "assets", "setup.qx1"));
        const menu = runNative("qxsetup", [], { "setup.qx1": sample }, "<Esc>", "sample-menu");
        for (const answer of ["y", "Y", "<Enter>", "n", "<Esc>"]) {
            const context = await browser.createBrowserContext();
            try {
                const page = await openPage(context, `${base}index.html?program=qxsetup`);
                await waitFor(page, () => qx.running, "the setup screen");
                await sleep(500);
                assert.deepEqual(Object.keys(await folderFiles(page)), [], "nothing written before the answer");
                const yes = !/^(n|<Esc>)$/.test(answer);
                await typeScript(page, yes ? `${answer}<Esc>` : answer);
                await waitFor(page, () => qx.lastExit !== null, "the setup screen to end");
                const exit = await page.evaluate(() => qx.lastExit);
                assert.equal(exit.code, 0, answer);
                assert.equal(describe(await folderFiles(page)), describe(yes ? { "setup.qx1": sample } : {}), answer);
                if (yes)
                    assert.equal(await screenDifference(page, menu.endPng), "", `${answer}: the setup screen's end`);
                assert.equal(exit.summary, yes ? "The setup screen ended; it saved setup.qx1." : "The setup screen ended without saving.");
                assert.deepEqual(page.errors, [], "errors on the page");
            } finally {
                await context.close();
            }
        }
    }],
    ["the page gives no console errors, has its icon, and tells what an import brought in", async (browser, base) => {
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            const problems = [];
            page.on("console", (message) => message.type() === "error" && problems.push(message.text()));
            page.on("response", (response) => response.status() >= 400 && problems.push(`${response.status()} ${response.url()}`));
            page.on("requestfailed", (request) => problems.push(`failed: ${request.url()}`));
            page.on("pageerror", (error) => problems.push(error.message));
            await page.goto(`${base}index.html`);
            await page.evaluate(() => qx.ready);
            const icon = await page.evaluate(async () => {
                const response = await fetch(document.querySelector("link[rel=icon]").href);
                return [response.headers.get("content-length"), ...new Uint8Array(await response.arrayBuffer()).subarray(0, 4)];
            });
            assert.deepEqual(icon.slice(1), [0, 0, 1, 0], "favicon.ico is an icon");
            await importInto(page, { "SETUP.QX1": Buffer.from(kSetupFile), "castle.qx": Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n") });
            assert.equal(await page.$eval("#folder-message", (box) => box.textContent), "Imported 2 files: SETUP.QX1, castle.qx.");
            await importInto(page, { "CASTLE.QX": Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n") });
            assert.equal(await page.$eval("#folder-message", (box) => box.textContent), "Imported 1 file: new contents for castle.qx.");
            await page.evaluate(() => qx.start("qxsetup", []));
            await waitFor(page, () => qx.running, "the setup screen");
            await typeScript(page, "<Esc>");
            await waitFor(page, () => qx.lastExit !== null, "the setup screen to end");
            await sleep(500);
            assert.deepEqual(problems, [], "console errors and failed requests");
        } finally {
            await context.close();
        }
    }],
    ["how a program ended, in words", async (browser, base) => {
        const level = Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n");
        const cases = [
            ["level1", "<Enter><Space>!<Space>nQ", {}, "The level editor ended; LEVEL1.QX is kept."],
            ["gone", "<Enter><Space><Esc>", {}, "The level editor ended; no level was kept."],
            ["castle", "<Enter><Space><Break>", { "Castle.Qx": level }, "The level editor was stopped (Ctrl-Break); Castle.Qx keeps everything placed before."],
        ];
        for (const [name, script, files, summary] of cases) {
            const context = await browser.createBrowserContext();
            try {
                const page = await openPage(context, `${base}index.html`);
                await importInto(page, files);
                await page.evaluate((name) => qx.startEditor(name), name);
                await waitFor(page, () => qx.running, "the editor");
                await typeScript(page, script);
                await waitFor(page, () => qx.lastExit !== null, "the editor to end");
                assert.equal(await page.$eval("#result .exit", (line) => line.textContent), summary);
                assert.ok(!(await page.$eval("#result", (box) => box.textContent)).includes("exit status"));
            } finally {
                await context.close();
            }
        }
    }],
    ["records typed before a crash are in the file afterwards", async (browser, base) => {
        const profile = freshFolder("crash-profile");
        let crashing = await launch(profile);
        const page = await openPage(crashing.defaultBrowserContext(), `${base}index.html?program=qxeditor&level=kept`);
        await waitFor(page, () => qx.running, "the editor to start");
        await typeScript(page, "<Enter><Space><Right><Space>b3<Down><Space>");
        await waitFor(page, async () => {
            const files = await qx.listFiles();
            return files.length === 1 && new TextDecoder().decode(files[0].bytes).split("\r\n").length > 8;
        }, "the bricks in the file");
        // The browser ends at once, as in a crash: nothing runs after this point.
        crashing.process().kill("SIGKILL");
        await sleep(500);
        const expected = runNative("qxeditor", ["kept"], {}, "<Enter><Space><Right><Space>b3<Down><Space>", "kept").files;
        crashing = await launch(profile);
        try {
            const again = await openPage(crashing.defaultBrowserContext(), `${base}index.html`);
            assert.equal(describe(await folderFiles(again)), describe(expected));
            // A reload of a running editor loses nothing either, and the page continues it.
            await again.goto(`${base}index.html?program=qxeditor&level=kept`);
            await again.evaluate(() => qx.ready);
            await waitFor(again, () => qx.running, "the editor to continue the level");
            await typeScript(again, "<Enter>!<Space>n");
            await waitFor(again, async (length) => (await qx.listFiles())[0].bytes.length > length + 8,
                          "the start position in the file", expected["KEPT.QX"].length);
            await again.reload();
            await again.evaluate(() => qx.ready);
            const linux = runNative("qxeditor", ["--continue", "kept"], expected, "<Enter>!<Space>n", "kept-more");
            assert.equal(describe(await folderFiles(again)), describe(linux.files));
        } finally {
            await crashing.close();
        }
    }],
    ["an imported zip of a folder comes back byte for byte", zipRoundTrip],
    ["an import is bounded and judged before anything is stored; a refusal stores nothing and names the entry", async (browser, base) => {
        const level = Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n");
        const fourMegabytes = Buffer.from(Array.from({ length: 4 * 1024 * 1024 }, (_, i) => (i * 2654435761) >>> 24));
        const zeros = Buffer.alloc(64 * 1024 * 1024);
        const larger = Buffer.concat([fourMegabytes, Buffer.from([1])]);
        const cases = [
            ["bomb.zip", makeZip(Array.from({ length: 40 }, (_, i) => [`zeros${i}.bin`, zeros])),
             /bomb\.zip: zeros0\.bin is larger than 4 MB/],
            ["grows.zip", makeZip([["OK.QX", level], ["ZEROS.QX", zeros.subarray(0, 3 * 1024 * 1024)]]),
             /grows\.zip: ZEROS\.QX would unpack to \d+ times its packed size/],
            ["large.zip", makeZip([["OK.QX", level], ["BIG.PCX", larger]]), /large\.zip: BIG\.PCX is larger than 4 MB/],
            ["total.zip", makeZip(Array.from({ length: 9 }, (_, i) => [`PART${i}.PCX`, fourMegabytes])),
             /with total\.zip: PART8\.PCX the files come to more than 32 MB/],
            ["many.zip", makeZip(Array.from({ length: 1001 }, (_, i) => [`L${i}.QX`, level])), /more than 1000 files/],
            ["hidden.zip", makeZip(Array.from({ length: 1001 }, (_, i) => [`._L${i}.QX`, level])),
             /with hidden\.zip: \._L1000\.QX there are more than 1000 files/],
            ["lies.zip", makeZip([["OK.QX", level], ["LIES.QX", zeros.subarray(0, 100000), 1000]]),
             /lies\.zip: LIES\.QX is damaged: unpacks to more than its stated size/],
            ["big.pcx", larger, /big\.pcx is larger than 4 MB, the largest file the programs read/],
        ];
        for (const [name, bytes] of cases)
            fs.writeFileSync(path.join(options.testFiles, name), bytes);
        fs.writeFileSync(path.join(options.testFiles, "edge.zip"), makeZip([["EDGE.PCX", fourMegabytes]]));
        const context = await browser.createBrowserContext();
        const importFetched = (page, name) => page.evaluate(async (name) => {
            const blob = await (await fetch(`/test-files/${name}`)).blob();
            try {
                await qx.importFiles([new File([blob], name)]);
                return null;
            } catch (error) {
                return error.message;
            }
        }, name);
        try {
            const page = await openPage(context, `${base}index.html`);
            await importInto(page, { "KEEP.QX": level });
            for (const [name, , expected] of cases) {
                const refusal = await importFetched(page, name);
                assert.match(refusal || "(imported)", expected, `${name}: ${refusal}`);
                assert.match(refusal, /^Nothing was imported/, name);
                assert.deepEqual(Object.keys(await folderFiles(page)), ["KEEP.QX"], `${name} stored nothing`);
            }
            // Picked with the page's own button, the refusal is told beside the folder.
            await (await page.$("#import")).uploadFile(path.join(options.testFiles, "big.pcx"));
            await waitFor(page, () => /^Nothing was imported: big\.pcx is larger than 4 MB/.test(
                document.getElementById("folder-message").textContent), "the refusal on the page");
            // As large as the programs read is taken.
            assert.equal(await importFetched(page, "edge.zip"), null);
            assert.equal(describe(await folderFiles(page)), describe({ "EDGE.PCX": fourMegabytes, "KEEP.QX": level }));
            // A larger file kept from before goes to the programs in part, and downloads whole.
            const sizes = await page.evaluate(async () => {
                await new Promise((resolve, reject) => {
                    const request = indexedDB.open("qxtools", 1);
                    request.onsuccess = () => {
                        const tx = request.result.transaction("files", "readwrite");
                        tx.objectStore("files").put({ name: "HUGE.BIN", bytes: new Uint8Array(6 * 1024 * 1024) });
                        tx.oncomplete = resolve;
                        tx.onerror = reject;
                    };
                });
                await qx.refreshFiles();
                const link = [...document.querySelectorAll("#files a")].find((a) => a.textContent === "HUGE.BIN");
                const huge = (await qx.listFiles()).find((file) => file.name === "HUGE.BIN");
                return [huge.bytes.length, huge.partial, (await (await fetch(link.href)).blob()).size];
            });
            assert.deepEqual(sizes, [4 * 1024 * 1024 + 1, true, 6 * 1024 * 1024]);
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
    ["files are removed and the folder emptied once confirmed; lasting storage is asked for and shown", async (browser, base) => {
        const level = Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n");
        const clickIn = (page, selector, name) => page.evaluate((selector, name) => {
            const item = [...document.querySelectorAll("#files li")].find((li) => li.querySelector("a").textContent === name);
            (selector ? item.querySelector(selector) : document.getElementById("empty")).click();
        }, selector, name);
        const names = async (page) => Object.keys(await folderFiles(page));
        for (const real of [false, true]) {
            const context = await browser.createBrowserContext();
            try {
                const page = await openPage(context, `${base}index.html`);
                if (real)
                    await page.evaluate(async () => qx.useDirectory(await navigator.storage.getDirectory()));
                const asked = [];
                const answers = [];
                page.on("dialog", (dialog) => {
                    asked.push(dialog.message());
                    answers.shift() ? dialog.accept() : dialog.dismiss();
                });
                await importInto(page, { "A.QX": level, "B.QX": level, "C.QX": level });
                answers.push(false);
                await clickIn(page, "button.remove", "B.QX");
                await sleep(300);
                assert.deepEqual(await names(page), ["A.QX", "B.QX", "C.QX"], "B.QX kept when the answer is no");
                answers.push(true);
                await clickIn(page, "button.remove", "B.QX");
                await waitFor(page, () => document.querySelectorAll("#files li").length === 2, "B.QX to go");
                assert.deepEqual(await names(page), ["A.QX", "C.QX"]);
                const label = real ? /the folder ".*" on your disk/ : /the folder in this browser/;
                assert.match(asked[0], /^Remove B\.QX from /);
                assert.match(asked[0], label);
                assert.equal(asked.length, 2);
                assert.equal(await page.$eval("#empty", (button) => button.hidden), real,
                             "a folder of the disk is never emptied from the page");
                if (!real) {
                    answers.push(true);
                    await clickIn(page, null, null);
                    await waitFor(page, () => document.querySelectorAll("#files li").length === 0, "the folder emptied");
                    assert.match(asked[2], /Remove all 2 files from the folder in this browser/);
                    assert.deepEqual(await names(page), []);
                    // Lasting storage was asked for on the first import; the page says what came of it.
                    const lasting = await page.evaluate(() => navigator.storage.persisted());
                    const shown = await page.$eval("#lasting", (p) => [p.hidden, p.textContent, document.getElementById("lasting-export").hidden]);
                    assert.equal(shown[0], false);
                    assert.match(shown[1], lasting ? /granted/ : /may clear this folder/);
                    assert.equal(shown[2], lasting, "Download all as a zip offered when it is not lasting");
                } else {
                    assert.equal(await page.$eval("#lasting", (p) => p.hidden), true);
                }
                assert.deepEqual(page.errors, [], "errors on the page");
            } finally {
                await context.close();
            }
        }
        const context = await browser.createBrowserContext();
        try {
            await context.overridePermissions(base, ["persistent-storage"]);
            const page = await openPage(context, `${base}index.html`);
            await importInto(page, { "A.QX": level });
            await waitFor(page, () => /granted/.test(document.getElementById("lasting").textContent), "lasting storage shown");
            assert.equal(await page.evaluate(() => navigator.storage.persisted()), true);
            const shown = await page.$eval("#lasting", (p) => [p.textContent, document.getElementById("lasting-export").hidden]);
            assert.match(shown[0], /granted/);
            assert.equal(shown[1], true);
        } finally {
            await context.close();
        }
    }],
    ["names from zips and drops: one file a name whatever its case, \\ parts folders, hidden, climbing and device names listed and not taken", async (browser, base) => {
        const level = Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n");
        const later = Buffer.from("#2\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n");
        const zip = makeZip([["CASE.QX", level], ["case.qx", later], ["sub\\BACK.QX", level],
                             ["..\\..\\WIN.QX", level], ["game/../UP.QX", level], [".hidden", level],
                             ["CON", level], ["nul.qx", level], ["Com1.txt", level]]);
        const context = await browser.createBrowserContext();
        try {
            const page = await openPage(context, `${base}index.html`);
            const summary = await page.evaluate(async (bytes) => qx.importFiles([
                new File([new Uint8Array(bytes)], "levels.zip"), new File(["x"], ".DS_Store"), new File(["x"], "lpt2.QX")]), [...zip]);
            assert.deepEqual(summary.imported, ["case.qx", "BACK.QX"]);
            assert.equal(describe(await folderFiles(page)), describe({ "BACK.QX": level, "case.qx": later }));
            assert.equal(describe(readZip(await exportedZip(page))), describe({ "BACK.QX": level, "case.qx": later }));
            const shown = await page.$eval("#folder-message", (box) => box.textContent);
            assert.match(shown, /Imported 2 files: case\.qx, BACK\.QX\./);
            assert.match(shown, /levels\.zip: CASE\.QX and levels\.zip: case\.qx differ only in case.*case\.qx, the later one, was taken/);
            for (const name of ["..\\..\\WIN.QX", "game/../UP.QX", ".hidden", "CON", "nul.qx", "Com1.txt", ".DS_Store", "lpt2.QX"])
                assert.ok(shown.includes(`${name} (`), `${name} is listed as not taken: ${shown}`);
            assert.match(shown, /CON \(the name of a DOS device/);
            // The level of the backslashed name is the one the list continues.
            const script = "<Enter><Right><Space>!<Space>sQ";
            const native = runNative("qxeditor", ["--continue", "BACK"], { "BACK.QX": level }, script, "back");
            await page.evaluate(() => [...document.querySelectorAll("#levels button")]
                .find((button) => button.textContent.startsWith("BACK.QX")).click());
            await waitFor(page, () => qx.running, "the editor on BACK.QX");
            await typeScript(page, script);
            await waitFor(page, () => qx.lastExit !== null, "the editor to end");
            assert.equal(describe(await folderFiles(page)), describe({ ...native.files, "case.qx": later }));
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
    ["two tabs on one folder: each list follows it, changes wait for a program in any tab, a refusal offers what the page does", async (browser, base) => {
        const level = Buffer.from("#1\r\n15\r\n10\r\n$1\r\n25\r\n10\r\nn\r\n");
        const listed = (name) => [...document.querySelectorAll("#files a")].some((a) => a.textContent === name);
        const context = await browser.createBrowserContext();
        try {
            const first = await openPage(context, `${base}index.html`);
            const second = await openPage(context, `${base}index.html`);
            const dialogs = [];
            second.on("dialog", (dialog) => {
                dialogs.push(dialog.message());
                dialog.accept();
            });
            await importInto(first, { "THIRD.QX": level });
            await waitFor(second, listed, "THIRD.QX in the second tab's list", "THIRD.QX", 1000);
            await first.bringToFront();
            await first.evaluate(() => qx.startEditor("level1"));
            await waitFor(first, () => qx.running, "the editor in the first tab");
            await typeScript(first, "<Enter><Space>");
            await waitFor(first, async () => (await qx.listFiles()).some((file) => file.name === "LEVEL1.QX"), "LEVEL1.QX");
            await waitFor(second, listed, "LEVEL1.QX in the second tab's list", "LEVEL1.QX", 1000);
            // While the editor runs in the first tab, neither tab changes the folder.
            const attempt = (page, work) => page.evaluate(async (work) => {
                try {
                    if (work === "import")
                        await qx.importFiles([new File(["#1"], "NEW.QX")]);
                    else if (work === "remove")
                        await qx.removeFile("THIRD.QX");
                    else
                        await qx.emptyFolder();
                    return "done";
                } catch (error) {
                    return error.message;
                }
            }, work);
            const elsewhere = "once the level editor on LEVEL1.QX has ended: it runs in another tab or window of this browser.";
            assert.equal(await attempt(second, "import"), `Files can be imported ${elsewhere}`);
            assert.equal(await attempt(second, "remove"), `Files can be removed ${elsewhere}`);
            assert.equal(await attempt(second, "empty"), `The folder can be emptied ${elsewhere}`);
            assert.equal(await attempt(first, "import"), "Files can be imported once the level editor on LEVEL1.QX has ended.");
            assert.deepEqual(dialogs, [], "refused before the person is asked");
            assert.equal(await second.evaluate(() => qx.start("qxsetup", [])), false);
            assert.match(await second.$eval("#result", (box) => box.textContent),
                         /The level editor on LEVEL1\.QX is running on the game folder in another tab/);
            await typeScript(first, "!<Space>nQ");
            await waitFor(first, () => qx.lastExit !== null, "the editor to end");
            assert.deepEqual(Object.keys(await folderFiles(second)), ["LEVEL1.QX", "THIRD.QX"]);
            // A refusal that would name a command line offers the page's way instead.
            await second.bringToFront();
            await second.evaluate(() => qx.start("qxeditor", ["third"]));
            await waitFor(second, () => qx.lastExit !== null, "the editor's refusal");
            const shown = await second.$eval("#result", (box) => box.textContent);
            assert.ok(!shown.includes("--continue"), shown);
            assert.match(shown, /THIRD\.QX is in the folder already/);
            const script = "<Enter><Right><Space>!<Space>sQ";
            const native = runNative("qxeditor", ["--continue", "third"], { "THIRD.QX": level }, script, "third");
            await second.evaluate(() => [...document.querySelectorAll("#result button")]
                .find((button) => button.textContent === "Continue editing THIRD.QX").click());
            await waitFor(second, () => qx.running, "the editor continuing THIRD.QX");
            await typeScript(second, script);
            await waitFor(second, () => qx.lastExit && qx.lastExit.code === 0, "the editor to end");
            assert.equal((await folderFiles(second))["THIRD.QX"].toString("latin1"), native.files["THIRD.QX"].toString("latin1"));
            assert.deepEqual([...first.errors, ...second.errors], [], "errors on the pages");
        } finally {
            await context.close();
        }
    }],
    ["fades take 64 frames at 70.086 Hz; an idle program takes no processor", async (browser, base) => {
        const context = await browser.createBrowserContext();
        const frames = async (page) => {
            const log = await page.evaluate(() => qx.frameLog);
            if (process.env.QX_WEB_DEBUG)
                console.log(JSON.stringify(log.map((f) => [f.frame, Math.round(f.ms), f.dacSum])));
            return log;
        };
        try {
            const page = await openPage(context, `${base}index.html`);
            await importInto(page, { "setup.qx1": Buffer.from(kSetupFile) });
            await page.evaluate(() => qx.start("qxsetup", []));
            await waitFor(page, () => qx.running, "the setup screen");
            await sleep(2000);
            const cpu = await rendererCpuSeconds(browser, 10000);
            figures["idle processor (%)"] = (cpu * 10).toFixed(2);
            // The figure is the measure; the bound catches a program that polls or redraws
            // while it waits (a busy wait takes the whole processor), not a busy machine.
            assert.ok(cpu / 10 < 0.05, `the idle setup screen took ${cpu} s of processor in 10 s`);

            await page.evaluate(() => qx.recordFrames());
            await typeScript(page, "<Esc>");
            await waitFor(page, () => qx.lastExit !== null, "the setup screen to end");
            checkFade("fade out", fadeOf(await frames(page)));

            // The fade in of a second start: the first one's shares its frames with the
            // page's own start (compiling, laying out), which a person sees once per visit.
            await page.evaluate(() => {
                qx.recordFrames();
                qx.start("qxsetup", []);
            });
            await waitFor(page, () => qx.frameLog.length >= 66, "the fade in");
            await sleep(1000);
            checkFade("fade in", fadeOf(await frames(page)));
        } finally {
            await context.close();
        }
    }],
    ["page load to first frame; one program a folder; Ctrl-Break by Ctrl+Pause and the button; starting again", async (browser, base) => {
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            page.errors = [];
            page.on("pageerror", (error) => page.errors.push(error.message));
            await page.setViewport({ width: 1000, height: 1300, deviceScaleFactor: 2 });
            await page.goto(`${base}index.html?program=qxeditor&level=timed`);
            await waitFor(page, () => qx.firstFrameMs !== null, "the first frame");
            // On a screen of two device pixels a CSS pixel, the canvas has them all.
            const canvas = await page.$eval("#display", (d) => [d.width, d.height, d.clientWidth, d.clientHeight]);
            assert.deepEqual(canvas.slice(0, 2), [Math.round(canvas[2] * 2), Math.round(canvas[3] * 2)]);
            figures["page load to first frame (ms)"] = (await page.evaluate(() => qx.firstFrameMs)).toFixed(0);
            // One program at a time on the folder: another tab of the same browser waits.
            const other = await openPage(context, `${base}index.html`);
            assert.equal(await other.evaluate(() => qx.start("qxsetup", [])), false);
            assert.match(await other.$eval("#result", (box) => box.textContent), /another tab/);
            // A second editor of the same level is told which level is open.
            assert.equal(await other.evaluate(() => qx.start("qxeditor", ["--continue", "timed"])), false);
            assert.match(await other.$eval("#result", (box) => box.textContent),
                         /"TIMED\.QX" IS OPEN IN ANOTHER EDITOR/);
            await other.close();
            await page.bringToFront();
            await typeScript(page, "<Break>");
            await waitFor(page, () => qx.lastExit !== null, "Ctrl+Pause to end the editor");
            assert.equal((await page.evaluate(() => qx.lastExit)).code, 255);
            assert.equal(await page.$eval("#result .exit", (line) => line.textContent),
                         "The level editor was stopped (Ctrl-Break).");
            // Started again from the page's own controls.
            await page.click("#setup");
            await waitFor(page, () => qx.running, "the setup screen");
            await typeScript(page, "n");
            await waitFor(page, () => qx.lastExit && qx.lastExit.program === "qxsetup", "the setup screen to end");
            assert.equal((await page.evaluate(() => qx.lastExit)).code, 0);
            await page.type("#level-name", "again");
            await page.click("#edit-form button[type=submit]");
            await waitFor(page, () => qx.running, "the editor");
            await page.click("#break");
            await waitFor(page, () => qx.lastExit && qx.lastExit.program === "qxeditor", "the button to end the editor");
            assert.equal((await page.evaluate(() => qx.lastExit)).code, 255);
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
];

// What runs in Firefox as well: the folder kept in the browser, a reload, an import and an
// export.
const firefoxTests = [
    ["Firefox: the example level, typed into the page, as on Linux", exampleLevel],
    ["Firefox: a reload of a running editor loses nothing", reloadKeepsRecords],
    ["Firefox: an imported zip of a folder comes back byte for byte", zipRoundTrip],
    ["Firefox: in full screen ESC leaves it first and never reaches the program; the next ESC does", async (browser, base) => {
        const context = await browser.createBrowserContext();
        try {
            const page = await openPage(context, `${base}index.html?program=qxeditor&level=ffesc`);
            await waitFor(page, () => qx.running, "the editor");
            await typeScript(page, "<Enter><Space>");
            await waitFor(page, async () => (await qx.listFiles()).length === 1, "the level in the folder");
            await page.click("#fullscreen");
            await waitFor(page, () => !!document.fullscreenElement, "full screen");
            await typeScript(page, "<Esc>");
            await waitFor(page, () => !document.fullscreenElement, "ESC to leave full screen");
            await sleep(500);
            assert.equal(await page.evaluate(() => qx.running), true, "the editor never saw that ESC");
            await typeScript(page, "<Esc>");
            await waitFor(page, () => qx.lastExit !== null, "the next ESC to end the editor");
            assert.deepEqual(Object.keys(await folderFiles(page)), [], "ESC kept nothing");
            assert.deepEqual(page.errors, [], "errors on the page");
        } finally {
            await context.close();
        }
    }],
];

function sorted(files) {
    return Object.fromEntries(Object.entries(files).sort(([a], [b]) => a.localeCompare(b)));
}

// The fade in a log of the pictures shown, found as bench/fade_steps.awk finds it in the
// window's: a run of pictures of one video mode whose colour register sum moves one way at
// every picture, up to 64 of them (a last step that changes nothing shows no new picture).
// Its duration is 64 times the mean time from one step's picture to the next, on the page's
// clock; frames is the mean number of display frames between them.
const kFrameMs = 1000 / 70.086;
function fadeOf(log) {
    let best = null;
    let start = 0;
    let direction = 0;
    for (let i = 1; i <= log.length; i++) {
        const change = i < log.length ? log[i].dacSum - log[i - 1].dacSum : 0;
        const continues = i < log.length && log[i].width === log[i - 1].width && change !== 0 &&
                          (i - start === 1 || Math.sign(change) === direction) && i - start < 64;
        if (continues) {
            direction = Math.sign(change);
            continue;
        }
        if (!best || i - start > best.steps)
            best = { steps: i - start, first: log[start], last: log[i - 1] };
        start = i;
    }
    const intervals = Math.max(1, best.steps - 1);
    return {
        steps: best.steps,
        framesPerStep: (best.last.frame - best.first.frame) / intervals,
        ms: ((best.last.ms - best.first.ms) * 64) / intervals,
    };
}

function checkFade(name, fade) {
    figures[`${name}: steps shown, frames a step, ms`] =
        `${fade.steps}, ${fade.framesPerStep.toFixed(3)}, ${fade.ms.toFixed(1)}`;
    assert.ok(fade.steps >= 63, `${name}: ${fade.steps} steps shown`);
    assert.ok(fade.framesPerStep < 1.02, `${name}: ${fade.framesPerStep} frames a step`);
    // 64 frames at 70.086 Hz; 10% is room for a busy machine and still tells 70 Hz from 60.
    assert.ok(Math.abs(fade.ms - 913.2) <= 913.2 * 0.1, `${name}: ${fade.ms} ms on the page's clock`);
}

async function rendererCpuSeconds(browser, ms) {
    const session = await browser.target().createCDPSession();
    const total = async () => {
        const info = await session.send("SystemInfo.getProcessInfo");
        return info.processInfo.filter((p) => p.type === "renderer").reduce((sum, p) => sum + p.cpuTime, 0);
    };
    const before = await total();
    await sleep(ms);
    const after = await total();
    await session.detach();
    return after - before;
}

// A zip with deflated entries, as a user's zip tool makes them: [name, bytes, statedSize]
// (a size other than the bytes' for a zip that lies). The same bytes are packed once.
const packedOnce = new Map();
function makeZip(entries) {
    const parts = [];
    const central = [];
    let offset = 0;
    for (const [name, bytes, statedSize = bytes.length] of entries) {
        if (!packedOnce.has(bytes))
            packedOnce.set(bytes, { packed: zlib.deflateRawSync(bytes), crc: zlib.crc32 ? zlib.crc32(bytes) : crc32(bytes) });
        const { packed, crc } = packedOnce.get(bytes);
        const nameBytes = Buffer.from(name);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(20, 4);
        local.writeUInt16LE(8, 8);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(packed.length, 18);
        local.writeUInt32LE(statedSize, 22);
        local.writeUInt16LE(nameBytes.length, 26);
        parts.push(local, nameBytes, packed);
        const entry = Buffer.alloc(46);
        entry.writeUInt32LE(0x02014b50, 0);
        entry.writeUInt16LE(20, 4);
        entry.writeUInt16LE(20, 6);
        entry.writeUInt16LE(8, 10);
        entry.writeUInt32LE(crc, 16);
        entry.writeUInt32LE(packed.length, 20);
        entry.writeUInt32LE(statedSize, 24);
        entry.writeUInt16LE(nameBytes.length, 28);
        entry.writeUInt32LE(offset, 42);
        central.push(entry, nameBytes);
        offset += 30 + nameBytes.length + packed.length;
    }
    const centralBytes = Buffer.concat(central);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(entries.length, 8);
    end.writeUInt16LE(entries.length, 10);
    end.writeUInt32LE(centralBytes.length, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...parts, centralBytes, end]);
}

function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; k++)
            crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
    }
    return (crc ^ 0xffffffff) >>> 0;
}

// The files of a zip of stored entries, checked against their checksums.
function readZip(zip) {
    const files = {};
    const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
    let at = zip.readUInt32LE(end + 16);
    for (let n = zip.readUInt16LE(end + 10); n > 0; n--) {
        const method = zip.readUInt16LE(at + 10);
        const crc = zip.readUInt32LE(at + 16);
        const size = zip.readUInt32LE(at + 24);
        const nameLength = zip.readUInt16LE(at + 28);
        const local = zip.readUInt32LE(at + 42);
        const name = zip.subarray(at + 46, at + 46 + nameLength).toString();
        at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
        const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
        assert.equal(method, 0, `${name} is stored`);
        const bytes = zip.subarray(start, start + size);
        assert.equal(crc32(bytes), crc, `${name}'s checksum`);
        files[name] = Buffer.from(bytes);
    }
    return files;
}

(async () => {
    for (const key of ["work", "native", "site"])
        options[key] = path.resolve(options[key]);
    fs.rmSync(options.work, { recursive: true, force: true });
    fs.mkdirSync(options.work, { recursive: true });
    const testFiles = freshFolder("test-files");
    options.testFiles = testFiles;
    const server = await serve(options.site, testFiles);
    const base = `http://127.0.0.1:${server.address().port}/`;
    let failed = 0;
    const runAll = async (list, browser) => {
        for (const [name, test] of list) {
            if (options.only && !name.includes(options.only))
                continue;
            const started = Date.now();
            try {
                await test(browser, base);
                console.log(`ok      ${name} (${Date.now() - started} ms)`);
            } catch (error) {
                failed++;
                console.log(`FAILED  ${name}\n        ${String(error.stack || error).replace(/\n/g, "\n        ")}`);
            }
        }
    };
    try {
        const chromium = await launch(freshFolder("profile"));
        try {
            await runAll(tests, chromium);
        } finally {
            await chromium.close();
        }
        if (options.firefox) {
            const firefox = await launchFirefox();
            try {
                await runAll(firefoxTests, firefox);
            } finally {
                await firefox.close();
            }
        }
    } finally {
        server.close();
    }
    for (const [name, value] of Object.entries(figures))
        console.log(`figure  ${name}: ${value}`);
    console.log(failed ? `${failed} browser test(s) failed` : "all browser tests passed");
    process.exit(failed ? 1 : 0);
})();
