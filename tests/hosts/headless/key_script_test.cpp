/*
 * Checks parseKeyScript, which turns the text of a key script into a KeyScript of items or into a
 * KeyScriptError with line, column and message. Accepted scripts go through parsed, which unwraps
 * the result, and then mostly through steps, which flattens the items into short words, so that a
 * whole script can be compared with a list of strings. Refused scripts call parseKeyScript
 * directly and look at the error. Other tests look at the item count, the stored text and
 * typedKeyCount, which show how compactly a script is held and where the limit on typed keys lies.
 */
#include "hosts/headless/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qx {
namespace {

using Kind = ScriptItem::Kind;
using Steps = std::vector<std::string>;

// The steps of a script, a word each: "text:CODES" a run of characters (printable ASCII as
// it is, other codes as \xNN), "#N" a character, "@N" an extended key's scan code, "break",
// then "*N" for a repeated key; "wait:N", "shot:NAME".
Steps steps(const KeyScript& script) {
    Steps out;
    for (const ScriptItem& item : script.items) {
        std::string step;
        switch (item.kind) {
            case Kind::Characters:
                step = "text:";
                for (const char c : script.textOf(item)) {
                    // Codes of 0x80 and up are negative where char is signed; without this cast,
                    // 0xC9 would be printed sign-extended as FFFFFFC9 instead of C9.
                    const auto code = static_cast<unsigned char>(c);
                    if (code >= 0x20 && code < 0x7F) {
                        step += c;
                    } else {
                        // An escape such as \xC9 takes four characters and the terminator, as the
                        // code is at most 255.
                        char hex[8];
                        std::snprintf(hex, sizeof hex, "\\x%02X", code);
                        step += hex;
                    }
                }
                break;
            case Kind::Character:
                step = "#" + std::to_string(item.code);
                break;
            case Kind::Extended:
                step = "@" + std::to_string(item.code);
                break;
            case Kind::Break:
                step = "break";
                break;
            case Kind::Wait:
                step = "wait:" + std::to_string(item.value);
                break;
            case Kind::Shot:
                step = "shot:" + std::string(script.textOf(item));
                break;
            case Kind::Click:
                step = "click:" + std::to_string(item.value) + "," + std::to_string(item.offset);
                break;
            case Kind::Drag:
                // A drag packs each end point into one number, x in the low 16 bits and y above
                // them: the end 90,45 is 45 * 65536 + 90 = 2949210. A click needs no packing, as
                // it keeps x in value and y in offset.
                step = "drag:" + std::to_string(item.value & 0xFFFF) + "," +
                       std::to_string(item.value >> 16) + "-" +
                       std::to_string(item.offset & 0xFFFF) + "," +
                       std::to_string(item.offset >> 16);
                break;
        }
        // Only for these kinds is value a repeat count; waits, clicks and drags keep milliseconds
        // or coordinates in it. A count of 1 is left out, so <F12*1> reads the same as <F12>.
        if ((item.kind == Kind::Character || item.kind == Kind::Extended ||
             item.kind == Kind::Break) &&
            item.value != 1) {
            step += "*" + std::to_string(item.value);
        }
        out.push_back(step);
    }
    return out;
}

KeyScript parsed(std::string_view text) {
    auto result = parseKeyScript(text);
    if (auto* error = std::get_if<KeyScriptError>(&result)) {
        // ADD_FAILURE records the failure and lets the function go on, where the ASSERT macros
        // could not be used in a function that returns a value. The empty script returned after it
        // would otherwise pass for a correctly parsed empty text.
        ADD_FAILURE() << "\"" << text << "\": " << error->line << ":" << error->column << ": "
                      << error->message;
        return {};
    }
    return std::get<KeyScript>(result);
}

TEST(KeyScript, EveryTokenTypesItsKeys) {
    struct Case {
        std::string_view text;
        Steps expected;
    };
    // Token names match in either case, but a shot name keeps its own. Numbers after # are decimal
    // and may have leading zeros, a Ctrl letter gives its place in the alphabet (Y is 25), and
    // several blanks before an argument count as one.
    const Case cases[] = {
        {"", {}},
        {"aZ9 !>", {"text:aZ9 !>"}},
        {"<Enter><Esc><Space><Tab><Bksp><lt>", {"#13", "#27", "#32", "#9", "#8", "#60"}},
        {"<Up><Down><Left><Right>", {"@72", "@80", "@75", "@77"}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {"@71", "@79", "@73", "@81", "@82", "@83"}},
        {"<F1><F2><F3><F4><F5><F6><F7><F8><F9><F10><F11><F12>",
         {"@59", "@60", "@61", "@62", "@63", "@64", "@65", "@66", "@67", "@68", "@133", "@134"}},
        {"<#0><#65><#255><#007>", {"#0", "#65", "#255", "#7"}},
        {"<Break>", {"break"}},
        {"<Wait 0><Wait 250><Wait 4294967295>", {"wait:0", "wait:250", "wait:4294967295"}},
        {"<Shot menu><Shot Level-2_b.x>", {"shot:menu", "shot:Level-2_b.x"}},
        {"<ENTER><enter><eNtEr><f11><pGdN><WAIT 5><shot A><BREAK>",
         {"#13", "#13", "#13", "@133", "@81", "wait:5", "shot:A", "break"}},
        {"<Wait   7>", {"wait:7"}},
        {"ab<Enter>cd<Shot x>ef", {"text:ab", "#13", "text:cd", "shot:x", "text:ef"}},
        {"<Ctrl+A><ctrl+y><CTRL+Z*2>", {"#1", "#25", "#26*2"}},
        {"<Click 50 45><click 0  0><CLICK 319 199>", {"click:50,45", "click:0,0", "click:319,199"}},
        {"<Drag 50 45 90 45><drag 319 199 0 0>", {"drag:50,45-90,45", "drag:319,199-0,0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steps(parsed(c.text)), c.expected) << c.text;
}

TEST(KeyScript, LineEndsAreSkippedAndOtherCharactersTypeTheirCodePage437Codes) {
    // Skipped line ends do not split the run either: the four letters stay in a single item.
    EXPECT_EQ(steps(parsed("a\r\nb\nc\rd")), Steps{"text:abcd"});
    // Among the control characters a tab is still typed, as code 9.
    EXPECT_EQ(steps(parsed("\t")), Steps{"text:\\x09"});
    // Box, block, accented and Greek glyphs, and the smiley of code 1.
    EXPECT_EQ(steps(parsed("╔═█é☺ßñ")), Steps{"text:\\xC9\\xCD\\xDB\\x82\\x01\\xE1\\xA4"});
    // A byte-order mark at the very start is not a key.
    EXPECT_EQ(steps(parsed("\xEF\xBB\xBFx")), Steps{"text:x"});
}

// A run of plain characters is one item whatever its length, its codes a byte each, so a
// script of ten million letters takes about ten megabytes.
TEST(KeyScript, PlainCharactersTakeAByteEach) {
    std::string text;
    for (int line = 0; line < 10'000; ++line)
        text += std::string(100, static_cast<char>('a' + line % 26)) + "\r\n";
    // The text has 10,000 lines of 100 letters, so the 1,000,000 bytes expected below leave no
    // room for the line ends.
    const KeyScript script = parsed(text);
    ASSERT_EQ(script.items.size(), 1u);
    EXPECT_EQ(script.text.size(), 1'000'000u);
    EXPECT_EQ(typedKeyCount(script), 1'000'000u);
    // Offset 99 holds the last letter of the first line and offset 100 the first of the second, so
    // the two lines must touch.
    EXPECT_EQ(script.text.substr(99, 2), "ab");
    EXPECT_LE(sizeof(ScriptItem), 12u) << "a token takes at most 12 bytes";
}

// A repeated token stays one item with its count, so a script takes memory by its length,
// not by the keys it types.
TEST(KeyScript, RepetitionKeepsATokenAsOneItemWithItsCount) {
    EXPECT_EQ(steps(parsed("<Right*3>")), Steps{"@77*3"});
    EXPECT_EQ(steps(parsed("<#65*2>b")), (Steps{"#65*2", "text:b"}));
    EXPECT_EQ(steps(parsed("<lt*2><F12*1>")), (Steps{"#60*2", "@134"}));
    EXPECT_EQ(steps(parsed("<Break*2>")), Steps{"break*2"});
    EXPECT_EQ(steps(parsed("<space*100000>")), Steps{"#32*100000"});
    // 2 characters, 300 repeats and 2 breaks make 304; the wait and the shot add nothing.
    EXPECT_EQ(typedKeyCount(parsed("ab<Right*300><Wait 5><Shot x><Break*2>")), 304u);
}

TEST(KeyScript, AScriptThatTypesTooManyKeysIsRefusedWhereItGoesPast) {
    std::string token = "<#1*100000>";
    std::string tenMillion;
    for (int i = 0; i < 100; ++i)
        tenMillion += token;
    // 100 tokens of 100,000 keys reach the limit exactly, which is still accepted; one more key is
    // refused.
    KeyScript most = parsed(tenMillion);
    EXPECT_EQ(most.items.size(), 100u);
    EXPECT_EQ(typedKeyCount(most), kMaxTypedKeys);

    struct Case {
        std::string text;
        int line;
        int column;
    };
    std::string manyTokens;
    for (int i = 0; i < 372; ++i)
        manyTokens += token;
    // The error points at the start of the item that goes past the limit. Each token is 11
    // characters long, so in the third case the 101st begins at column 1101, however many follow
    // it.
    const Case cases[] = {
        {tenMillion + "x", 1, static_cast<int>(tenMillion.size()) + 1},
        {tenMillion + "\n<Up>", 2, 1},
        {manyTokens, 1, 100 * static_cast<int>(token.size()) + 1},
    };
    for (const Case& c : cases) {
        auto result = parseKeyScript(c.text);
        const auto* error = std::get_if<KeyScriptError>(&result);
        // A fatal check, since the lines after it dereference the pointer. It points into result,
        // which therefore has to be a named variable that outlives it.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->column, c.column);
        EXPECT_NE(error->message.find("more than 10000000 keys"), std::string::npos)
            << error->message;
    }
}

TEST(KeyScript, MalformedScriptsAreRefusedWithLineAndColumn) {
    struct Case {
        std::string text;
        int line;
        int column;
        std::string_view messagePart;
    };
    // Columns start at 1 and count characters, not bytes: the bad byte after the two-byte é is at
    // column 2. An unclosed token is reported at its opening bracket, a missing argument at the
    // closing one, a bad repeat count just after the asterisk, and a forbidden repetition at the
    // asterisk itself. In a shot name a forbidden character is reported before a bad first one, so
    // ../x fails at the slash.
    const Case cases[] = {
        {"ab<Foo>", 1, 4, "unknown key \"Foo\""},
        {"<Enter", 1, 1, "not closed"},
        {"x\n  <Enter\n>", 2, 3, "not closed"},
        {"<>", 1, 1, "empty token"},
        {"< Enter>", 1, 2, "name follows"},
        {"<Enter 2>", 1, 8, "takes no argument"},
        {"<Break now>", 1, 8, "takes no argument"},
        {"<Ctrl+Y 2>", 1, 9, "takes no argument"},
        {"<Ctrl+1>", 1, 2, "unknown key \"Ctrl+1\""},
        {"<#256>", 1, 3, "0 to 255"},
        {"<#>", 1, 3, "0 to 255"},
        {"<#-1>", 1, 3, "0 to 255"},
        {"<#6a>", 1, 3, "0 to 255"},
        {"<# 65>", 1, 4, "no blank"},
        {"<Right*0>", 1, 8, "repeat count"},
        {"<Right*>", 1, 8, "repeat count"},
        {"<Right*x>", 1, 8, "repeat count"},
        {"<Right*100001>", 1, 8, "repeat count"},
        {"<Right**2>", 1, 8, "repeat count"},
        {"<Wait>", 1, 6, "milliseconds"},
        {"<Wait x>", 1, 7, "milliseconds"},
        {"<Wait 4294967296>", 1, 7, "milliseconds"},
        {"<Wait -5>", 1, 7, "milliseconds"},
        {"<Wait 5 >", 1, 7, "milliseconds"},
        {"<Wait 5*2>", 1, 8, "cannot be repeated"},
        {"<Shot>", 1, 6, "needs a name"},
        {"<Shot a/b>", 1, 8, "only letters"},
        {"<Shot ../x>", 1, 9, "only letters"},
        {"<Shot a b>", 1, 8, "only letters"},
        {"<Shot \xC3\xA9>", 1, 7, "only letters"},
        {"<Shot .hidden>", 1, 7, "start with"},
        {"<Shot x*2>", 1, 8, "cannot be repeated"},
        {"<Click>", 1, 7, "needs 2 numbers"},
        {"<Click 5>", 1, 9, "needs 2 numbers"},
        {"<Click 320 5>", 1, 8, "X from 0 to 319"},
        {"<Click 5 200>", 1, 10, "Y from 0 to 199"},
        {"<Click 5 5 5>", 1, 12, "needs 2 numbers"},
        {"<Click -5 5>", 1, 8, "needs 2 numbers"},
        {"<Click 5 5*2>", 1, 11, "cannot be repeated"},
        {"<Drag 1 2 3>", 1, 12, "needs 4 numbers"},
        {"<Shot "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa>",
         1, 7, "at most 64"},
        {"ok\n\xE2\x82\xAC", 2, 1, "U+20AC"},  // the euro sign
        {"é\xFF", 1, 2, "malformed UTF-8"},
        {"abc\n<Up><Dwn>", 2, 6, "unknown key \"Dwn\""},
        {"<Up>€", 1, 5, "code page 437"},
        // What the script holds reaches the terminal escaped and short.
        {"<\x1b]0;T\x07>", 1, 2, "unknown key \"\\x1B]0;T\\x07\""},
        {"<" + std::string(200, 'k') + ">", 1, 2, "\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...\""},
    };
    for (const Case& c : cases) {
        auto result = parseKeyScript(c.text);
        const auto* error = std::get_if<KeyScriptError>(&result);
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_EQ(error->column, c.column) << c.text;
        // Only a telling part of the message is compared, so the wording around it may change.
        EXPECT_NE(error->message.find(c.messagePart), std::string::npos)
            << c.text << ": " << error->message;
    }
}

TEST(KeyScript, ShotNamesOfTheLongestAllowedLengthAreKept) {
    // The accepting side of the length limit; the table above holds a name that is refused as too
    // long.
    std::string name(kMaxShotNameLength, 'z');
    EXPECT_EQ(steps(parsed("<Shot " + name + ">")), Steps{"shot:" + name});
}

}  // namespace
}  // namespace qx
