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
        const { left, top, pictureWidth, pictureHeight } = QxPointer.pictureRect(width, height);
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
        // A chord with Meta (Cmd on a Mac, the Windows key, a Chromebook's Search key) is
        // the browser's and the system's (Cmd+Q, Cmd+W, Cmd+R, Cmd+Tab): the PC has no such
        // key, and what it would type must not reach the program.
        if (isMetaChord(event))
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

    function isMetaChord(event) {
        return event.metaKey || event.key === "Meta" || event.key === "OS" ||
            /^(Meta|OS)(Left|Right)$/.test(event.code || "");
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

    // --- Full screen ------------------------------------------------------------------

    // The running program's screen and its controls on the whole display (the button, or
    // Alt+Enter). ESC stays the program's where the browser lets a page keep it (the
    // Keyboard Lock API: holding ESC down then leaves full screen); in the others ESC
    // leaves full screen first, and the next ESC goes to the program.
    function toggleFullscreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
            return;
        }
        const run = $("run");
        if (!run.requestFullscreen || !state.run || state.run.ended)
            return;
        run.requestFullscreen({ navigationUI: "hide" }).then(() => {
            if (navigator.keyboard && navigator.keyboard.lock)
                return navigator.keyboard.lock(["Escape"]);
            return undefined;
        }).catch(() => {}).finally(() => $("screen").focus());
    }

    function fullscreenChanged() {
        const full = !!document.fullscreenElement;
        if (!full && navigator.keyboard && navigator.keyboard.unlock)
            navigator.keyboard.unlock();
        $("fullscreen").textContent = full ? "Leave full screen" : "Full screen";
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
                if (QxUnsaved.owns(path))
                    return QxUnsaved.store(run.instance.FS, path);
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
                    run.stored.add(name);
                    QxTabs.announceChange();
                    return 0;
                } catch (error) {
                    console.error(`${name} not stored:`, error);
                    return error && error.name === "QuotaExceededError" ? 101 : 5;
                }
            },
            async forget(path) {
                if (QxAbandoned.owns(path))
                    return QxAbandoned.forget(path);
                if (QxUnsaved.owns(path))
                    return QxUnsaved.forget(path);
                const name = nameInFolder(path);
                if (name === null)
                    return 5;
                try {
                    await state.folder.remove(name);
                    run.stored.delete(name);
                    QxTabs.announceChange();
                    return 0;
                } catch (error) {
                    console.error(`${name} not removed:`, error);
                    return 5;
                }
            },
        };
    }

    function describeRun(program, words) {
        if (program !== "qxeditor")
            return "The setup screen";
        const word = words[words.length - 1] || "";
        return `The level editor on ${levelFileOf(word)}`;
    }

    // Runs work (a change to the folder's files) unless a program runs on the folder, in
    // this tab or another; else throws an Error that says which, starting with what.
    async function changeFolder(what, work) {
        await refuseWhileRunning(what);
        const unlock = await QxTabs.lockFolder();
        if (!unlock) {
            const other = await QxTabs.runningElsewhere();
            throw new Error(other ? runningElsewhereText(what, other)
                : `${what} once the other tab or window of this browser that works on the game folder is done.`);
        }
        try {
            return await work();
        } finally {
            unlock();
        }
    }

    const lowerFirst = (text) => text.charAt(0).toLowerCase() + text.slice(1);
    const runningElsewhereText = (what, other) =>
        `${what} once ${lowerFirst(other)} has ended: it runs in another tab or window of this browser.`;

    // Throws when a program runs on the folder, here or in another tab: asked before the
    // person is asked to confirm a change.
    async function refuseWhileRunning(what) {
        if (state.run && !state.run.ended)
            throw new Error(`${what} once ${lowerFirst(state.run.what)} has ended.`);
        const other = await QxTabs.runningElsewhere();
        if (other)
            throw new Error(runningElsewhereText(what, other));
    }

    // The level an editor's words open ("CASTLE.QX"), or null for any other program.
    function editedLevel(program, words) {
        const word = program === "qxeditor" ? words.filter((w) => !w.startsWith("--")).pop() : undefined;
        return word ? levelFileOf(word) : null;
    }

    async function start(program, words) {
        if (state.run && !state.run.ended)
            return false;
        const what = describeRun(program, words);
        const level = editedLevel(program, words);
        const unlock = await QxTabs.lockFolder(what);
        if (!unlock) {
            const other = await QxTabs.runningElsewhere();
            const text = level && other === describeRun("qxeditor", [level])
                ? `"${level}" IS OPEN IN ANOTHER EDITOR, in another tab or window of this browser: leave it there first (Q keeps the level, ESC leaves it as it was).`
                : `${other || "A program"} is running on the game folder in another tab or window of this browser: end it there first.`;
            showResult({ program, code: null, messages: [{ isError: true, text }] });
            return false;
        }
        setBusy(true);
        const levelFile = program === "qxeditor" && words.length ? levelFileOf(words[words.length - 1]) : null;
        const run = { levelFile, program, what, messages: [], printed: [], early: [], partial: new Set(), stored: new Set(),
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
                    toggleFullscreen,
                    exited(code) { finish(run, code); },
                },
                print: (text) => { run.printed.push(text); console.log(`${program}: ${text}`); },
                printErr: (text) => { run.printed.push(text); console.warn(`${program}: ${text}`); },
            };
            run.instance = await factoryOf(program)(moduleObject);
            const FS = run.instance.FS;
            FS.mkdir("/game");
            QxAbandoned.fill(FS);
            QxUnsaved.fill(FS);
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
        document.title = pageTitle;
        // The page comes back with the program's result, told once the folder's files are
        // read again.
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
        setBusy(false);
        draw();
        const ended = { program: run.program, code, ...inPageTerms(run.messages) };
        // Asked once the program has ended, so that a browser's question never takes its keys.
        if (run.stored.size)
            askForLastingStorage();
        refreshFiles().catch(() => {}).then(() => {
            ended.summary = endedInWords(run, code);
            state.lastExit = ended;
            if (state.run === run)
                showResult(ended);
        });
    }

    const programNames = { qxeditor: "The level editor", qxsetup: "The setup screen" };
    // The run-time errors the programs end with, in a few words.
    const runTimeErrors = {
        2: "a file it needs is not in the folder", 3: "the name is one DOS refuses",
        5: "a file could not be stored", 80: "the level exists already",
        100: "a file could not be read", 101: "the storage is full",
    };

    // How a program ended, in words: "The level editor ended; LEVEL1.QX is kept."
    function endedInWords(run, code) {
        const program = programNames[run.program] || run.program;
        const inFolder = (name) => state.files.find((file) => file.name.toUpperCase() === name.toUpperCase());
        const level = run.levelFile && inFolder(run.levelFile);
        if (code === 255) {
            return `${program} was stopped (Ctrl-Break)` +
                (level ? `; ${level.name} keeps everything placed before.` : ".");
        }
        if (code === 0 && run.program === "qxeditor")
            return `${program} ended; ` + (level ? `${level.name} is kept.` : "no level was kept.");
        if (code === 0) {
            const saved = [...run.stored].filter((name) => inFolder(name));
            return `${program} ended` + (saved.length ? `; it saved ${saved.join(", ")}.` : " without saving.");
        }
        const why = runTimeErrors[code];
        return `${program} ended with run-time error ${code}` + (why ? `: ${why}.` : ".");
    }

    // What a program tells a person at a command line, said in what the page offers.
    function inPageTerms(messages) {
        const actions = [];
        const kept = [];
        for (const message of messages) {
            const continuing = /^To go on editing it: qxeditor --continue (\S+)$/.exec(message.text);
            if (continuing) {
                const name = continuing[1];
                kept.push({ text: `${name.toUpperCase()}.QX is in the folder already: continue editing it, ` +
                                  "or start a new level under another name.", isError: true });
                actions.push({ label: `Continue editing ${name.toUpperCase()}.QX`,
                               run: () => start("qxeditor", ["--continue", name]) });
            } else {
                kept.push(message);
            }
        }
        return { messages: kept, actions };
    }

    function levelNameOf(word) {
        // As the editor takes it: no folder, no extension, at most 8 characters.
        let name = word.split(/[\\/:]/).pop();
        const dot = name.indexOf(".");
        if (dot >= 0)
            name = name.slice(0, dot);
        return name.slice(0, 8);
    }

    // The level file a word names, as the editor names it ("CASTLE.QX").
    function levelFileOf(word) {
        return `${levelNameOf(word)}.QX`.toUpperCase();
    }

    function levelExists(word) {
        const wanted = levelFileOf(word);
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

    // Once for a burst of changes in other tabs (the editor writes a record a key).
    let refreshTimer = null;
    function folderChangedElsewhere() {
        if (refreshTimer === null) {
            refreshTimer = setTimeout(() => {
                refreshTimer = null;
                refreshFiles();
            }, 200);
        }
    }

    // --- The page around the screen ----------------------------------------------------

    function setBusy(busy) {
        for (const element of document.querySelectorAll("[data-needs-idle]"))
            element.disabled = busy;
        $("break").disabled = !busy;
        $("fullscreen").disabled = !busy || !document.fullscreenEnabled;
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
        if (result.summary) {
            const head = document.createElement("p");
            head.className = "exit";
            head.textContent = result.summary;
            box.appendChild(head);
        }
        for (const message of result.messages) {
            const line = document.createElement("pre");
            line.className = message.isError ? "error" : "message";
            line.textContent = message.text;
            box.appendChild(line);
        }
        for (const action of result.actions || []) {
            const button = document.createElement("button");
            button.type = "button";
            button.className = "action";
            button.dataset.needsIdle = "";
            button.textContent = action.label;
            button.addEventListener("click", action.run);
            box.appendChild(button);
        }
        box.classList.toggle("failed", result.code !== 0 && result.code !== null);
        box.scrollIntoView({ block: "nearest" });
    }

    // What came of the last change to the folder (an import, a removal), beside the folder.
    function showFolderMessage(messages) {
        const box = $("folder-message");
        box.textContent = "";
        box.hidden = !messages.length;
        for (const message of messages) {
            const line = document.createElement("p");
            line.className = message.isError ? "error" : "message";
            line.textContent = message.text;
            box.appendChild(line);
        }
        if (messages.length)
            box.scrollIntoView({ block: "nearest" });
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
            item.append(` ${formatSize(file.size)} `);
            if (file.partial)
                item.append("(larger than the programs read: they get its first 4 MB) ");
            const remove = document.createElement("button");
            remove.type = "button";
            remove.className = "remove";
            remove.dataset.needsIdle = "";
            remove.disabled = !!(state.run && !state.run.ended);
            remove.textContent = "Remove";
            remove.title = `Remove ${file.name} from the folder (asks first)`;
            remove.addEventListener("click", () => guarded(() => removeFile(file.name)));
            item.appendChild(remove);
            list.appendChild(item);
        }
        $("empty").hidden = state.folder.kind !== "browser" || !files.length;
        refreshLevels(files);
        // A change of the game folder from a list of kept files: the other tabs hear of it.
        const changeAndAnnounce = async (what, work) => {
            const message = await changeFolder(what, work);
            QxTabs.announceChange();
            return message;
        };
        QxAbandoned.show($("abandoned"), state.folder, changeAndAnnounce, async (message) => {
            await refreshFiles();
            $("abandoned-state").textContent = message;
        });
        QxUnsaved.show($("unsaved"), state.folder, changeAndAnnounce, async (message) => {
            await refreshFiles();
            $("unsaved-state").textContent = message;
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

    // Imports files, or the files of zips, into the folder: all of them, or none when the
    // import is refused (too large, a damaged zip). A file whose name differs from one
    // already there only in case replaces its bytes under the name it has, as the programs
    // write it. Gives what came in, as the page tells it.
    async function importFiles(fileList) {
        return changeFolder("Files can be imported", async () => {
            const prepared = await QxImport.prepare(fileList);
            const existing = await state.folder.list();
            const replaced = [];
            const writes = prepared.files.map((file) => {
                const other = existing.find((old) => old.name.toUpperCase() === file.name.toUpperCase());
                if (other)
                    replaced.push(other.name);
                return { name: other ? other.name : file.name, bytes: file.bytes };
            });
            if (writes.length) {
                await state.folder.writeAll(writes);
                // Not waited for: a browser may ask the person first.
                askForLastingStorage();
            }
            QxTabs.announceChange();
            await refreshFiles();
            const summary = { imported: writes.map((file) => file.name), replaced,
                              notTaken: prepared.notTaken, sameButCase: prepared.sameButCase };
            showFolderMessage(importMessages(summary));
            return summary;
        });
    }

    function importMessages({ imported, replaced, notTaken, sameButCase }) {
        const messages = [];
        const names = (list) => list.join(", ");
        if (imported.length) {
            const fresh = imported.filter((name) => !replaced.includes(name));
            let text = `Imported ${imported.length} file${imported.length === 1 ? "" : "s"}`;
            if (fresh.length)
                text += `: ${names(fresh)}`;
            if (replaced.length)
                text += `${fresh.length ? "; " : ": "}new contents for ${names(replaced)}`;
            messages.push({ text: `${text}.`, isError: false });
        } else {
            messages.push({ text: "Nothing was imported.", isError: notTaken.length > 0 });
        }
        for (const { kept, dropped } of sameButCase) {
            messages.push({ text: `${dropped} and ${kept} differ only in case, so they are one file here: ` +
                                  `${kept}, the later one, was taken.`, isError: false });
        }
        if (notTaken.length) {
            const kShown = 20;
            const more = notTaken.length - kShown;
            messages.push({ text: "Not taken: " +
                notTaken.slice(0, kShown).map(({ path, why }) => `${path} (${why})`).join("; ") +
                (more > 0 ? `; and ${more} more.` : "."), isError: true });
        }
        return messages;
    }

    // Removes one file of the folder, once the person has confirmed it.
    async function removeFile(name) {
        await refuseWhileRunning("Files can be removed");
        if (!window.confirm(`Remove ${name} from ${state.folder.label}? It cannot be brought back.`))
            return false;
        await changeFolder("Files can be removed", () => state.folder.remove(name));
        QxTabs.announceChange();
        await refreshFiles();
        showFolderMessage([{ text: `${name} was removed.`, isError: false }]);
        return true;
    }

    // Empties the folder kept in this browser, once the person has confirmed it. A folder of
    // the disk is never emptied from the page: its files go one at a time.
    async function emptyFolder() {
        const count = state.files.length;
        if (state.folder.kind !== "browser" || !count)
            return false;
        await refuseWhileRunning("The folder can be emptied");
        if (!window.confirm(`Remove all ${count} file${count === 1 ? "" : "s"} from the folder in this browser? ` +
                            "Only a copy you downloaded keeps them."))
            return false;
        await changeFolder("The folder can be emptied", () => state.folder.removeAll());
        QxTabs.announceChange();
        await refreshFiles();
        showFolderMessage([{ text: "The folder in this browser is empty.", isError: false }]);
        return true;
    }

    // Lasting storage for the folder kept in this browser, asked for once a visit when the
    // folder is first used (chosen, imported into, or written by a program): else the
    // browser may clear it when it runs short of space.
    let lastingAsked = false;
    async function askForLastingStorage() {
        if (state.folder.kind === "browser" && !lastingAsked && navigator.storage && navigator.storage.persist) {
            lastingAsked = true;
            if (!(await navigator.storage.persisted().catch(() => false)))
                await navigator.storage.persist().catch(() => false);
        }
        await showLastingStorage();
    }

    async function showLastingStorage() {
        const box = $("lasting");
        if (state.folder.kind !== "browser") {
            box.hidden = true;
            return;
        }
        const lasting = !!(navigator.storage && navigator.storage.persisted &&
                           await navigator.storage.persisted().catch(() => false));
        box.hidden = false;
        box.classList.toggle("warning", !lasting);
        $("lasting-text").textContent = lasting
            ? "The browser keeps this folder for good (lasting storage granted): only removing this site's data clears it."
            : "The browser may clear this folder when it runs short of space or clears this site's data " +
              "(it did not grant lasting storage): keep a copy of your files.";
        $("lasting-export").hidden = lasting;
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
        await showLastingStorage();
    }

    async function guarded(work) {
        try {
            await work();
        } catch (error) {
            if (error && error.name === "AbortError")
                return;
            showFolderMessage([{ text: String(error.message || error), isError: true }]);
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
        QxTabs.onChange(folderChangedElsewhere);
        $("fullscreen").addEventListener("click", toggleFullscreen);
        document.addEventListener("fullscreenchange", fullscreenChanged);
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
            try {
                await importFiles(event.target.files);
            } finally {
                event.target.value = "";
            }
        }));
        $("export").addEventListener("click", () => guarded(exportZip));
        $("lasting-export").addEventListener("click", () => guarded(exportZip));
        $("empty").addEventListener("click", () => guarded(emptyFolder));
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
        $("use-browser").addEventListener("click", () => guarded(async () => {
            await useFolder(QxFolder.useBrowser());
            await askForLastingStorage();
        }));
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
        removeFile,
        emptyFolder,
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
