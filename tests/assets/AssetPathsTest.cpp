// Splitting paths at their last separator, slash or backslash alike.
#include "assets/AssetPaths.h"

#include <gtest/gtest.h>

namespace
{
TEST(AssetPathsTest, SplitsAtTheLastSeparatorOfEitherKind)
{
    struct SCase
    {
        const char* m_szPath;
        const char* m_szFile;
        const char* m_szFolder;
    };
    const SCase asCases[] = {
        {"C:/a/b.obj", "b.obj", "C:/a/"},
        {"C:\\a\\b", "b", "C:\\a\\"},
        {"name", "name", ""},
        {"dir/", "", "dir/"},
        {"", "", ""},
        {"a/b\\c", "c", "a/b\\"},
    };
    for (const SCase& s : asCases)
    {
        EXPECT_EQ(GetFileNameFromPath(s.m_szPath, "/\\"), s.m_szFile) << s.m_szPath;
        EXPECT_EQ(GetDirectoryFromPath(s.m_szPath, "/\\"), s.m_szFolder) << s.m_szPath;
    }
    // Without separators to look for, the path is all file name.
    EXPECT_EQ(GetFileNameFromPath("a/b", ""), "a/b");
    EXPECT_EQ(GetDirectoryFromPath("a/b", ""), "");
}
} // namespace
