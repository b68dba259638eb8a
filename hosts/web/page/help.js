// The help over the program's picture (Ctrl+/): the keys and the mouse the browser edition
// adds beside the DOS keys, as lines the program gives, in a panel over the screen.
"use strict";

const QxHelp = (() => {
    function toggle(lines) {
        const screen = document.getElementById("screen");
        const shown = document.getElementById("qx-help");
        if (shown) {
            shown.remove();
            return;
        }
        const panel = document.createElement("pre");
        panel.id = "qx-help";
        panel.textContent = lines.join("\n");
        Object.assign(panel.style, {
            position: "absolute", left: "50%", top: "50%", transform: "translate(-50%, -50%)",
            margin: "0", padding: "1em 1.5em", background: "rgba(16, 16, 32, 0.88)", color: "#fff",
            font: "14px monospace", pointerEvents: "none", zIndex: "1",
        });
        if (getComputedStyle(screen).position === "static")
            screen.style.position = "relative";
        screen.append(panel);
    }
    return { toggle };
})();
