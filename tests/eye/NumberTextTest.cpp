// Counts as the user reads them.

#include "eye/NumberText.h"

#include <gtest/gtest.h>

// The cases sit on both sides of a group boundary: 999 has no comma, 1000 gets its first, and
// 1001000 shows that zeros inside a group are kept. The minus sign takes no part in the grouping.
TEST(NumberText, FormatNumberWithCommasGroupsThreeDigits)
{
    const struct
    {
        long long m_nValue;
        const char* m_szText;
    } aCases[] = {{0, "0"},
                  {5, "5"},
                  {999, "999"},
                  {1000, "1,000"},
                  {1234, "1,234"},
                  {100200, "100,200"},
                  {1000000, "1,000,000"},
                  {1001000, "1,001,000"},
                  {1234567, "1,234,567"},
                  {1234567890, "1,234,567,890"},
                  {-1234, "-1,234"}};
    for (const auto& c : aCases)
        EXPECT_EQ(FormatNumberWithCommas(c.m_nValue), c.m_szText) << c.m_nValue;
}
