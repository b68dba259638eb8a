// What could not be saved in the game folder, in the browser edition: when EXIT AND SAVE or
// a level's record cannot be stored, the program keeps the whole set in a folder of its
// own under /userdata/qxtools/unsaved in its memory file system ("2027-01-03_11-22-33_setup"),
// which this file keeps in the browser's own storage (localStorage), never in the game
// folder. The page lists the kept sets; each can be downloaded, put back in the game folder
// (never over a file there without the person's consent) or forgotten.
"use strict";

const QxUnsaved = (() => {
    const kFolder = `${QxUserData.kTop}/unsaved`;
    const kPrefix = "qxtools-unsaved/";

    // A file of a kept set: kFolder/SET/NAME.
    function owns(path) {
        if (!path.startsWith(`${kFolder}/`))
            return false;
        const parts = path.slice(kFolder.length + 1).split("/");
        return parts.length === 2 && parts.every((part) => part !== "" && part !== "." && part !== "..");
    }

    const { bytesOf } = QxUserData;

    // The kept sets, the newest first: their names begin with their date and time.
    function list() {
        const sets = new Map();
        for (let i = 0; i < localStorage.length; i++) {
            const key = localStorage.key(i);
            if (!key.startsWith(kPrefix))
                continue;
            const [set, name] = key.slice(kPrefix.length).split("/");
            if (!sets.has(set)) {
                const what = set.slice(20).replace(/-\d+$/, "");
                const when = `${set.slice(0, 10)} ${set.slice(11, 19).replace(/-/g, ":")}`;
                sets.set(set, { set, what, when, names: [] });
            }
            sets.get(set).names.push(name);
        }
        for (const kept of sets.values())
            kept.names.sort((a, b) => a.localeCompare(b));
        return [...sets.values()].sort((a, b) => (a.set < b.set ? 1 : -1));
    }

    function filesOf(kept) {
        return kept.names.map((name) => {
            const stored = JSON.parse(localStorage.getItem(`${kPrefix}${kept.set}/${name}`));
            return { name, bytes: bytesOf(stored.bytes), ms: stored.ms };
        });
    }

    function forgetSet(kept) {
        for (const name of kept.names)
            localStorage.removeItem(`${kPrefix}${kept.set}/${name}`);
    }

    // Puts the kept sets into a program's file system, so that a new set never takes the
    // name of one kept before.
    function fill(FS) {
        QxUserData.makeFolder(FS, kFolder);
        for (const kept of list()) {
            QxUserData.makeFolder(FS, `${kFolder}/${kept.set}`);
            for (const file of filesOf(kept)) {
                const path = `${kFolder}/${kept.set}/${file.name}`;
                FS.writeFile(path, file.bytes);
                FS.utime(path, file.ms, file.ms);
            }
        }
    }

    // The program kept a file, or removed one.
    const { store, forget } = QxUserData.storage(kFolder, kPrefix);

    function describe(kept) {
        return kept.what === "setup" ? `The settings of EXIT AND SAVE on ${kept.when}`
            : `${kept.what} with the record it could not take, on ${kept.when}`;
    }

    function download(kept) {
        const files = filesOf(kept);
        const link = document.createElement("a");
        const single = files.length === 1;
        link.download = single ? files[0].name : `${kept.set}.zip`;
        link.href = URL.createObjectURL(single ? new Blob([files[0].bytes]) : QxZip.write(files));
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    const andList = (names) => (names.length < 2 ? names.join("")
        : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`);

    // Puts a kept set into the game folder, each file under the name the folder knows it
    // by in any case; a file there is replaced only once the person has confirmed it. Gives
    // what happened, in words.
    async function putBack(kept, folder) {
        const present = new Map((await folder.list()).map((file) => [file.name.toUpperCase(), file.name]));
        const files = filesOf(kept).map((file) => ({ name: present.get(file.name.toUpperCase()) || file.name,
                                                     bytes: file.bytes }));
        const replaced = files.filter((file) => present.has(file.name.toUpperCase())).map((file) => file.name);
        if (replaced.length && !window.confirm(`${andList(replaced)} ${replaced.length === 1 ? "is" : "are"} in the ` +
                                               "game folder already. Replace " +
                                               `${replaced.length === 1 ? "it" : "them"} with the kept ` +
                                               `cop${replaced.length === 1 ? "y" : "ies"}?`))
            return `Nothing was put back: ${andList(replaced)} stay${replaced.length === 1 ? "s" : ""} as ` +
                   `${replaced.length === 1 ? "it is" : "they are"}.`;
        await folder.writeAll(files);
        forgetSet(kept);
        const names = files.map((file) => file.name);
        return `${andList(names)} ${names.length === 1 ? "is" : "are"} back in the game folder.`;
    }

    // The list of kept sets in the element, hidden when there is none. change(what, work)
    // runs a change of the game folder once no program works on it (or throws why not);
    // done(message) runs once a set is back or forgotten.
    function show(element, folder, change, done) {
        element.textContent = "";
        const sets = list();
        element.hidden = sets.length === 0;
        if (!sets.length)
            return;
        const heading = document.createElement("h3");
        heading.textContent = "Kept files";
        const hint = document.createElement("p");
        hint.className = "hint";
        hint.textContent = "What could not be saved in the game folder, kept in this browser's storage:";
        const items = document.createElement("ul");
        const button = (label, title, work) => {
            const element = document.createElement("button");
            element.type = "button";
            element.textContent = label;
            element.title = title;
            element.addEventListener("click", async () => {
                try {
                    const message = await work();
                    if (message)
                        await done(message);
                } catch (error) {
                    await done(String(error && error.message || error));
                }
            });
            return element;
        };
        for (const kept of sets) {
            const item = document.createElement("li");
            item.dataset.set = kept.set;
            const putBackButton = button("Put back in the folder", `Put ${kept.names.join(", ")} in the game folder`,
                () => change("The kept files can be put back", () => putBack(kept, folder)));
            putBackButton.dataset.needsIdle = "";
            const forgetButton = button("Forget", "Remove these kept files from this browser (asks first)", () => {
                if (!window.confirm(`Forget ${andList(kept.names)} kept on ${kept.when}? Only a copy you downloaded keeps them.`))
                    return "";
                forgetSet(kept);
                return `The files kept on ${kept.when} are forgotten.`;
            });
            item.append(`${describe(kept)}: ${kept.names.join(", ")} `,
                        button("Download", `Download ${kept.names.length === 1 ? kept.names[0] : `${kept.set}.zip`}`,
                               () => download(kept)),
                        " ", putBackButton, " ", forgetButton);
            items.appendChild(item);
        }
        element.append(heading, hint, items);
    }

    return { owns, fill, store, forget, list, putBack, show };
})();
