#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/Shortcuts.h"

namespace vespin {
namespace {

struct ShortcutCase {
    const char* name;
    QByteArray file;
    std::vector<ShortcutEntry> expected;
};

std::vector<ShortcutEntry> load(const QByteArray& bytes) {
    QTemporaryDir dir;
    test::writeBytes(dir.filePath(kShortcutFile), bytes);
    return loadShortcuts(dir.path());
}

TEST(Shortcuts, LinesCommentsAndSeparators) {
    const ShortcutCase cases[] = {
        {"blanks around both parts", "12 | Salon\n", {{12, "Salon"}}},
        {"no blanks", "12|Salon", {{12, "Salon"}}},
        {"CR LF and a last line without end", "1|a\r\n2|b", {{1, "a"}, {2, "b"}}},
        {"comment line", "-- 3|x\n4|y\n", {{4, "y"}}},
        {"blanks before -- make it no comment", "  --3|x\n", {{0, "x"}}},
        {"// comment with its blank", "5|Cuisine // la grande\n", {{5, "Cuisine"}}},
        {"// keeps the character before it", "6|abc// note\n", {{6, "abc"}}},
        {"// as the whole line", "// rien\n", {}},
        {"letters as number", "abc|t\n", {{0, "t"}}},
        {"sign and trailing letters", "-7x|t\n", {{-7, "t"}}},
        {"two bars", "8|a|b\n", {{8, "a|b"}}},
        {"no bar", "texte seul\n", {{0, ""}}},
        {"empty and blank lines", "\n   \n\r\n9|z\n", {{9, "z"}}},
        {"Latin-1 text",
         "10|Entr\xe9"
         "e\n",
         {{10, QStringLiteral("Entrée")}}},
        {"empty file", "", {}},
    };
    for (const ShortcutCase& c : cases) {
        EXPECT_EQ(load(c.file), c.expected) << c.name;
    }
}

TEST(Shortcuts, MissingFileGivesNone) {
    QTemporaryDir dir;
    EXPECT_TRUE(loadShortcuts(dir.path()).empty());
}

}  // namespace
}  // namespace vespin
