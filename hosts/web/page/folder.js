// The game folder the programs work in: a real folder of the user's disk where the browser
// lets a page work on one (the File System Access API), else a folder kept in the browser's
// own storage (IndexedDB). Both give the same operations; every write has reached lasting
// storage when its promise resolves.
"use strict";

const QxFolder = (() => {
    // Of a larger file only its start is read in (partial is set): the programs read
    // nothing that large (levels are at most 4 MB, edback.pcx some 64 KB), and their
    // readers tell a file larger than their bound from its first bytes past it.
    const kLargestFileRead = 4 * 1024 * 1024 + 1;

    function openDatabase() {
        return new Promise((resolve, reject) => {
            const request = indexedDB.open("qxtools", 1);
            request.onupgradeneeded = () => {
                request.result.createObjectStore("files", { keyPath: "name" });
                request.result.createObjectStore("settings");
            };
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
        });
    }

    let databasePromise = null;
    function database() {
        if (!databasePromise)
            databasePromise = openDatabase();
        return databasePromise;
    }

    // Runs work(store) in one transaction, resolving once the transaction is committed.
    async function transaction(storeName, mode, work) {
        const db = await database();
        return new Promise((resolve, reject) => {
            const tx = db.transaction(storeName, mode, { durability: "strict" });
            let result;
            const request = work(tx.objectStore(storeName));
            if (request)
                request.onsuccess = () => (result = request.result);
            tx.oncomplete = () => resolve(result);
            tx.onerror = () => reject(tx.error);
            tx.onabort = () => reject(tx.error || new Error("the browser's storage refused the change"));
        });
    }

    async function getSetting(key) {
        return transaction("settings", "readonly", (store) => store.get(key));
    }
    async function putSetting(key, value) {
        return transaction("settings", "readwrite", (store) => store.put(value, key));
    }

    // The folder kept in this browser.
    class BrowserFolder {
        get kind() { return "browser"; }
        get label() { return "the folder in this browser"; }
        async list() {
            const records = await transaction("files", "readonly", (store) => store.getAll());
            // A larger file than the programs read (kept from before imports were bounded)
            // goes to them in part, as a folder of the disk does; downloads take it whole.
            return records
                .map((record) => {
                    const size = record.bytes.length;
                    if (size <= kLargestFileRead)
                        return { name: record.name, bytes: record.bytes, size };
                    return { name: record.name, bytes: record.bytes.subarray(0, kLargestFileRead), size,
                             file: new Blob([record.bytes]), partial: true };
                })
                .sort((a, b) => a.name.localeCompare(b.name));
        }
        async write(name, bytes) {
            await transaction("files", "readwrite", (store) => store.put({ name, bytes }));
        }
        async remove(name) {
            await transaction("files", "readwrite", (store) => store.delete(name));
        }
        // Stores all the files [{name, bytes}] in one step: all of them or none.
        async writeAll(files) {
            await transaction("files", "readwrite", (store) => {
                for (const { name, bytes } of files)
                    store.put({ name, bytes });
            });
        }
        async removeAll() {
            await transaction("files", "readwrite", (store) => store.clear());
        }
    }

    // A folder of the user's disk.
    class RealFolder {
        constructor(handle) { this.handle = handle; }
        get kind() { return "real"; }
        get label() { return `the folder "${this.handle.name}" on your disk`; }
        async list() {
            const files = [];
            for await (const [name, entry] of this.handle.entries()) {
                if (entry.kind !== "file")
                    continue;
                const file = await entry.getFile();
                const partial = file.size > kLargestFileRead;
                const bytes = new Uint8Array(await file.slice(0, kLargestFileRead).arrayBuffer());
                files.push({ name, bytes, size: file.size, file, partial });
            }
            return files.sort((a, b) => a.name.localeCompare(b.name));
        }
        async write(name, bytes) {
            const fileHandle = await this.handle.getFileHandle(name, { create: true });
            // The browser writes a copy beside the file and puts it in its place on close,
            // so the old file stays whole until the new one is complete.
            const writable = await fileHandle.createWritable();
            try {
                await writable.write(bytes);
                await writable.close();
            } catch (error) {
                await writable.abort().catch(() => {});
                throw error;
            }
        }
        async remove(name) {
            await this.handle.removeEntry(name);
        }
        // One file after the other: a folder of the disk has no step that stores several.
        async writeAll(files) {
            for (const { name, bytes } of files)
                await this.write(name, bytes);
        }
    }

    const realFoldersPossible = typeof window.showDirectoryPicker === "function";

    // The folder the page used last time, if it can be used without asking: the real
    // folder when the browser still grants access to it, else the browser's folder.
    // needsPermission is the real folder that a click can reopen.
    async function restore() {
        const kind = localStorage.getItem("qxtools-folder") || "browser";
        if (kind === "real" && realFoldersPossible) {
            const handle = await getSetting("folder").catch(() => undefined);
            if (handle) {
                const state = await handle.queryPermission({ mode: "readwrite" });
                if (state === "granted")
                    return { folder: new RealFolder(handle) };
                return { folder: new BrowserFolder(), needsPermission: handle };
            }
        }
        return { folder: new BrowserFolder() };
    }

    // A folder the page was given, kept for the next visits.
    async function adopt(handle) {
        await putSetting("folder", handle);
        localStorage.setItem("qxtools-folder", "real");
        return new RealFolder(handle);
    }

    // Asks for a real folder (needs a click).
    async function pick() {
        return adopt(await window.showDirectoryPicker({ id: "qxtools-game", mode: "readwrite" }));
    }

    async function reopen(handle) {
        const state = await handle.requestPermission({ mode: "readwrite" });
        if (state !== "granted")
            throw new Error("the browser did not give access to the folder");
        localStorage.setItem("qxtools-folder", "real");
        return new RealFolder(handle);
    }

    function useBrowser() {
        localStorage.setItem("qxtools-folder", "browser");
        return new BrowserFolder();
    }

    return { restore, pick, adopt, reopen, useBrowser, realFoldersPossible };
})();
