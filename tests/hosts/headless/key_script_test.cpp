#include "hosts/headless/key_script.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using Kind = ScriptItem::Kind;

ScriptItem ch(uint8_t code) {
    return ScriptItem{Kind::Character, code, 0, {}};
}
ScriptItem ext(uint8_t scan) {
    return ScriptItem{Kind::Extended, scan, 0, {}};
}
ScriptItem wait(uint32_t ms) {
    return ScriptItem{Kind::Wait, 0, ms, {}};
}
ScriptItem shot(std::string name) {
    return ScriptItem{Kind::Shot, 0, 0, std::move(name)};
}
ScriptItem brk() {
    return ScriptItem{Kind::Break, 0, 0, {}};
}

KeyScript parsed(std::string_view text) {
    auto result = parseKeyScript(text);
    if (auto* error = std::get_if<KeyScriptError>(&result)) {
        ADD_FAILURE() << "\"" << text << "\": " << error->line << ":" << error->column << ": "
                      << error->message;
        return {};
    }
    return std::get<KeyScript>(result);
}

ScriptItem times(ScriptItem item, uint32_t count);

TEST(KeyScript, EveryTokenTypesItsKeys) {
    struct Case {
        std::string_view text;
        KeyScript expected;
    };
    const Case cases[] = {
        {"", {}},
        {"aZ9 !>", {ch('a'), ch('Z'), ch('9'), ch(' '), ch('!'), ch('>')}},
        {"<Enter><Esc><Space><Tab><Bksp><lt>", {ch(13), ch(27), ch(32), ch(9), ch(8), ch('<')}},
        {"<Up><Down><Left><Right>", {ext(72), ext(80), ext(75), ext(77)}},
        {"<Home><End><PgUp><PgDn><Ins><Del>",
         {ext(71), ext(79), ext(73), ext(81), ext(82), ext(83)}},
        {"<F1><F2><F3><F4><F5><F6><F7><F8><F9><F10><F11><F12>",
         {ext(59), ext(60), ext(61), ext(62), ext(63), ext(64), ext(65), ext(66), ext(67), ext(68),
          ext(133), ext(134)}},
        {"<#0><#65><#255><#007>", {ch(0), ch(65), ch(255), ch(7)}},
        {"<Break>", {brk()}},
        {"<Wait 0><Wait 250><Wait 4294967295>", {wait(0), wait(250), wait(4294967295u)}},
        {"<Shot menu><Shot Level-2_b.x>", {shot("menu"), shot("Level-2_b.x")}},
        {"<ENTER><enter><eNtEr><f11><pGdN><WAIT 5><shot A><BREAK>",
         {ch(13), ch(13), ch(13), ext(133), ext(81), wait(5), shot("A"), brk()}},
        {"<Wait   7>", {wait(7)}},
        {"<Ctrl+A><ctrl+y><CTRL+Z*2>", {ch(1), ch(25), times(ch(26), 2)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

TEST(KeyScript, LineEndsAreSkippedAndOtherCharactersTypeTheirCodePage437Codes) {
    EXPECT_EQ(parsed("a\r\nb\nc\rd"), (KeyScript{ch('a'), ch('b'), ch('c'), ch('d')}));
    EXPECT_EQ(parsed("\t"), KeyScript{ch(9)});
    // Box, block, accented and Greek glyphs, and the smiley of code 1.
    EXPECT_EQ(parsed("╔═█é☺ßñ"),
              (KeyScript{ch(0xC9), ch(0xCD), ch(0xDB), ch(0x82), ch(1), ch(0xE1), ch(0xA4)}));
    // A byte-order mark at the very start is not a key.
    EXPECT_EQ(parsed("\xEF\xBB\xBFx"), KeyScript{ch('x')});
}

ScriptItem times(ScriptItem item, uint32_t count) {
    item.count = count;
    return item;
}

// A repeated token stays one item with its count, so a script takes memory by its length,
// not by the keys it types.
TEST(KeyScript, RepetitionKeepsATokenAsOneItemWithItsCount) {
    EXPECT_EQ(parsed("<Right*3>"), (KeyScript{times(ext(77), 3)}));
    EXPECT_EQ(parsed("<#65*2>b"), (KeyScript{times(ch(65), 2), ch('b')}));
    EXPECT_EQ(parsed("<lt*2><F12*1>"), (KeyScript{times(ch('<'), 2), ext(134)}));
    EXPECT_EQ(parsed("<Break*2>"), (KeyScript{times(brk(), 2)}));
    EXPECT_EQ(parsed("<space*100000>"), (KeyScript{times(ch(' '), 100000)}));
    EXPECT_EQ(typedKeyCount(parsed("ab<Right*300><Wait 5><Shot x><Break*2>")), 304u);
}

// 10,000,000 keys in all are typed; one more is refused where it is asked for.
TEST(KeyScript, AScriptThatTypesTooManyKeysIsRefusedWhereItGoesPast) {
    std::string token = "<#1*100000>";
    std::string tenMillion;
    for (int i = 0; i < 100; ++i)
        tenMillion += token;
    KeyScript most = parsed(tenMillion);
    EXPECT_EQ(most.size(), 100u);
    EXPECT_EQ(typedKeyCount(most), kMaxTypedKeys);

    struct Case {
        std::string text;
        int line;
        int column;
    };
    std::string manyTokens;
    for (int i = 0; i < 372; ++i)
        manyTokens += token;
    const Case cases[] = {
        {tenMillion + "x", 1, static_cast<int>(tenMillion.size()) + 1},
        {tenMillion + "\n<Up>", 2, 1},
        {manyTokens, 1, 100 * static_cast<int>(token.size()) + 1},
    };
    for (const Case& c : cases) {
        auto result = parseKeyScript(c.text);
        const auto* error = std::get_if<KeyScriptError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->column, c.column);
        EXPECT_NE(error->message.find("more than 10000000 keys"), std::string::npos)
            << error->message;
    }
}

TEST(KeyScript, MalformedScriptsAreRefusedWithLineAndColumn) {
    struct Case {
        std::string_view text;
        int line;
        int column;
        std::string_view messagePart;
    };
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
        {"<Shot "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa>",
         1, 7, "at most 64"},
        {"ok\n\xE2\x82\xAC", 2, 1, "U+20AC"},  // the euro sign
        {"é\xFF", 1, 2, "malformed UTF-8"},
        {"abc\n<Up><Dwn>", 2, 6, "unknown key \"Dwn\""},
        {"<Up>€", 1, 5, "code page 437"},
    };
    for (const Case& c : cases) {
        auto result = parseKeyScript(c.text);
        const auto* error = std::get_if<KeyScriptError>(&result);
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_EQ(error->column, c.column) << c.text;
        EXPECT_NE(error->message.find(c.messagePart), std::string::npos)
            << c.text << ": " << error->message;
    }
}

TEST(KeyScript, ShotNamesOfTheLongestAllowedLengthAreKept) {
    std::string name(kMaxShotNameLength, 'z');
    EXPECT_EQ(parsed("<Shot " + name + ">"), KeyScript{shot(name)});
}

}  // namespace
}  // namespace qx
