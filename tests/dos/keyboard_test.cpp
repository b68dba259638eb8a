/*
 * Checks that an extended key reaches the reader as two characters, first 0 and then its code, and
 * that reading with nothing queued takes a key from the host.
 */
#include "dos/keyboard.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

TEST(KeyboardTest, ExtendedKeysComeAsTwoCharacters) {
    test::TestHost host;
    Machine machine{host, {}, "."};
    EXPECT_FALSE(keyPressed(machine));
    machine.keyboard.pushExtended(72);
    EXPECT_TRUE(keyPressed(machine));
    EXPECT_EQ(readKey(machine), 0);
    EXPECT_TRUE(keyPressed(machine));
    EXPECT_EQ(readKey(machine), 72);
    host.pendingKeys.push_back('x');
    EXPECT_EQ(readKey(machine), 'x');  // waits for the key to arrive
}

}  // namespace
}  // namespace qx
