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

    return { kTop, textOf, bytesOf, makeFolder };
})();
