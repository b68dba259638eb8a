// The browser edition's tests, in real Chromium: the page is served over HTTP (and opened
// from disk), the same key scripts as the Linux headless runs are typed into it as keyboard
// events, and the files and final screens it leaves are compared with the Linux programs'.
//
//   node web-tests.js --site DIR --native BIN_DIR --chromium PATH --work DIR [--only NAME]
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

const kAlt = 1, kCtrl = 2, kShift = 8;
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
        const common = { key: k.key, code: k.code, windowsVirtualKeyCode: k.vk,
                         modifiers: k.modifiers || 0 };
        await session.send("Input.dispatchKeyEvent",
                           { type: k.text ? "keyDown" : "rawKeyDown", text: k.text, ...common });
        await session.send("Input.dispatchKeyEvent", { type: "keyUp", ...common });
    }
    await session.detach();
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

function serve(root) {
    const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                    ".txt": "text/plain" };
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, "http://localhost");
        const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
        if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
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

async function importInto(page, files) {
    const list = Object.entries(files).map(([name, bytes]) => [name, [...bytes]]);
    await page.evaluate(async (list) => {
        await qx.importFiles(list.map(([name, bytes]) => new File([new Uint8Array(bytes)], name)));
    }, list);
}

async function folderFiles(page) {
    const list = await page.evaluate(async () =>
        (await qx.listFiles()).map((file) => [file.name, [...file.bytes]]));
    const files = {};
    for (const [name, bytes] of list)
        files[name] = Buffer.from(bytes);
    return files;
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

const kSetupFile = "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";
const kExampleKeys = "<Enter><Space><Right><Space>b3<Down><Space>!<Right*3><Down*2><Space>eQ";
const figures = {};

const tests = [
    ["the example level, typed into the page served over HTTP, as on Linux", async (browser, base) => {
        const { files } = await compareSession(browser, base, {
            name: "example", program: "qxeditor", words: ["level1"], level: "level1", files: {},
            script: kExampleKeys,
        });
        assert.equal(files["LEVEL1.QX"].toString("latin1").split("\r\n").length - 1, 13,
                     "the example level has 13 lines");
    }],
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
            await page.click("#abandoned button");
            await waitFor(page, () => document.getElementById("abandoned-state").textContent !== "", "the restore");
            assert.equal(await page.evaluate(() => document.getElementById("abandoned-state").textContent),
                         "CASTLE.QX is back in the game folder.");
            const files = await folderFiles(page);
            assert.equal(describe(files), describe({ "CASTLE.QX": Buffer.from("#1\r\n15\r\n10\r\n25\r\n10\r\n") }));
            assert.deepEqual(await page.evaluate(() => QxAbandoned.list()), [], "the copy went back");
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
    ["a missing setup.qx1 ends with run-time error 2, shown on the page", async (browser, base) => {
        await compareSession(browser, base, {
            name: "no-setup", program: "qxsetup", words: [], files: {}, script: "",
            async check(page, exit) {
                assert.equal(exit.code, 2);
                const shown = await page.$eval("#result", (box) => box.textContent);
                assert.match(shown, /exit status 2/);
                assert.match(shown, /error 2/i);
            },
        });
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
    ["an imported zip of a folder comes back byte for byte", async (browser, base) => {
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
            await page.evaluate(async (bytes) => {
                await qx.importFiles([new File([new Uint8Array(bytes)], "game.zip")]);
            }, [...zip]);
            const exported = Buffer.from(await page.evaluate(async () =>
                [...new Uint8Array(await (await qx.zipOfFolder()).arrayBuffer())]));
            assert.equal(describe(readZip(exported)), describe(sorted(entries)));
            const links = await page.$$eval("#files a", (anchors) => Promise.all(anchors.map(async (a) =>
                [a.download, [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())]])));
            const downloaded = {};
            for (const [name, bytes] of links)
                downloaded[name] = Buffer.from(bytes);
            assert.equal(describe(downloaded), describe(sorted(entries)));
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
            await other.close();
            await page.bringToFront();
            await typeScript(page, "<Break>");
            await waitFor(page, () => qx.lastExit !== null, "Ctrl+Pause to end the editor");
            assert.equal((await page.evaluate(() => qx.lastExit)).code, 255);
            assert.match(await page.$eval("#result", (box) => box.textContent), /exit status 255/);
            // Started again from the page's own controls.
            await page.click("#setup");
            await waitFor(page, () => qx.lastExit && qx.lastExit.program === "qxsetup", "the setup screen");
            assert.equal((await page.evaluate(() => qx.lastExit)).code, 2);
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

// A zip with deflated entries, as a user's zip tool makes them.
function makeZip(entries) {
    const parts = [];
    const central = [];
    let offset = 0;
    for (const [name, bytes] of entries) {
        const packed = zlib.deflateRawSync(bytes);
        const nameBytes = Buffer.from(name);
        const crc = zlib.crc32 ? zlib.crc32(bytes) : crc32(bytes);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(20, 4);
        local.writeUInt16LE(8, 8);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(packed.length, 18);
        local.writeUInt32LE(bytes.length, 22);
        local.writeUInt16LE(nameBytes.length, 26);
        parts.push(local, nameBytes, packed);
        const entry = Buffer.alloc(46);
        entry.writeUInt32LE(0x02014b50, 0);
        entry.writeUInt16LE(20, 4);
        entry.writeUInt16LE(20, 6);
        entry.writeUInt16LE(8, 10);
        entry.writeUInt32LE(crc, 16);
        entry.writeUInt32LE(packed.length, 20);
        entry.writeUInt32LE(bytes.length, 24);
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
    const server = await serve(options.site);
    const base = `http://127.0.0.1:${server.address().port}/`;
    const browser = await launch(freshFolder("profile"));
    let failed = 0;
    try {
        for (const [name, test] of tests) {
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
    } finally {
        await browser.close();
        server.close();
    }
    for (const [name, value] of Object.entries(figures))
        console.log(`figure  ${name}: ${value}`);
    console.log(failed ? `${failed} browser test(s) failed` : "all browser tests passed");
    process.exit(failed ? 1 : 0);
})();
