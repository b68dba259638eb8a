// The levels ESC threw away, in the browser edition: the editor keeps them in its user data
// folder (/userdata/qxtools/abandoned in the program's memory file system), which this
// file keeps in the browser's own storage (localStorage), never in the game folder; the
// page lists them and puts one back into the game folder under its name.
"use strict";

const QxAbandoned = (() => {
    const kFolder = `${QxUserData.kTop}/abandoned`;
    const kPrefix = "qxtools-abandoned/";

    function owns(path) {
        return path.startsWith(`${kFolder}/`) && !path.slice(kFolder.length + 1).includes("/");
    }

    const { bytesOf } = QxUserData;

    // The kept copies, the newest first: their names begin with their date and time.
    function list() {
        const copies = [];
        for (let i = 0; i < localStorage.length; i++) {
            const key = localStorage.key(i);
            if (!key.startsWith(kPrefix))
                continue;
            const name = key.slice(kPrefix.length);
            const level = name.slice(name.indexOf("_", 19) + 1);
            const when = `${name.slice(0, 10)} ${name.slice(11, 19).replace(/-/g, ":")}`;
            copies.push({ name, level, when });
        }
        return copies.sort((a, b) => (a.name < b.name ? 1 : -1));
    }

    // Puts the kept copies into a program's file system, with the times they were kept.
    function fill(FS) {
        QxUserData.makeFolder(FS, kFolder);
        for (const copy of list()) {
            const stored = JSON.parse(localStorage.getItem(kPrefix + copy.name));
            const file = `${kFolder}/${copy.name}`;
            FS.writeFile(file, bytesOf(stored.bytes));
            FS.utime(file, stored.ms, stored.ms);
        }
    }

    // The program saved a copy, or removed one.
    const { store, forget } = QxUserData.storage(kFolder, kPrefix);

    // Puts a kept copy into the game folder under its level's name, never over a file of
    // that name in any case; gives what happened, in words.
    async function restore(copy, folder) {
        const files = await folder.list();
        if (files.some((file) => file.name.toUpperCase() === copy.level.toUpperCase()))
            return `${copy.level} is in the game folder already: it is not replaced.`;
        const stored = JSON.parse(localStorage.getItem(kPrefix + copy.name));
        await folder.write(copy.level, bytesOf(stored.bytes));
        localStorage.removeItem(kPrefix + copy.name);
        return `${copy.level} is back in the game folder.`;
    }

    // The list of kept copies in the element, each with a button that puts it back; hidden
    // when there is none. change(what, work) runs a change of the game folder once no
    // program works on it (or throws why not); afterRestore(message) runs once a copy is
    // back, or tells why it is not.
    function show(element, folder, change, afterRestore) {
        element.textContent = "";
        const copies = list();
        element.hidden = copies.length === 0;
        if (!copies.length)
            return;
        const heading = document.createElement("h3");
        heading.textContent = "Abandoned levels";
        element.appendChild(heading);
        const items = document.createElement("ul");
        for (const copy of copies) {
            const item = document.createElement("li");
            const button = document.createElement("button");
            button.type = "button";
            button.dataset.needsIdle = "";
            button.textContent = `Restore ${copy.level}`;
            button.title = `Put ${copy.level}, thrown away with ESC on ${copy.when}, back into the game folder`;
            button.addEventListener("click", async () => {
                try {
                    await afterRestore(await change("The level can be restored", () => restore(copy, folder)));
                } catch (error) {
                    await afterRestore(String(error && error.message || error));
                }
            });
            item.append(button, ` thrown away on ${copy.when}`);
            items.appendChild(item);
        }
        element.appendChild(items);
    }

    return { owns, fill, store, forget, list, restore, show };
})();
