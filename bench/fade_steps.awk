# Finds the fades in a window host frame log (QX_FRAME_LOG: FRAME WALL_US START_US DRAW_US
# MODE DAC_SUM SHOWN a line) and prints one line for each:
#   MODE DIRECTION STEPS DURATION_MS FRAMES_PER_STEP LONGEST_STEP_FRAMES DROPPED
# A fade is a run of pictures, shown or dropped, in one video mode whose colour register sum
# moves one way at every picture, up to 64 of them (its 64 steps; a last step that changes
# nothing makes no new picture, so 63 are usual). A dropped picture that is shown later,
# when nothing newer came, is one step.
# DURATION_MS is 64 steps at the real time a step of the fade took: the real time of a
# frame (the slope of the time at which each step was shown or dropped over its frame
# number, fitted to all the steps, so that a picture drawn a little early or late at either
# end does not move it) times the frames a step took. It is 913.17 ms when the fade keeps
# the retrace's time. FRAMES_PER_STEP is the mean number of the program's frames from one
# step to the next and LONGEST_STEP_FRAMES the largest: 1 and 1 when every step takes a
# frame of its own. DROPPED counts the steps whose picture was dropped because the host was
# still drawing an earlier one.
function finish() {
    if (steps >= 32) {
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
        frames_a_step = (last_frame - first_frame) / (steps - 1)
        printf "%d %s %d %.2f %.3f %d %d\n", fade_mode, (dir > 0 ? "in" : "out"), steps,
            slope * frames_a_step * 64 / 1000, frames_a_step, longest, dropped
    }
    steps = 0
}
function add(x, y) { n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
{
    frame = $1; t = $3; mode = $5; sum = $6; shown = (NF < 7 || $7 == 1)
    change = sum - prev_sum
    if (steps > 0 && mode == prev_mode && change == 0 && !prev_shown && shown) {
        dropped--  # the step dropped last is shown after all
        prev_shown = 1
        next
    }
    if (NR == 1 || mode != prev_mode || change == 0 || change * dir < 0 || steps == 64)
        finish()
    if (NR > 1 && mode == prev_mode && change != 0) {
        if (steps == 0) {
            dir = change; fade_mode = mode; longest = 0; dropped = 0
            first_frame = frame; n = 0; sx = 0; sy = 0; sxx = 0; sxy = 0
        } else if (frame - last_frame > longest) {
            longest = frame - last_frame
        }
        if (!shown)
            dropped++
        add(frame - first_frame, t)
        steps++
        last_frame = frame
    }
    prev_mode = mode; prev_sum = sum; prev_shown = shown
}
END { finish() }
