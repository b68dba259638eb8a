// The page of the browser edition: the game folder, the level list, and one program at a
// time on the screen. Each run makes a new instance of the program's module, fills its
// folder with the game folder's files, and runs its main.
"use strict";

const qx = (() => {
    const $ = (id) => document.getElementById(id);
    const pageTitle = document.title;
    const state = {
        folder: null,
        files: [],
        pendingHandle: null,
        run: null,       // the program running: {name, instance, messages, ended}
        lastExit: null,  // {program, code, messages}
        frameLog: null,  // [{ms, frame, width, dacSum}] of each picture, while a test asks
        firstFrameMs: null,
        source: document.createElement("canvas"),   // the PC's picture at 1:1
        scaled: document.createElement("canvas"),   // the whole-pixel step of the scaling
        held: new Set(),
        guides: 1,         // 0 off, 1 on, 2 with the grid
        guidesWhenOn: 1,
        urls: [],
    };

    // --- The screen ------------------------------------------------------------------

    function present(pixels, width, height, frame, dacSum) {
        const source = state.source;
        if (source.width !== width || source.height !== height) {
            source.width = width;
            source.height = height;
        }
        source.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
        // From the start of the page's loading (the clock's origin) to its first picture.
        if (state.firstFrameMs === null)
            state.firstFrameMs = performance.now();
        if (state.frameLog)
            state.frameLog.push({ ms: performance.now(), frame, width, dacSum });
        draw();
    }

    // Sharp scaling to a 4:3 picture: whole-pixel nearest scaling, then smooth the rest of
    // the way, on the canvas's device pixels so that it stays crisp on high-density screens.
    function draw() {
        const display = $("display");
        const ratio = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(display.clientWidth * ratio));
        const height = Math.max(1, Math.round(display.clientHeight * ratio));
        if (display.width !== width || display.height !== height) {
            display.width = width;
            display.height = height;
        }
        const context = display.getContext("2d");
        context.fillStyle = "#000";
        context.fillRect(0, 0, width, height);
        const source = state.source;
        if (!source.width)
            return;
        let pictureWidth = width;
        let pictureHeight = Math.round((width * 3) / 4);
        if (pictureHeight > height) {
            pictureHeight = height;
            pictureWidth = Math.round((height * 4) / 3);
        }
        const left = Math.floor((width - pictureWidth) / 2);
        const top = Math.floor((height - pictureHeight) / 2);
        const factorX = Math.max(1, Math.floor(pictureWidth / source.width));
        const factorY = Math.max(1, Math.floor(pictureHeight / source.height));
        const scaled = state.scaled;
        scaled.width = source.width * factorX;
        scaled.height = source.height * factorY;
        const scaledContext = scaled.getContext("2d");
        scaledContext.imageSmoothingEnabled = false;
        scaledContext.drawImage(source, 0, 0, scaled.width, scaled.height);
        context.imageSmoothingEnabled = scaled.width !== pictureWidth || scaled.height !== pictureHeight;
        context.drawImage(scaled, left, top, pictureWidth, pictureHeight);
        drawGuides(context, left, top, pictureWidth, pictureHeight);
    }

    // The editor's guides over its picture, never in it: its cursor's cell, the start
    // positions, and with the grid every cell.
    function drawGuides(context, left, top, width, height) {
        const run = state.run;
        if (!run || run.ended || !run.instance || !state.guides)
            return;
        const instance = run.instance;
        const count = instance._qx_guide_rects(width, height, state.guides);
        const rects = new Int32Array(instance.HEAP32.buffer, instance._qx_guide_rects_data(), count * 8);
        for (let i = 0; i < count * 8; i += 8) {
            const [x, y, w, h, r, g, b, a] = rects.subarray(i, i + 8);
            context.fillStyle = `rgba(${r}, ${g}, ${b}, ${a / 255})`;
            context.fillRect(left + x, top + y, w, h);
        }
    }

    // Ctrl+F7: the guides off, or back as they were.
    function toggleGuides() {
        setGuides(state.guides ? 0 : state.guidesWhenOn);
    }

    function setGuides(mode) {
        if (mode)
            state.guidesWhenOn = mode;
        state.guides = mode;
        localStorage.setItem("qxtools-guides", String(mode));
        $("guides").value = String(mode);
        draw();
    }

    // The PC's picture as it was last shown, one pixel per pixel (RGBA).
    function screenPixels() {
        const source = state.source;
        if (!source.width)
            return null;
        const data = source.getContext("2d").getImageData(0, 0, source.width, source.height);
        return { width: source.width, height: source.height, data: data.data };
    }

    // --- Keys ------------------------------------------------------------------------

    const kShift = 1, kCtrl = 2, kAlt = 4, kAltGr = 8, kNumLock = 16, kCapsLock = 32;

    function modifiersOf(event) {
        let bits = 0;
        if (event.shiftKey) bits |= kShift;
        if (event.ctrlKey) bits |= kCtrl;
        const altGraph = event.getModifierState && event.getModifierState("AltGraph");
        if (altGraph || state.held.has("AltRight")) bits |= kAltGr;
        if (event.altKey && (state.held.has("AltLeft") || !(bits & kAltGr))) bits |= kAlt;
        if (event.getModifierState && event.getModifierState("NumLock")) bits |= kNumLock;
        if (event.getModifierState && event.getModifierState("CapsLock")) bits |= kCapsLock;
        return bits;
    }

    function withString(instance, text, work) {
        const size = instance.lengthBytesUTF8(text) + 1;
        const pointer = instance._malloc(size);
        instance.stringToUTF8(text, pointer, size);
        try {
            return work(pointer);
        } finally {
            instance._free(pointer);
        }
    }

    function keyDown(event) {
        const run = state.run;
        if (!run || run.ended)
            return;
        state.held.add(event.code);
        // Every key belongs to the program while it has the screen: Tab, F5 and Backspace
        // too. The browser keeps a few (Ctrl+W, Ctrl+T) whatever a page does.
        event.preventDefault();
        const press = { code: event.code || "", key: event.key || "", modifiers: modifiersOf(event) };
        // Keys typed while the program is still loading wait for it, as a PC's keyboard
        // buffer keeps them.
        if (!run.hostStarted)
            run.early.push(press);
        else
            pass(run, press);
    }

    function pass(run, press) {
        const instance = run.instance;
        withString(instance, press.code, (code) =>
            withString(instance, press.key, (key) => instance._qx_key_down(code, key, press.modifiers)));
    }

    function keyUp(event) {
        state.held.delete(event.code);
    }

    function requestBreak() {
        const run = state.run;
        if (run && !run.ended && run.hostStarted)
            run.instance._qx_break();
        $("screen").focus();
    }

    // --- Running a program ------------------------------------------------------------

    const scriptsLoaded = {};
    function loadProgram(program) {
        if (!scriptsLoaded[program]) {
            scriptsLoaded[program] = new Promise((resolve, reject) => {
                const script = document.createElement("script");
                script.src = `${program}.js`;
                script.onload = () => resolve();
                script.onerror = () => reject(new Error(`${program}.js could not be loaded`));
                document.head.appendChild(script);
            });
        }
        return scriptsLoaded[program];
    }
    function factoryOf(program) {
        return window[program === "qxeditor" ? "createQxeditor" : "createQxsetup"];
    }

    function nameInFolder(path) {
        return path.startsWith("/game/") ? path.slice("/game/".length) : null;
    }

    // The folder side of the programs' file services: each gives 0 or a DOS error code.
    function storageFor(run) {
        return {
            async store(path) {
                if (QxAbandoned.owns(path))
                    return QxAbandoned.store(run.instance.FS, path);
                const name = nameInFolder(path);
                if (name === null || name.includes("/"))
                    return 5;
                // What the program has of a file read in only in part is not the file.
                if (run.partial.has(name)) {
                    console.error(`${name} is too large to be written from this page`);
                    return 5;
                }
                try {
                    await state.folder.write(name, run.instance.FS.readFile(path));
                    return 0;
                } catch (error) {
                    console.error(`${name} not stored:`, error);
                    return error && error.name === "QuotaExceededError" ? 101 : 5;
                }
            },
            async forget(path) {
                if (QxAbandoned.owns(path))
                    return QxAbandoned.forget(path);
                const name = nameInFolder(path);
                if (name === null)
                    return 5;
                try {
                    await state.folder.remove(name);
                    return 0;
                } catch (error) {
                    console.error(`${name} not removed:`, error);
                    return 5;
                }
            },
        };
    }

    // One program at a time on the game folder, across the browser's tabs too: two editors
    // appending to one level would interleave their records.
    function lockFolder() {
        if (!navigator.locks)
            return Promise.resolve(() => {});
        return new Promise((resolve) => {
            navigator.locks.request("qxtools-game-folder", { ifAvailable: true }, (lock) => {
                if (!lock) {
                    resolve(null);
                    return undefined;
                }
                return new Promise((release) => resolve(release));
            });
        });
    }

    async function start(program, words) {
        if (state.run && !state.run.ended)
            return false;
        const unlock = await lockFolder();
        if (!unlock) {
            showResult({ program, code: null, messages: [{ isError: true,
                text: "A program is running on the game folder in another tab or window of this browser: end it there first." }] });
            return false;
        }
        setBusy(true);
        const run = { program, messages: [], printed: [], early: [], partial: new Set(),
                      ended: false, hostStarted: false, unlock };
        state.run = run;
        showResult(null);
        try {
            await loadProgram(program);
            const files = await state.folder.list();
            const moduleObject = {
                qxFolder: storageFor(run),
                qxPage: {
                    present,
                    started() {
                        run.hostStarted = true;
                        for (const press of run.early.splice(0))
                            pass(run, press);
                    },
                    message(text, isError) { run.messages.push({ text, isError }); },
                    status: showStatus,
                    toggleGuides,
                    exited(code) { finish(run, code); },
                },
                print: (text) => { run.printed.push(text); console.log(`${program}: ${text}`); },
                printErr: (text) => { run.printed.push(text); console.warn(`${program}: ${text}`); },
            };
            run.instance = await factoryOf(program)(moduleObject);
            const FS = run.instance.FS;
            FS.mkdir("/game");
            QxAbandoned.fill(FS);
            for (const file of files) {
                FS.writeFile(`/game/${file.name}`, file.bytes);
                if (file.partial)
                    run.partial.add(file.name);
            }
            FS.chdir("/game");
            $("screen").focus();
            const code = run.instance.callMain(words);
            // A command line refused before the program reached its host has ended here
            // already; what it printed is its message.
            if (!run.ended && !run.hostStarted) {
                for (const text of run.printed)
                    run.messages.push({ text, isError: code !== 0 });
                finish(run, typeof code === "number" ? code : 254);
            }
        } catch (error) {
            if (!run.ended) {
                run.messages.push({ text: String(error && error.message || error), isError: true });
                finish(run, 254);
            }
        }
        return true;
    }

    function finish(run, code) {
        if (run.ended)
            return;
        run.ended = true;
        run.unlock();
        state.lastExit = { program: run.program, code, messages: run.messages };
        document.title = pageTitle;
        draw();
        showResult(state.lastExit);
        setBusy(false);
        refreshFiles();
    }

    function levelNameOf(word) {
        // As the editor takes it: no folder, no extension, at most 8 characters.
        let name = word.split(/[\\/:]/).pop();
        const dot = name.indexOf(".");
        if (dot >= 0)
            name = name.slice(0, dot);
        return name.slice(0, 8);
    }

    function levelExists(word) {
        const wanted = `${levelNameOf(word)}.QX`.toUpperCase();
        return state.files.some((file) => file.name.toUpperCase() === wanted);
    }

    function startEditor(word) {
        word = word.trim();
        if (!word) {
            showResult({ program: "qxeditor", code: null,
                         messages: [{ text: "Type the name of the level first.", isError: true }] });
            return Promise.resolve(false);
        }
        return start("qxeditor", levelExists(word) ? ["--continue", word] : [word]);
    }

    // --- The page around the screen ----------------------------------------------------

    function setBusy(busy) {
        for (const element of document.querySelectorAll("[data-needs-idle]"))
            element.disabled = busy;
        $("break").disabled = !busy;
        document.body.classList.toggle("running", busy);
    }

    function showStatus(title, editing) {
        $("status").textContent = title;
        document.title = `${title} · qxtools`;
        if (editing)
            draw();
    }

    function showResult(result) {
        const box = $("result");
        box.textContent = "";
        if (!result) {
            box.hidden = true;
            return;
        }
        box.hidden = false;
        if (result.code !== null) {
            const head = document.createElement("p");
            head.className = "exit";
            const meaning = result.code === 0 ? "ended normally"
                : result.code === 255 ? "was stopped (Ctrl-Break)"
                : `ended with an error`;
            head.textContent = `${result.program} ${meaning}: exit status ${result.code}.`;
            box.appendChild(head);
        }
        for (const message of result.messages) {
            const line = document.createElement("pre");
            line.className = message.isError ? "error" : "message";
            line.textContent = message.text;
            box.appendChild(line);
        }
        if (result.program === "qxsetup" && result.code === 2) {
            const hint = document.createElement("p");
            hint.textContent = "The setup screen reads the game's setup.qx1: pick the game's folder, " +
                "or import its setup.qx1, then start it again.";
            box.appendChild(hint);
        }
        box.classList.toggle("failed", result.code !== 0 && result.code !== null);
    }

    function formatSize(size) {
        return size < 10240 ? `${size} bytes` : `${Math.round(size / 1024)} KB`;
    }

    async function refreshFiles() {
        for (const url of state.urls)
            URL.revokeObjectURL(url);
        state.urls = [];
        let files = [];
        let problem = "";
        try {
            files = await state.folder.list();
        } catch (error) {
            problem = ` It cannot be read: ${error.message}`;
        }
        state.files = files;
        $("folder-state").textContent = `Working in ${state.folder.label}` + (problem ||
            (files.length ? ` (${files.length} file${files.length === 1 ? "" : "s"}).` : ", which is empty."));
        const list = $("files");
        list.textContent = "";
        for (const file of files) {
            const item = document.createElement("li");
            const link = document.createElement("a");
            link.download = file.name;
            link.textContent = file.name;
            const blob = file.partial ? file.file : new Blob([file.bytes]);
            link.href = URL.createObjectURL(blob);
            state.urls.push(link.href);
            item.appendChild(link);
            item.append(` ${formatSize(file.size)}`);
            list.appendChild(item);
        }
        refreshLevels(files);
        QxAbandoned.show($("abandoned"), state.folder, async (message) => {
            await refreshFiles();
            $("abandoned-state").textContent = message;
        });
    }

    let pictureModule = null;
    async function levelPicture(levelBytes, background) {
        if (!pictureModule) {
            await loadProgram("qxeditor");
            pictureModule = await createQxeditor({ qxPage: {}, qxFolder: {}, print() {}, printErr() {} });
        }
        const m = pictureModule;
        const level = m._malloc(levelBytes.length + 1);
        m.HEAPU8.set(levelBytes, level);
        const pictureLength = background ? background.length : 0;
        const picture = m._malloc(pictureLength + 1);
        if (background)
            m.HEAPU8.set(background, picture);
        const rgba = m._malloc(320 * 200 * 4);
        const result = m._qx_level_picture(level, levelBytes.length, picture, pictureLength, rgba);
        const pixels = result === 0 ? new Uint8ClampedArray(m.HEAPU8.subarray(rgba, rgba + 320 * 200 * 4)) : null;
        m._free(level);
        m._free(picture);
        m._free(rgba);
        return pixels;
    }

    let levelsShown = 0;
    async function refreshLevels(files) {
        // A newer list replaces this one while its pictures are still being drawn.
        const generation = ++levelsShown;
        const list = $("levels");
        list.textContent = "";
        const background = files.find((file) => file.name.toLowerCase() === "edback.pcx");
        for (const file of files) {
            if (!/\.qx$/i.test(file.name) || file.partial)
                continue;
            const item = document.createElement("li");
            const button = document.createElement("button");
            button.type = "button";
            button.dataset.needsIdle = "";
            button.disabled = !!(state.run && !state.run.ended);
            button.title = `Go on editing ${file.name}`;
            const canvas = document.createElement("canvas");
            canvas.width = 320;
            canvas.height = 200;
            const caption = document.createElement("span");
            caption.textContent = file.name;
            button.append(canvas, caption);
            button.addEventListener("click", () => startEditor(file.name.replace(/\.qx$/i, "")));
            item.appendChild(button);
            list.appendChild(item);
            try {
                const pixels = await levelPicture(file.bytes, background && background.bytes);
                if (generation !== levelsShown)
                    return;
                if (pixels)
                    canvas.getContext("2d").putImageData(new ImageData(pixels, 320, 200), 0, 0);
                else
                    caption.textContent += " (not a level the editor can continue)";
            } catch (error) {
                caption.textContent += " (no picture)";
            }
        }
        if (generation === levelsShown && !list.children.length) {
            const item = document.createElement("li");
            item.textContent = "No levels yet: type a name above to make one.";
            list.appendChild(item);
        }
    }

    // Imports files, or the files of zips, into the folder. A file whose name differs from
    // one already there only in case replaces it, as on a PC.
    async function importFiles(fileList) {
        // The running program works on the files as they were when it started.
        if (state.run && !state.run.ended)
            throw new Error("Files can be imported once the program has ended.");
        const incoming = [];
        for (const file of fileList) {
            const bytes = new Uint8Array(await file.arrayBuffer());
            if (/\.zip$/i.test(file.name)) {
                for (const entry of await QxZip.read(bytes))
                    incoming.push({ name: entry.path.split("/").pop(), bytes: entry.bytes });
            } else {
                incoming.push({ name: file.name, bytes });
            }
        }
        const existing = await state.folder.list();
        for (const file of incoming) {
            if (!file.name || file.name.startsWith("."))
                continue;
            for (const other of existing) {
                if (other.name !== file.name && other.name.toUpperCase() === file.name.toUpperCase())
                    await state.folder.remove(other.name);
            }
            await state.folder.write(file.name, file.bytes);
        }
        await refreshFiles();
        return incoming.length;
    }

    // The folder's files with all their bytes, the large ones too.
    async function wholeFiles() {
        const files = await state.folder.list();
        for (const file of files) {
            if (file.partial)
                file.bytes = new Uint8Array(await file.file.arrayBuffer());
        }
        return files;
    }

    async function exportZip() {
        const files = await wholeFiles();
        const link = document.createElement("a");
        link.download = "game-folder.zip";
        link.href = URL.createObjectURL(QxZip.write(files));
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    async function useFolder(folder) {
        state.folder = folder;
        state.pendingHandle = null;
        $("reopen").hidden = true;
        await refreshFiles();
    }

    async function guarded(work) {
        try {
            await work();
        } catch (error) {
            if (error && error.name === "AbortError")
                return;
            showResult({ program: "page", code: null, messages: [{ text: String(error.message || error), isError: true }] });
        }
    }

    async function init() {
        // While a program runs it has the keyboard, wherever the focus is on the page, but
        // for the page's own text fields.
        const forProgram = (event) => !/^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName || "");
        window.addEventListener("keydown", (event) => forProgram(event) && keyDown(event));
        window.addEventListener("keyup", (event) => forProgram(event) && keyUp(event));
        window.addEventListener("blur", () => state.held.clear());
        $("break").addEventListener("click", requestBreak);
        const guides = Number(localStorage.getItem("qxtools-guides") ?? "1");
        setGuides([0, 1, 2].includes(guides) ? guides : 1);
        $("guides").addEventListener("change", (event) => {
            setGuides(Number(event.target.value));
            $("screen").focus();
        });
        new ResizeObserver(draw).observe($("display"));
        QxPointer.install($("display"), () => (state.run && !state.run.ended ? state.run.instance : null));
        window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener?.("change", draw);
        $("edit-form").addEventListener("submit", (event) => {
            event.preventDefault();
            startEditor($("level-name").value);
        });
        $("setup").addEventListener("click", () => start("qxsetup", []));
        $("import").addEventListener("change", (event) => guarded(async () => {
            await importFiles(event.target.files);
            event.target.value = "";
        }));
        $("export").addEventListener("click", () => guarded(exportZip));
        const drop = $("folder");
        drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("dropping"); });
        drop.addEventListener("dragleave", () => drop.classList.remove("dropping"));
        drop.addEventListener("drop", (event) => {
            event.preventDefault();
            drop.classList.remove("dropping");
            guarded(() => importFiles(event.dataTransfer.files));
        });
        $("pick").hidden = !QxFolder.realFoldersPossible;
        $("no-real-folder").hidden = QxFolder.realFoldersPossible;
        $("pick").addEventListener("click", () => guarded(async () => useFolder(await QxFolder.pick())));
        $("use-browser").addEventListener("click", () => guarded(() => useFolder(QxFolder.useBrowser())));
        $("reopen").addEventListener("click", () => guarded(async () => {
            await useFolder(await QxFolder.reopen(state.pendingHandle));
            autoStart();
        }));
        // The setup screen writes its files only on "EXIT AND SAVE": leaving the page before
        // would drop the changes, so the browser asks first. The editor has nothing unsaved.
        window.addEventListener("beforeunload", (event) => {
            if (state.run && !state.run.ended && state.run.program === "qxsetup") {
                event.preventDefault();
                event.returnValue = "";
            }
        });
        setBusy(false);

        const restored = await QxFolder.restore();
        await useFolder(restored.folder);
        if (restored.needsPermission) {
            state.pendingHandle = restored.needsPermission;
            $("reopen").hidden = false;
            $("reopen").textContent = `Open the folder "${restored.needsPermission.name}" again`;
            if (new URLSearchParams(location.search).get("program"))
                return;  // starts once the folder is open again
        }
        autoStart();
    }

    let autoStarted = false;
    function autoStart() {
        if (autoStarted)
            return;
        autoStarted = true;
        const parameters = new URLSearchParams(location.search);
        const program = parameters.get("program");
        if (program === "qxeditor")
            startEditor(parameters.get("level") || "");
        else if (program === "qxsetup")
            start("qxsetup", []);
    }

    const ready = new Promise((resolve) => {
        const go = () => init().then(resolve, (error) => {
            console.error(error);
            resolve();
        });
        if (document.readyState === "loading")
            document.addEventListener("DOMContentLoaded", go);
        else
            go();
    });

    // What the page's own tests look at.
    return {
        ready,
        start,
        startEditor,
        importFiles,
        screenPixels,
        get running() { return !!(state.run && !state.run.ended && state.run.hostStarted); },
        get lastExit() { return state.lastExit; },
        get firstFrameMs() { return state.firstFrameMs; },
        recordFrames() { state.frameLog = []; },
        get frameLog() { return state.frameLog; },
        requestBreak,
        listFiles: () => state.folder.list(),
        // Works on a folder the page was handed (the tests give it the origin's private
        // folder, which has the same interface as a folder the user picks).
        useDirectory: async (handle) => useFolder(await QxFolder.adopt(handle)),
        get folderKind() { return state.folder.kind; },
        zipOfFolder: async () => QxZip.write(await wholeFiles()),
        refreshFiles,
    };
})();
