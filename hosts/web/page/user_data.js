// The programs' user data folder in the browser edition (/userdata in a program's memory
// file system), whose files the page keeps in the browser's own storage (localStorage):
// what abandoned.js and unsaved.js share. A file's bytes are stored as a string of one
// character a byte.
"use strict";

const QxUserData = (() => {
    const kTop = "/userdata/qxtools";

    function textOf(bytes) {
        let text = "";
        for (let i = 0; i < bytes.length; i += 8192)
            text += String.fromCharCode(...bytes.subarray(i, i + 8192));
        return text;
    }

    function bytesOf(text) {
        return Uint8Array.from(text, (c) => c.charCodeAt(0));
    }

    // Makes folder and every folder above it in a program's file system.
    function makeFolder(FS, folder) {
        let path = "";
        for (const part of folder.split("/").slice(1)) {
            path += `/${part}`;
            if (!FS.analyzePath(path).exists)
                FS.mkdir(path);
        }
    }

    // How a program's files below folder (a folder of kTop) are kept in the browser's
    // storage: each under prefix and its path below folder, with the time it was kept.
    function storage(folder, prefix) {
        const keyOf = (path) => prefix + path.slice(folder.length + 1);
        return {
            // The program kept a file (0, or 101 when the storage is full).
            store(FS, path) {
                try {
                    localStorage.setItem(keyOf(path),
                                         JSON.stringify({ ms: Date.now(), bytes: textOf(FS.readFile(path)) }));
                    return 0;
                } catch (error) {
                    console.error(`${path} not kept:`, error);
                    return 101;
                }
            },
            forget(path) {
                localStorage.removeItem(keyOf(path));
                return 0;
            },
        };
    }

    return { kTop, textOf, bytesOf, makeFolder, storage };
})();
