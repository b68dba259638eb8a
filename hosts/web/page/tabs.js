// The page's tabs and windows on one browser share one game folder. One program at a time
// works on it, across the tabs too: two editors appending to one level would interleave
// their records. An import, a removal or emptying the folder takes the same lock, so none
// of them happens under a program. Each change to the folder's files is told to the other
// tabs, which show the folder anew.
"use strict";

const QxTabs = (() => {
    const kFolderLock = "qxtools-game-folder";
    // A running program also holds a lock named after it, which tells the other tabs what
    // runs.
    const kRunningLock = "qxtools-running: ";
    const news = typeof BroadcastChannel === "function" ? new BroadcastChannel("qxtools-game-folder") : null;

    function holdLock(name) {
        return new Promise((resolve) => {
            navigator.locks.request(name, { ifAvailable: true }, (lock) => {
                if (!lock) {
                    resolve(null);
                    return undefined;
                }
                return new Promise((release) => resolve(release));
            });
        });
    }

    // Gives the function that releases the folder, or null when another holds it. what,
    // for a program, is what the other tabs are told runs ("The level editor on
    // CASTLE.QX"). A browser without the Web Locks API (a page served over plain HTTP
    // from another machine) has one tab's word only.
    async function lockFolder(what = null) {
        if (!navigator.locks)
            return () => {};
        const release = await holdLock(kFolderLock);
        if (!release || !what)
            return release;
        const releaseName = await holdLock(kRunningLock + what);
        return () => {
            release();
            if (releaseName)
                releaseName();
        };
    }

    // What runs on the game folder in another tab or window, or null when no program does.
    async function runningElsewhere() {
        if (!navigator.locks || !navigator.locks.query)
            return null;
        const { held } = await navigator.locks.query().catch(() => ({ held: [] }));
        const lock = (held || []).find((entry) => entry.name && entry.name.startsWith(kRunningLock));
        return lock ? lock.name.slice(kRunningLock.length) : null;
    }

    function announceChange() {
        if (news)
            news.postMessage("changed");
    }

    // Calls listener when another tab has changed the folder's files.
    function onChange(listener) {
        if (news)
            news.onmessage = listener;
    }

    return { lockFolder, runningElsewhere, announceChange, onChange };
})();
