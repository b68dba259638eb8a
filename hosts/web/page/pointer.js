// The mouse over the program's picture, for the level editor: the left button's presses,
// moves and releases go to the running program in PC pixels (qx_pointer), found with the
// geometry that draws the picture (pictureRect: the largest 4:3 picture centred on the
// canvas). Other buttons and the wheel do nothing.
"use strict";

const QxPointer = (() => {
    const kPress = 0, kMove = 1, kRelease = 2, kLeave = 3;

    // Where the picture lies on a canvas of width by height device pixels: the largest 4:3
    // rectangle, centred. The page draws it there, and the pointer is read against it.
    function pictureRect(width, height) {
        let pictureWidth = width;
        let pictureHeight = Math.round((width * 3) / 4);
        if (pictureHeight > height) {
            pictureHeight = height;
            pictureWidth = Math.round((height * 4) / 3);
        }
        return {
            left: Math.floor((width - pictureWidth) / 2),
            top: Math.floor((height - pictureHeight) / 2),
            pictureWidth,
            pictureHeight,
        };
    }

    // The PC pixel under a point of the canvas given in CSS pixels from its top-left corner.
    function pcPixel(canvas, cssX, cssY) {
        const ratio = window.devicePixelRatio || 1;
        const width = canvas.width, height = canvas.height;
        const { left, top, pictureWidth, pictureHeight } = pictureRect(width, height);
        const scaleX = width / Math.max(1, canvas.clientWidth || width / ratio);
        const scaleY = height / Math.max(1, canvas.clientHeight || height / ratio);
        return {
            x: Math.floor(((cssX * scaleX - left) * 320) / pictureWidth),
            y: Math.floor(((cssY * scaleY - top) * 200) / pictureHeight),
        };
    }

    // instance() gives the running program's module, or null.
    function install(canvas, instance) {
        const send = (kind, event) => {
            const module = instance();
            if (!module || !module._qx_pointer)
                return;
            const rect = canvas.getBoundingClientRect();
            const { x, y } = event ? pcPixel(canvas, event.clientX - rect.left, event.clientY - rect.top)
                                   : { x: -1, y: -1 };
            module._qx_pointer(kind, x, y);
        };
        canvas.addEventListener("pointerdown", (event) => {
            if (event.button !== 0)
                return;
            canvas.setPointerCapture(event.pointerId);
            send(kPress, event);
        });
        canvas.addEventListener("pointermove", (event) => send(kMove, event));
        canvas.addEventListener("pointerup", (event) => {
            if (event.button === 0)
                send(kRelease, event);
        });
        canvas.addEventListener("pointerleave", () => send(kLeave, null));
    }

    return { install, pcPixel, pictureRect };
})();
