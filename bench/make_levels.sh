#!/usr/bin/env bash
# Writes COUNT level files LEVEL0001.QX ... into FOLDER, as the editor writes them: 40 to
# 200 bricks on the grid in runs of one kind (a set chosen before a kind of it), and both
# start positions. The same levels every time (a fixed seed). FORMAT names the files
# (printf, of the level's number; default LEVEL%04d.QX): L%07d.QX gives names the game takes.
# Usage: bench/make_levels.sh COUNT FOLDER [FORMAT]
set -euo pipefail
count=$1
folder=$2
format=${3:-LEVEL%04d.QX}
mkdir -p "$folder"
awk -v count="$count" -v folder="$folder" -v format="$format" 'BEGIN {
    srand(19)
    for (level = 1; level <= count; level++) {
        file = sprintf("%s/" format, folder, level)
        printf "#1\r\n" > file
        set = 0
        bricks = 40 + int(rand() * 160)
        for (brick = 0; brick < bricks; brick++) {
            if (brick % 12 == 11) {
                next_set = int(rand() * 3)
                kind = 1 + int(rand() * 7)
                if (next_set != set)
                    printf "#%d\r\n", next_set * 10 + 1 > file
                set = next_set
                if (kind != 1)
                    printf "#%d\r\n", set * 10 + kind > file
            }
            printf "%d\r\n%d\r\n", 15 + 10 * int(rand() * 29), 10 + 10 * int(rand() * 17) > file
        }
        printf "$1\r\n%d\r\n%d\r\ne\r\n", 25 + 10 * int(rand() * 10), 20 + 10 * int(rand() * 15) > file
        printf "$2\r\n%d\r\n%d\r\nw\r\n", 185 + 10 * int(rand() * 10), 20 + 10 * int(rand() * 15) > file
        close(file)
    }
}'
