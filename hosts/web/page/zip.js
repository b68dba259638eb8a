// Zip files of a game folder: reading what a user drops or picks (stored or deflated
// entries), and writing a folder for download (stored entries, so that every byte comes
// back exactly as it went in).
"use strict";

const QxZip = (() => {
    const crcTable = (() => {
        const table = new Uint32Array(256);
        for (let n = 0; n < 256; n++) {
            let c = n;
            for (let k = 0; k < 8; k++)
                c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            table[n] = c >>> 0;
        }
        return table;
    })();

    function crc32(bytes) {
        let crc = 0xffffffff;
        for (let i = 0; i < bytes.length; i++)
            crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
        return (crc ^ 0xffffffff) >>> 0;
    }

    async function inflateRaw(bytes, size) {
        const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
        const reader = stream.getReader();
        const out = new Uint8Array(size);
        let length = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done)
                break;
            if (length + value.length > size) {
                await reader.cancel();
                throw new Error("unpacks to more than its stated size");
            }
            out.set(value, length);
            length += value.length;
        }
        return out.subarray(0, length);
    }

    // The entries of a zip, read from its list of files only, so that what they would
    // unpack to can be judged before any is unpacked: [{path, size, packedSize, method,
    // isFolder, unpack()}], where unpack() gives the entry's bytes, never more than its
    // stated size, checked against its checksum. Throws an Error with a message a person
    // can read when the zip is broken or uses what this reader does not know.
    function entries(buffer) {
        const bytes = new Uint8Array(buffer);
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        let end = -1;
        for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); i--) {
            if (view.getUint32(i, true) === 0x06054b50) {
                end = i;
                break;
            }
        }
        if (end < 0)
            throw new Error("not a zip file");
        const count = view.getUint16(end + 10, true);
        let at = view.getUint32(end + 16, true);
        const list = [];
        const decoder = new TextDecoder();
        for (let n = 0; n < count; n++) {
            if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50)
                throw new Error("the zip's list of files is damaged");
            const flags = view.getUint16(at + 8, true);
            const method = view.getUint16(at + 10, true);
            const crc = view.getUint32(at + 16, true);
            const packedSize = view.getUint32(at + 20, true);
            const size = view.getUint32(at + 24, true);
            const nameLength = view.getUint16(at + 28, true);
            const extraLength = view.getUint16(at + 30, true);
            const commentLength = view.getUint16(at + 32, true);
            const local = view.getUint32(at + 42, true);
            // Names are UTF-8 when flagged so, else the PC's code page; both read as UTF-8
            // here for the ASCII names of a game folder.
            const path = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
            at += 46 + nameLength + extraLength + commentLength;
            const isFolder = path.endsWith("/") || path.endsWith("\\");
            const unpack = async () => {
                if (flags & 1)
                    throw new Error(`${path} is encrypted`);
                if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50)
                    throw new Error(`${path}: damaged entry`);
                const start =
                    local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
                const packed = bytes.subarray(start, start + packedSize);
                let data;
                if (method === 0)
                    data = packed.slice();
                else if (method === 8)
                    data = await inflateRaw(packed, size).catch((error) => {
                        throw new Error(`${path} is damaged: ${error.message}`);
                    });
                else
                    throw new Error(`${path} is packed in a way this page cannot unpack (method ${method})`);
                if (data.length !== size || crc32(data) !== crc)
                    throw new Error(`${path} is damaged (its checksum differs)`);
                return data;
            };
            list.push({ path, size, packedSize, method, isFolder, unpack });
        }
        return list;
    }

    // A zip of the files [{name, bytes}], each stored as it is.
    function write(files) {
        const encoder = new TextEncoder();
        const parts = [];
        const central = [];
        let offset = 0;
        // 1 January 1980, 00:00: the same files give the same zip.
        const dosTime = 0;
        const dosDate = (0 << 9) | (1 << 5) | 1;
        for (const file of files) {
            const name = encoder.encode(file.name);
            const crc = crc32(file.bytes);
            const header = new DataView(new ArrayBuffer(30));
            header.setUint32(0, 0x04034b50, true);
            header.setUint16(4, 10, true);
            header.setUint16(6, 0x0800, true);
            header.setUint16(8, 0, true);
            header.setUint16(10, dosTime, true);
            header.setUint16(12, dosDate, true);
            header.setUint32(14, crc, true);
            header.setUint32(18, file.bytes.length, true);
            header.setUint32(22, file.bytes.length, true);
            header.setUint16(26, name.length, true);
            header.setUint16(28, 0, true);
            parts.push(new Uint8Array(header.buffer), name, file.bytes);
            const entry = new DataView(new ArrayBuffer(46));
            entry.setUint32(0, 0x02014b50, true);
            entry.setUint16(4, 20, true);
            entry.setUint16(6, 10, true);
            entry.setUint16(8, 0x0800, true);
            entry.setUint16(10, 0, true);
            entry.setUint16(12, dosTime, true);
            entry.setUint16(14, dosDate, true);
            entry.setUint32(16, crc, true);
            entry.setUint32(20, file.bytes.length, true);
            entry.setUint32(24, file.bytes.length, true);
            entry.setUint16(28, name.length, true);
            entry.setUint32(42, offset, true);
            central.push(new Uint8Array(entry.buffer), name);
            offset += 30 + name.length + file.bytes.length;
        }
        const centralSize = central.reduce((sum, part) => sum + part.length, 0);
        const end = new DataView(new ArrayBuffer(22));
        end.setUint32(0, 0x06054b50, true);
        end.setUint16(8, files.length, true);
        end.setUint16(10, files.length, true);
        end.setUint32(12, centralSize, true);
        end.setUint32(16, offset, true);
        return new Blob([...parts, ...central, new Uint8Array(end.buffer)], { type: "application/zip" });
    }

    return { entries, write, crc32 };
})();
