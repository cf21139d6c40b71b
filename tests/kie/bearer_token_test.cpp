/*
 * Checks with a table of keys that bearer_token trims blanks, Unicode ones included, and refuses
 * control characters left inside.
 */
#include "kie/bearer_token.h"

#include "support/assertions.h"

#include <gtest/gtest.h>

#include <string>

namespace lumacrest::test {
namespace {

TEST(BearerTokenTest, TrimsTheKeyAndRefusesControlCharacters) {
    const Result<std::string> refused = fail(StudioError::validation("请输入有效的 Kie.ai API Key"));
    struct Case {
        const char* name;
        std::string key;
        Result<std::string> expected;
    };
    // U+0085 shows that trimming comes first: at the end of a key it is dropped, inside it the key
    // is refused. DEL is no blank, so it is refused even at the end. The NUL row passes its
    // length, 6, because the literal would otherwise stop at the NUL.
    const Case cases[] = {
        {"plain", "sk-abc123", "sk-abc123"},
        {"ascii blanks around", "  sk-abc123\t\r\n", "sk-abc123"},
        {"unicode blanks around", "\u3000\u00a0sk-abc123\u2028\u0085", "sk-abc123"},
        {"inner space kept", "sk abc", "sk abc"},
        {"non-ascii kept", "sk-密钥", "sk-密钥"},
        {"inner CR LF", "sk-abc\r\nX-Injected: 1", refused},
        {"inner LF", "sk-abc\nx", refused},
        {"inner tab", "sk\tabc", refused},
        {"inner NUL", std::string("sk\0abc", 6), refused},
        {"DEL", "sk-abc\x7f", refused},
        {"inner NEL", "sk\u0085abc", refused},
        {"C1 control", "sk\u009fabc", refused},
        {"escape", "sk\x1b[0m", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bearer_token(c.key), c.expected);
    }
}

}  // namespace
}  // namespace lumacrest::test
