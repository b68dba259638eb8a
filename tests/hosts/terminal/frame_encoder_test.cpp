/*
 * Checks the escape sequences that FrameEncoder sends to bring a terminal from one frame to the
 * next. The encoder remembers the last frame, the cursor's place and the current colours, so most
 * tests first encode a full frame, then change a little and look at the second output. Some
 * compare exact bytes to keep the output short; others feed the bytes to a TerminalModel and ask
 * whether it shows the frame. A model must receive the outputs in order, because each one builds
 * on those before.
 */
#include "hosts/terminal/frame_encoder.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/hosts/terminal/terminal_model.h"

namespace qx {
namespace {

// In true colour a TerminalColor is 0xRRGGBB; with the 256-colour palette the same type holds an
// index.
constexpr TerminalColor kGrey = 0xAAAAAA;
constexpr TerminalColor kBlue = 0x0000AA;

TerminalFrame filledFrame(int columns, int rows, TerminalCell fill) {
    TerminalFrame frame;
    frame.grid.reset(columns, rows, canonicalCell(fill));
    return frame;
}

TerminalCell textCell(char32_t glyph, TerminalColor foreground, TerminalColor background) {
    return canonicalCell({glyph, foreground, background, false, false});
}

TEST(FrameEncoderTest, AnUnchangedFrameSendsNothing) {
    FrameEncoder encoder(ColorDepth::TrueColor);
    TerminalFrame frame = filledFrame(80, 25, textCell(U'A', kGrey, kBlue));
    std::string first;
    encoder.encode(frame, first);
    EXPECT_FALSE(first.empty());
    std::string second;
    encoder.encode(frame, second);
    EXPECT_EQ(second, "");
}

TEST(FrameEncoderTest, OneChangedCellIsOneShortSequence) {
    FrameEncoder encoder(ColorDepth::TrueColor);
    TerminalFrame frame = filledFrame(80, 25, textCell(U'A', kGrey, kBlue));
    std::string ignored;
    encoder.encode(frame, ignored);

    frame.grid.at(10, 5) = textCell(U'B', kGrey, kBlue);
    std::string bytes;
    encoder.encode(frame, bytes);
    // Terminal positions count from 1 with the row first, so column 10 of row 5 becomes 6;11. No
    // colours are sent because the pen is still grey on blue from the first frame.
    EXPECT_EQ(bytes, "\x1b[6;11HB");

    // A new colour adds the one colour that changed; the cursor stands right of the cell.
    frame.grid.at(10, 5) = textCell(U'B', 0x010203, kBlue);
    bytes.clear();
    encoder.encode(frame, bytes);
    // Writing B left the cursor in column 11, so one step back reaches the cell. The background is
    // still right and is not sent again.
    EXPECT_EQ(bytes, "\x1b[D\x1b[38;2;1;2;3mB");
}

TEST(FrameEncoderTest, NeighboursNeedNoMovesAndRunsNoColourChanges) {
    FrameEncoder encoder(ColorDepth::TrueColor);
    TerminalFrame frame = filledFrame(80, 25, textCell(U'A', kGrey, kBlue));
    std::string ignored;
    encoder.encode(frame, ignored);

    for (int column = 10; column < 13; ++column)
        frame.grid.at(column, 5) = textCell(U'░', kBlue, 0);
    frame.grid.at(20, 5) = textCell(U'░', kBlue, 0);
    frame.grid.at(0, 6) = textCell(U'x', kBlue, 0);
    std::string bytes;
    encoder.encode(frame, bytes);
    // After three cells from column 10 the cursor stands in column 13, so 7 steps lead to column
    // 20. The colours stay the same to the end and are sent once.
    EXPECT_EQ(bytes,
              "\x1b[6;11H\x1b[38;2;0;0;170;48;2;0;0;0m░░░"  // one move, one colour change
              "\x1b[7C░"                                    // a gap on the same row
              "\r\nx");                                     // the start of the next row
}

TEST(FrameEncoderTest, BlanksAndFullBlocksNeedOnlyTheColourTheyShow) {
    FrameEncoder encoder(ColorDepth::TrueColor);
    TerminalFrame frame = filledFrame(10, 2, textCell(U'A', kGrey, kBlue));
    std::string ignored;
    encoder.encode(frame, ignored);

    // A blank on blue after grey-on-blue text, and a grey block: the pen draws both.
    frame.grid.at(3, 0) = textCell(U' ', 0x123456, kBlue);
    // A blank shows only its background and a full block only its foreground. The pen already has
    // blue behind and grey in front, so the differing hidden colours, 0x123456 and 0x654321, must
    // not cause a colour change.
    frame.grid.at(4, 0) = textCell(U'█', kGrey, 0x654321);
    std::string bytes;
    encoder.encode(frame, bytes);
    EXPECT_EQ(bytes, "\x1b[1;4H █");
}

TEST(FrameEncoderTest, TwoHundredFiftySixColoursUseTheirIndex) {
    FrameEncoder encoder(ColorDepth::Palette256);
    TerminalFrame frame = filledFrame(4, 1, textCell(U'A', 21, 16));
    std::string bytes;
    encoder.encode(frame, bytes);
    EXPECT_NE(bytes.find("38;5;21;48;5;16m"), std::string::npos) << bytes;
    // No true-colour sequence may appear, since a terminal chosen for 256 colours might not
    // understand it.
    EXPECT_EQ(bytes.find("38;2"), std::string::npos);
}

TEST(FrameEncoderTest, ANewSizeClearsAndDrawsEverything) {
    FrameEncoder encoder(ColorDepth::TrueColor);
    TerminalFrame small = filledFrame(10, 5, textCell(U'A', kGrey, kBlue));
    std::string bytes;
    encoder.encode(small, bytes);
    TerminalFrame large = filledFrame(20, 8, textCell(U'A', kGrey, kBlue));
    bytes.clear();
    encoder.encode(large, bytes);
    // This model has not seen the first frame, so the second output has to draw the whole screen
    // by itself.
    test::TerminalModel model(20, 8);
    model.feed(bytes);
    EXPECT_EQ(model.differences(large), "");
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
}

TEST(FrameEncoderTest, ShowsTheCursorWhereTheFrameWantsIt) {
    FrameEncoder encoder(ColorDepth::TrueColor);
    TerminalFrame frame = filledFrame(80, 25, textCell(U'A', kGrey, kBlue));
    frame.cursor = {true, 7, 3, false};
    test::TerminalModel model(80, 25);
    std::string bytes;
    encoder.encode(frame, bytes);
    model.feed(bytes);
    EXPECT_EQ(model.differences(frame), "");
    EXPECT_NE(bytes.find("\x1b[3 q"), std::string::npos);  // an underline, as the PC shows it

    // The cursor moves alone: only the move is sent (or the cell it passes, rewritten).
    frame.cursor.column = 8;
    bytes.clear();
    encoder.encode(frame, bytes);
    // Three bytes allow for ESC [ C, one step right; rewriting the A that the cursor passes takes
    // one byte. A full position sequence would be too long.
    EXPECT_LE(bytes.size(), 3u) << bytes;
    model.feed(bytes);
    EXPECT_EQ(model.differences(frame), "");

    frame.cursor.visible = false;
    bytes.clear();
    encoder.encode(frame, bytes);
    // Hiding is the only change, so neither a move nor a shape may be sent with it.
    EXPECT_EQ(bytes, "\x1b[?25l");
}

// Random changes, frame after frame, in both colour depths: the terminal always shows
// the frame, whatever moves and colour changes the encoder chose.
TEST(FrameEncoderTest, TheTerminalAlwaysShowsTheLatestFrame) {
    for (ColorDepth depth : {ColorDepth::TrueColor, ColorDepth::Palette256}) {
        // The fixed seed makes a failing step come back on the next run.
        std::mt19937 random(7);
        const char32_t glyphs[] = {U' ', U'A', U'░', U'█', U'▀', U'é', U'\u00A0'};
        // These values are valid palette indexes and also valid, if very dark, 24-bit colours, so
        // one list serves both depths. With so few colours, neighbours often share one, which
        // exercises the encoder's reuse of the pen.
        const TerminalColor colors[] = {16, 21, 196, 231, kDefaultColor};
        auto randomCell = [&] {
            TerminalCell cell;
            int kind = static_cast<int>(random() % 5);
            cell.solid = kind == 0;
            cell.pixelPair = kind == 1;
            // The glyph must agree with the flags: a solid cell is a blank, a pixel pair is the
            // upper half block with a colour for each half, and only text cells draw from the
            // list.
            cell.glyph = cell.solid       ? U' '
                         : cell.pixelPair ? kUpperHalfBlock
                                          : glyphs[random() % 7];
            cell.foreground = colors[random() % 5];
            cell.background = colors[random() % 5];
            cell.blink = kind > 1 && random() % 7 == 0;
            return canonicalCell(cell);
        };
        FrameEncoder encoder(depth);
        test::TerminalModel model(30, 6);
        TerminalFrame frame = filledFrame(30, 6, TerminalCell{});
        for (int step = 0; step < 200; ++step) {
            // Zero changes are possible, which leaves frames where only the cursor differs.
            int changes = static_cast<int>(random() % 40);
            for (int i = 0; i < changes; ++i) {
                frame.grid.at(static_cast<int>(random() % 30), static_cast<int>(random() % 6)) =
                    randomCell();
            }
            frame.cursor.visible = random() % 3 == 0;
            frame.cursor.column = static_cast<int>(random() % 30);
            frame.cursor.row = static_cast<int>(random() % 6);
            frame.cursor.block = random() % 2 == 0;
            std::string bytes;
            encoder.encode(frame, bytes);
            model.feed(bytes);
            // Encoder and model live through all 200 steps, so a wrong belief about pen or cursor
            // shows up in later frames. Stopping at the first difference names the step where it
            // began to show.
            ASSERT_EQ(model.differences(frame), "") << "step " << step;
        }
    }
}

}  // namespace
}  // namespace qx
