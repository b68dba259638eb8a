# Finds the fades in a window host frame log (QX_FRAME_LOG: FRAME WALL_US START_US DRAW_US
# MODE DAC_SUM a line) and prints one line for each:
#   MODE DIRECTION PICTURES DURATION_MS FRAMES_PER_STEP LONGEST_STEP_FRAMES
# A fade is a run of pictures in one video mode whose colour register sum moves one way at
# every picture, up to 64 of them (its 64 steps; a last step that changes nothing shows
# no new picture, so 63 are usual). DURATION_MS is 64 times the mean time from one step's
# picture to the next, FRAMES_PER_STEP the mean number of display frames between them and
# LONGEST_STEP_FRAMES the largest: 1 and 1 when every step takes one frame.
function finish() {
    if (steps >= 32) {
        printf "%d %s %d %.2f %.3f %d\n", fade_mode, (dir > 0 ? "in" : "out"), steps,
            (last_t - first_t) / 1000 * 64 / (steps - 1),
            (last_frame - first_frame) / (steps - 1), longest
    }
    steps = 0
}
{
    frame = $1; t = $3; mode = $5; sum = $6
    change = sum - prev_sum
    if (NR == 1 || mode != prev_mode || change == 0 || change * dir < 0 || steps == 64)
        finish()
    if (NR > 1 && mode == prev_mode && change != 0) {
        if (steps == 0) {
            dir = change; fade_mode = mode; longest = 0
            first_frame = frame; first_t = t
        } else if (frame - last_frame > longest) {
            longest = frame - last_frame
        }
        steps++
        last_frame = frame; last_t = t
    }
    prev_mode = mode; prev_sum = sum
}
END { finish() }
