// What comes into the game folder from outside: files picked or dropped, and the files of
// zips. Everything is judged before anything is unpacked or stored: sizes, the total, how
// far a packed entry would grow, and the names. A refused import stores nothing.
"use strict";

const QxImport = (() => {
    // The largest file the programs read (a level, a setup file, edback.pcx): a larger one
    // is of no use to them.
    const kLargestFile = 4 * 1024 * 1024;
    // One import brings in at most this much and this many files: a whole game folder
    // fits many times over, and a hostile zip cannot fill the browser's storage.
    const kLargestImport = 32 * 1024 * 1024;
    const kMostFiles = 1000;
    // A packed entry larger than 1 MB that would grow more than this many times its packed
    // size is no game file (zeros are the usual make of a zip bomb).
    const kLargestGrowth = 200;
    const kGrowthCheckedFrom = 1024 * 1024;

    const megabytes = (bytes) => `${bytes / 1024 / 1024} MB`;

    // An import refused as a whole; its message names the file or entry.
    class Refusal extends Error {}

    // The devices DOS has in every folder, in any case and with any extension: the programs
    // make no file of such a name, and a file of that name would stand for a device.
    function isDeviceName(name) {
        const base = name.split(".")[0].toUpperCase();
        return ["CON", "NUL", "PRN", "AUX", "CLOCK$"].includes(base) || /^(COM|LPT)[1-9]$/.test(base);
    }

    // The name a file of path (a zip's entry, or a picked file) is stored under: the last
    // part of its path, where "\" parts folders as "/" does (zips made on Windows). Else
    // why it is not taken.
    function nameOf(path) {
        const parts = path.split(/[\\/]/);
        const name = parts[parts.length - 1];
        if (parts.slice(0, -1).includes(".."))
            return { why: "its path leads out of the zip's folder" };
        if (name === "" || name === "." || name === "..")
            return { why: "it is not a file's name" };
        if (name.startsWith("."))
            return { why: "a hidden file" };
        if (/[\x00-\x1f"*:<>?|]/.test(name))
            return { why: "a name no PC folder can hold" };
        if (isDeviceName(name))
            return { why: "the name of a DOS device, which the programs refuse" };
        return { name };
    }

    // The import of fileList (File objects): {files: [{name, bytes, from}], notTaken:
    // [{path, why}], sameButCase: [{kept, dropped}]}, the files in the order they came,
    // one for each name whatever its case (the later one). Throws a Refusal when the
    // import as a whole is refused.
    async function prepare(fileList) {
        const candidates = [];
        const notTaken = [];
        let total = 0;
        const count = (path, size) => {
            total += size;
            if (total > kLargestImport)
                throw new Refusal(`Nothing was imported: with ${path} the files come to more than ` +
                                  `${megabytes(kLargestImport)}, the most one import takes.`);
            if (candidates.length + 1 > kMostFiles)
                throw new Refusal(`Nothing was imported: with ${path} there are more than ${kMostFiles} ` +
                                  "files, the most one import takes.");
        };
        for (const file of fileList) {
            if (/\.zip$/i.test(file.name)) {
                if (file.size > kLargestImport)
                    throw new Refusal(`Nothing was imported: ${file.name} is larger than ` +
                                      `${megabytes(kLargestImport)}, the most one import takes.`);
                let list;
                try {
                    list = QxZip.entries(await file.arrayBuffer());
                } catch (error) {
                    throw new Refusal(`Nothing was imported: ${file.name}: ${error.message}.`);
                }
                for (const entry of list) {
                    if (entry.isFolder)
                        continue;
                    const path = `${file.name}: ${entry.path}`;
                    const taken = nameOf(entry.path);
                    if (!taken.name) {
                        notTaken.push({ path: entry.path, why: taken.why });
                        continue;
                    }
                    if (entry.size > kLargestFile)
                        throw new Refusal(`Nothing was imported: ${path} is larger than ` +
                                          `${megabytes(kLargestFile)}, the largest file the programs read.`);
                    if (entry.method !== 0 && entry.size > kGrowthCheckedFrom &&
                        entry.size > entry.packedSize * kLargestGrowth)
                        throw new Refusal(`Nothing was imported: ${path} would unpack to ` +
                                          `${Math.round(entry.size / Math.max(1, entry.packedSize))} ` +
                                          "times its packed size, which no game file does.");
                    count(path, entry.size);
                    candidates.push({ name: taken.name, from: path, zip: file.name, entry });
                }
            } else {
                const taken = nameOf(file.name);
                if (!taken.name) {
                    notTaken.push({ path: file.name, why: taken.why });
                    continue;
                }
                if (file.size > kLargestFile)
                    throw new Refusal(`Nothing was imported: ${file.name} is larger than ` +
                                      `${megabytes(kLargestFile)}, the largest file the programs read.`);
                count(file.name, file.size);
                candidates.push({ name: taken.name, from: file.name, file });
            }
        }
        // One file for each name whatever its case, as in a DOS folder: the later one.
        const byName = new Map();
        const sameButCase = [];
        for (const candidate of candidates) {
            const key = candidate.name.toUpperCase();
            const earlier = byName.get(key);
            if (earlier) {
                sameButCase.push({ kept: candidate.from, dropped: earlier.from });
                byName.delete(key);
            }
            byName.set(key, candidate);
        }
        const files = [];
        for (const candidate of byName.values()) {
            let bytes;
            try {
                bytes = candidate.entry ? await candidate.entry.unpack()
                    : new Uint8Array(await candidate.file.arrayBuffer());
            } catch (error) {
                // A zip's messages name its entry.
                const where = candidate.entry ? candidate.zip : candidate.from;
                throw new Refusal(`Nothing was imported: ${where}: ${error.message}.`);
            }
            files.push({ name: candidate.name, bytes, from: candidate.from });
        }
        return { files, notTaken, sameButCase };
    }

    return { prepare, nameOf, Refusal, kLargestFile, kLargestImport };
})();
