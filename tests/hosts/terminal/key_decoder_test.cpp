/*
 * Feeds terminal input bytes to the key decoder and compares the DOS keys that come out, written
 * as text, with the expected text. One table of cases runs three ways: whole, cut in two at each
 * position, and byte by byte, so a result may not depend on how the reads happen to fall. The
 * other tests drive a decoder by hand to pin down the escape pause. Nothing sleeps: time is just
 * the number passed to feed and expire.
 */
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// Nanoseconds in a millisecond, the unit of the times passed to feed and expire.
constexpr uint64_t kMs = 1'000'000;

// Keys as readable text: a printable character as itself, another character as <n>, an
// extended key as <0,n>, Ctrl-Break as <Break>.
std::string describe(const std::vector<DosKey>& keys) {
    std::string text;
    for (const DosKey& key : keys) {
        switch (key.kind) {
            case DosKey::Kind::Character:
                // A literal '<' is written as <60>, so it can't be taken for the start of a
                // bracketed code.
                if (key.code >= 32 && key.code < 127 && key.code != '<') {
                    text += static_cast<char>(key.code);
                } else {
                    text += '<';
                    text += std::to_string(key.code);
                    text += '>';
                }
                break;
            case DosKey::Kind::Extended:
                // The leading 0 keeps extended code 72 apart from character 72, which is written
                // as H.
                text += "<0," + std::to_string(key.code) + ">";
                break;
            case DosKey::Kind::Break:
                text += "<Break>";
                break;
        }
    }
    return text;
}

// Feeds the chunks 5 ms apart and then lets the escape pause pass.
std::string decodeChunks(const std::vector<std::string>& chunks) {
    // A new decoder for each call, so bytes left pending by one case can't reach the next.
    KeyDecoder decoder;
    std::vector<DosKey> keys;
    uint64_t now = 0;
    for (const std::string& chunk : chunks) {
        decoder.feed(chunk, now, keys);
        // Time also moves on after the last chunk. Three chunks are fed at 0, 5 and 10 ms, and the
        // final expire comes at 15 ms plus the pause.
        now += 5 * kMs;
    }
    // Flushes what is still undecided, such as an ESC at the very end, which would otherwise be
    // missing from the result.
    decoder.expire(now + KeyDecoder::kEscapeTimeoutNs, keys);
    return describe(keys);
}

// The bytes are a std::string because a case may contain NUL; such a case must give its length,
// since a bare literal would end at the NUL.
struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
};

// Some literals are split in two because a hex escape takes in every hex digit after it: "\xac"
// directly followed by b would be read as one escape. In the modified sequences the parameter is 1
// plus Shift 1, Alt 2 and Ctrl 4, so 1;5 is Ctrl and 1;7 is Alt with Ctrl. The order of the cases
// doesn't matter.
const std::vector<Case> kCases = {
    {"plain letters", "aZ!", "aZ!"},
    {"enter, line feed, tab", "\r\n\t", "<13><10><9>"},
    {"backspace as DEL or BS", std::string("\x7f\x08"), "<8><8>"},
    {"ctrl letters", std::string("\x01\x1a\x13\x11", 4), "<1><26><19><17>"},
    {"ctrl-c is ctrl-break", "\x03", "<Break>"},
    {"NUL is ctrl-2", std::string("\0", 1), "<0,3>"},
    {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "<0,72><0,80><0,77><0,75>"},
    {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "<0,72><0,80><0,77><0,75>"},
    {"home and end, four ways", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     "<0,71><0,79><0,71><0,79><0,71><0,79><0,71><0,79>"},
    {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "<0,82><0,83><0,73><0,81>"},
    {"F1 to F4 by SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "<0,59><0,60><0,61><0,62>"},
    {"F1 to F5 as rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
     "<0,59><0,60><0,61><0,62><0,63>"},
    {"F6 to F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     "<0,64><0,65><0,66><0,67><0,68><0,133><0,134>"},
    {"Linux console F1 to F5", "\x1b[[A\x1b[[B\x1b[[E", "<0,59><0,60><0,63>"},
    {"F1 with Shift, Ctrl, Alt", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", "<0,84><0,94><0,104>"},
    {"F5, F11, F12 with modifiers", "\x1b[15;2~\x1b[24;5~\x1b[23;3~\x1b[12;5~",
     "<0,88><0,138><0,139><0,95>"},
    {"modified SS3 F key", "\x1bO5P", "<0,94>"},
    {"Ctrl and Alt cursor keys", "\x1b[1;5A\x1b[1;5D\x1b[1;3C\x1b[5;5~\x1b[3;3~",
     "<0,141><0,115><0,157><0,132><0,163>"},
    {"Shift with cursor keys", "\x1b[1;2C\x1b[1;2A", "<0,77><0,72>"},
    {"Alt wins over Ctrl", "\x1b[1;7B", "<0,160>"},
    {"rxvt modified keys", "\x1b[2$\x1b[11^\x1bOa\x1b[a\x1b[3@",
     "<0,82><0,94><0,141><0,72><0,147>"},
    {"Shift+Tab", "\x1b[Z", "<0,15>"},
    {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x91\xc3\x9f", "<130><176><225>"},
    {"characters code page 437 lacks are dropped",
     "a\xe2\x82\xac"
     "b",
     "ab"},
    {"malformed UTF-8 is dropped",
     "a\x80\xff"
     "b",
     "ab"},
    {"Alt with letters and digits",
     "\x1bx\x1bX\x1b"
     "1\x1b"
     "0\x1b-",
     "<0,45><0,45><0,120><0,129><0,130>"},
    {"Alt with a character the PC has no Alt code for", "\x1b!", "!"},
    {"ESC before a control byte", "\x1b\r", "<27><13>"},
    {"ESC ESC", "\x1b\x1b", "<27><27>"},
    {"ESC before an arrow", "\x1b\x1b[A", "<27><0,72>"},
    {"modifyOtherKeys and CSI u", "\x1b[27;5;97~\x1b[97;5u\x1b[13u\x1b[233u", "<1><1><13><130>"},
    {"keypad in application mode", "\x1bOM\x1bOp\x1bOy\x1bOk\x1bOX", "<13>09+="},
    {"replies and reports are ignored",
     "\x1b[?1;2c"
     "a\x1b[I"
     "b\x1b[>0;1u"
     "c",
     "abc"},
    {"a sequence broken by a control byte", "\x1b[1\x03", "<Break>"},
    {"keys and sequences mixed", "ab\x1b[Ac\x1bOPd", "ab<0,72>c<0,59>d"},
};

TEST(KeyDecoderTest, DecodesEachSequenceWhole) {
    for (const Case& c : kCases) {
        EXPECT_EQ(decodeChunks({c.bytes}), c.keys) << c.name;
    }
}

TEST(KeyDecoderTest, DecodesEverySplitIntoTwoReads) {
    for (const Case& c : kCases) {
        // Both parts are non-empty: ESC [ A is tried as ESC, [A and as ESC [, A. A case of one
        // byte has no cut and is not checked here.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            EXPECT_EQ(decodeChunks({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.keys)
                << c.name << " cut at " << cut;
        }
    }
}

TEST(KeyDecoderTest, DecodesByteByByte) {
    for (const Case& c : kCases) {
        std::vector<std::string> bytes;
        // Each chunk is built by count, so a NUL byte also becomes a chunk of length one. ESC
        // [27;5;97~ has ten bytes and so spreads over 45 ms.
        for (char byte : c.bytes)
            bytes.emplace_back(1, byte);
        EXPECT_EQ(decodeChunks(bytes), c.keys) << c.name;
    }
}

TEST(KeyDecoderTest, EscAloneIsTheEscapeKeyAfterThePause) {
    KeyDecoder decoder;
    std::vector<DosKey> keys;
    // Starting at 100 ms rather than 0 shows that the deadline is counted from the time of the
    // feed.
    decoder.feed("\x1b", 100 * kMs, keys);
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(decoder.pendingDeadline().has_value());
    EXPECT_EQ(*decoder.pendingDeadline(), 100 * kMs + KeyDecoder::kEscapeTimeoutNs);

    // Pins the boundary: one nanosecond early gives nothing, the deadline itself gives the key.
    decoder.expire(100 * kMs + KeyDecoder::kEscapeTimeoutNs - 1, keys);
    EXPECT_TRUE(keys.empty());
    decoder.expire(100 * kMs + KeyDecoder::kEscapeTimeoutNs, keys);
    EXPECT_EQ(describe(keys), "<27>");
    EXPECT_FALSE(decoder.pendingDeadline().has_value());

    // What comes after the pause is a key of its own.
    keys.clear();
    decoder.feed("[A", 200 * kMs, keys);
    EXPECT_EQ(describe(keys), "[A");
}

TEST(KeyDecoderTest, ASequenceCompletedWithinThePauseIsOneKey) {
    KeyDecoder decoder;
    std::vector<DosKey> keys;
    decoder.feed("\x1b", 0, keys);
    // At 60 ms the first byte is 60 ms old but the last only 40 ms, so the test needs a pause
    // longer than 40 ms.
    decoder.feed("[", 20 * kMs, keys);
    // The pause counts from the last byte.
    decoder.expire(60 * kMs, keys);
    EXPECT_TRUE(keys.empty());
    decoder.feed("A", 65 * kMs, keys);
    EXPECT_EQ(describe(keys), "<0,72>");
}

// When the pause ends inside a sequence, no byte is lost: ESC becomes key 27 and the rest plain
// characters. That differs from the table's sequence broken by a control byte, where the started
// sequence vanishes and only <Break> is left.
TEST(KeyDecoderTest, AnUnfinishedSequenceGivesEscAndItsCharacters) {
    EXPECT_EQ(decodeChunks({"\x1b["}), "<27>[");
    EXPECT_EQ(decodeChunks({"\x1b[1;"}), "<27>[1;");
    EXPECT_EQ(decodeChunks({"\x1bO"}), "<27>O");
}

TEST(KeyDecoderTest, AnUnfinishedUtf8CharacterIsDropped) {
    KeyDecoder decoder;
    std::vector<DosKey> keys;
    decoder.feed("\xc3", 0, keys);
    decoder.expire(KeyDecoder::kEscapeTimeoutNs, keys);
    // Had the first byte been kept over the pause, \xc3\xa9 would give <130> before the a.
    decoder.feed(
        "\xa9"
        "a",
        KeyDecoder::kEscapeTimeoutNs + 1, keys);
    EXPECT_EQ(describe(keys), "a");
}

}  // namespace
}  // namespace qx
