/*
 * Checks the fixed table of generation messages through GetGenerationMessage, which maps a
 * position to an entry or null, and GenerationMessageLess, which orders two positions. The tests
 * share no state and can run in any order. Valid positions run from 0 to 106, and the last one is
 * a deliberately empty entry, so loops over real messages stop before c_nEmptyGenerationMessage.
 * Severities, sort keys and texts are pinned separately, so a failure tells which column of a row
 * has changed, and the last tests cover the order in which messages are listed.
 */
#include "model/tree/MessageTable.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace
{
std::string Title(int nPosition)
{
    const SMessageInfo* pInfo = GetGenerationMessage(nPosition);
    return pInfo ? pInfo->m_strTitle : "<none>";
}

std::string Description(int nPosition)
{
    const SMessageInfo* pInfo = GetGenerationMessage(nPosition);
    return pInfo ? pInfo->m_strDescription : "<none>";
}
} // namespace

TEST(MessageTableTest, PositionsOutsideTheTableHaveNoEntry)
{
    // -1 and 107 lie directly outside the valid range 0 to 106. The extreme integers check that
    // the range test holds for any int.
    for (int nPosition : {-1, -2, 107, 108, 1000000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(GetGenerationMessage(nPosition), nullptr) << nPosition;
    for (int nPosition = 0; nPosition < c_nGenerationMessageCount; ++nPosition)
        EXPECT_NE(GetGenerationMessage(nPosition), nullptr) << nPosition;
    // The literal pins the size itself; the loop above would pass for a table of another length.
    EXPECT_EQ(c_nGenerationMessageCount, 107);
}

TEST(MessageTableTest, LastEntryIsEmptyAndEveryOtherIsFilled)
{
    const SMessageInfo* pEmpty = GetGenerationMessage(c_nEmptyGenerationMessage);
    // ASSERT ends the test here on null, because the lines below dereference the pointer.
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->m_nSeverity, 0);
    EXPECT_EQ(pEmpty->m_nSortOrder, 0);
    EXPECT_STREQ(pEmpty->m_strTitle, "");
    EXPECT_STREQ(pEmpty->m_strDescription, "");

    for (int nPosition = 0; nPosition < c_nEmptyGenerationMessage; ++nPosition)
    {
        // The pointer is used without a null check, which relies on every position below the count
        // having an entry, as the first test establishes.
        const SMessageInfo* pInfo = GetGenerationMessage(nPosition);
        EXPECT_GE(pInfo->m_nSeverity, 0) << nPosition;
        EXPECT_LE(pInfo->m_nSeverity, 3) << nPosition;
        EXPECT_GT(std::strlen(pInfo->m_strTitle), 0u) << nPosition;
        EXPECT_GT(std::strlen(pInfo->m_strDescription), 0u) << nPosition;
        // strchr returns null when the character does not occur, so a title has to stay on a
        // single line.
        EXPECT_EQ(std::strchr(pInfo->m_strTitle, '\n'), nullptr) << nPosition;
    }
}

// The key is 1000 x severity + 500 except at the listed positions; a severity or key copied into the
// wrong row shows up here.
TEST(MessageTableTest, SortOrderFollowsSeverityExceptAtListedPositions)
{
    // Position to expected key, for rows that leave the formula. Position 84 has severity 3, so
    // the formula would give 3500, but its key is 3510; position 50 has severity 0 and 400 instead
    // of 500.
    const std::map<int, int> mapExceptions = {
        {11, 1600}, {12, 1400}, {31, 1000}, {35, 1000}, {36, 1000},  {40, 3300},  {41, 2600},  {46, 900},
        {47, 3100}, {48, 3000}, {50, 400},  {52, 2600}, {62, 1000},  {72, 1600},  {73, 1600},  {74, 1600},
        {81, 1600}, {82, 2400}, {84, 3510}, {99, 2300}, {100, 1100}, {101, 1000}, {103, 1000}, {104, 1000}};
    for (int nPosition = 0; nPosition < c_nEmptyGenerationMessage; ++nPosition)
    {
        const SMessageInfo* pInfo = GetGenerationMessage(nPosition);
        const auto it = mapExceptions.find(nPosition);
        // Position 4 is not listed and has severity 2, so 1000 * 2 + 500 = 2500 is expected. A new
        // row with a key of its own must be added to the map.
        const int nExpected = it != mapExceptions.end() ? it->second : 1000 * pInfo->m_nSeverity + 500;
        EXPECT_EQ(pInfo->m_nSortOrder, nExpected) << "position " << nPosition;
    }
}

TEST(MessageTableTest, SeveritiesOfSelectedPositions)
{
    // Pins severities directly. The sort order test derives its expected key from the severity in
    // the table, so it cannot notice a row whose severity and key were changed together.
    const std::map<int, int> mapSeverity = {{0, 0},  {1, 1},  {3, 3},  {4, 2},   {13, 3}, {21, 3},
                                            {31, 1}, {46, 0}, {49, 0}, {50, 0},  {68, 2}, {69, 0},
                                            {84, 3}, {96, 3}, {99, 2}, {103, 1}, {105, 1}};
    for (const auto& [nPosition, nSeverity] : mapSeverity)
        EXPECT_EQ(GetGenerationMessage(nPosition)->m_nSeverity, nSeverity) << "position " << nPosition;

    // Counts per severity over the whole table.
    int anCount[4] = {};
    // The severity is the array index, so the count depends on the range 0 to 3 that the test of
    // the filled entries checks.
    for (int nPosition = 0; nPosition < c_nEmptyGenerationMessage; ++nPosition)
        ++anCount[GetGenerationMessage(nPosition)->m_nSeverity];
    // The four counts add up to 5 + 38 + 44 + 19 = 106, the number of entries before the empty
    // one. Adding a message or changing a severity means adjusting them.
    EXPECT_EQ(anCount[0], 5);
    EXPECT_EQ(anCount[1], 38);
    EXPECT_EQ(anCount[2], 44);
    EXPECT_EQ(anCount[3], 19);
}

TEST(MessageTableTest, TextsAreExact)
{
    struct SCase
    {
        int nPosition;
        const char* pTitle;
        const char* pDescription;
    };
    // Adjacent literals are joined without anything between them, so the line breaks here add no
    // characters. Double blanks, quotes and markup count in the comparison and must match the
    // table exactly.
    const SCase asCases[] = {
        {0, "Error in the message system",
         "This message should never be seen and indicates a serious error.  Please save your work and "
         "restart the "
         "application."},
        {21, "Late noise disabled",
         "This branch has a \"Spine:Late noise\" value greater than zero and is colliding with a Geometry "
         "Force.  "
         "This type of noise is applied after mesh collision and can cause the branch to move off or through "
         "the "
         "mesh unintentionally.  Consider using \"Early noise\" instead. "},
        {35, "[Internal erorr] Missed cut during UV patch creation",
         "This message should never be seen and indicates a serious error.  Please save your work and "
         "restart the "
         "application."},
        {37, "Branch removed by geometry force (too bent)",
         "This branch had to bend farther than <b>\"Max bend angle\"</b> would allow when colliding with a "
         "<b>Geometry Force</b>.  Here are some ways to fix it:<ul><li>Increase the <b>\"Max bend "
         "angle\"</b></li><li>Increase <b>\"Look ahead\"</b> to prevent it from going into "
         "cracks</li><li>Change the <b>\"Failed\"</b> property to <b>\"Stop\"</b> to see where the problem "
         "is</li></ul>"},
        {39, "Mesh crawling error likely",
         "This branch could not find a valid path along a <b>Geometry Force</b>.  Your <b>\"Failed\"</b> "
         "setting "
         "is <b>\"Keep it\" so it remains, but it likely cuts through the geometry somewhere."},
        {48, "U offset and U twist disabled",
         "Material based feature vertices are incompatible with \"U offset\" and \"U:Twist\".  Please "
         "consider "
         "replacing them with \"Skin:Roll\" and \"Spine:Twist\"."},
        {68, "No material passed the season test",
         "Materials are chosen from the set of all assigned materials and material sets based on the current "
         "season setting and the season curves associated with each material.  In this case, none of the "
         "materials were valid for the chosen season."},
        {69, "Anchor index out of bounds",
         "This message should never be seen and indicates a serious error. Please save your work and restart "
         "the "
         "application."},
        {96, "Leaf removed because it was 'blown away'",
         "Season settings resulted in leaves that have been blown away."},
        {101, "Geometry Force is using a descendant",
         "This node is using a Geometry Force that uses the geometry created by one of its descendants.   "
         "This is "
         "not legal.  Please check the geometry forces assigned to this node and make sure none of them use "
         "geometry from a descendant generator."},
        {105, "Empty mesh assigned",
         "A material/cutout combination uses a mesh with no geometry.  Please check the assigned cutouts for "
         "empty "
         "meshes."},
    };
    for (const SCase& sCase : asCases)
    {
        EXPECT_EQ(Title(sCase.nPosition), sCase.pTitle) << "position " << sCase.nPosition;
        EXPECT_EQ(Description(sCase.nPosition), sCase.pDescription) << "position " << sCase.nPosition;
    }
}

// Blanks are part of the texts: only 21, 22 and 23 end in one, and the internal-error descriptions differ
// in the number of blanks after "serious error.".
TEST(MessageTableTest, BlanksAreKept)
{
    std::vector<int> anTrailing;
    for (int nPosition = 0; nPosition < c_nEmptyGenerationMessage; ++nPosition)
    {
        const std::string strText = Description(nPosition);
        // back and front need a non-empty string, which is why the loop leaves out the empty
        // entry. Positions are collected in ascending order, so the result can be compared with a
        // sorted list.
        if (strText.back() == ' ')
            anTrailing.push_back(nPosition);
        const std::string strTitle = Title(nPosition);
        EXPECT_NE(strTitle.front(), ' ') << nPosition;
        EXPECT_NE(strTitle.back(), ' ') << nPosition;
    }
    EXPECT_EQ(anTrailing, (std::vector<int>{21, 22, 23}));

    for (int nPosition : {0, 31, 35, 36, 46, 62})
        EXPECT_NE(Description(nPosition).find("serious error.  Please"), std::string::npos) << nPosition;
    // Position 69 has one blank where the six positions above have two. Evening out the blanks in
    // either direction breaks one of these searches.
    EXPECT_NE(Description(69).find("serious error. Please"), std::string::npos);
}

TEST(MessageTableTest, MessagesAreListedBySortOrderThenPosition)
{
    // Exactly one direction holds for two different positions, and a position is not less than
    // itself. std::sort needs this strict order.
    EXPECT_TRUE(GenerationMessageLess(4, 5));
    EXPECT_FALSE(GenerationMessageLess(5, 4));
    EXPECT_FALSE(GenerationMessageLess(4, 4));
    EXPECT_TRUE(GenerationMessageLess(50, 0));
    EXPECT_FALSE(GenerationMessageLess(0, 50));

    std::vector<int> anAll(c_nEmptyGenerationMessage);
    std::iota(anAll.begin(), anAll.end(), 0);
    for (int nPosition : anAll)
    {
        const SMessageInfo* pInfo = GetGenerationMessage(nPosition);
        // Position 46 has severity 0 but key 900, directly below the lowest key of a severity 1
        // message, 1000. It therefore comes before all of them.
        if (pInfo->m_nSeverity == 1)
        {
            EXPECT_TRUE(GenerationMessageLess(46, nPosition)) << nPosition;
        }
        // Position 84 has the highest key, 3510, while the others of severity 3 reach 3500 at
        // most. It is left out because it is not less than itself.
        if (pInfo->m_nSeverity == 3 && nPosition != 84)
        {
            EXPECT_TRUE(GenerationMessageLess(nPosition, 84)) << nPosition;
        }
    }

    std::vector<int> anRaised = {84, 5, 0, 96, 4, 50, 46, 12, 11, 103};
    std::sort(anRaised.begin(), anRaised.end(), GenerationMessageLess);
    // The known keys run 400, 500, 900, 1000, 1400, 1600, 2500 for positions 50, 0, 46, 103, 12,
    // 11 and 4, and end with 3500 for 96 and 3510 for 84. Position 12 comes before 11 because the
    // key decides before the position.
    EXPECT_EQ(anRaised, (std::vector<int>{50, 0, 46, 103, 12, 11, 4, 5, 96, 84}));
}

TEST(MessageTableTest, PositionsWithoutEntrySortLast)
{
    // Position 84 has the highest key of the table and still precedes a position without entry.
    // Two positions without entry are ordered by number, so -1 precedes 107 and the order stays
    // defined for any input.
    EXPECT_TRUE(GenerationMessageLess(84, 107));
    EXPECT_FALSE(GenerationMessageLess(107, 84));
    EXPECT_TRUE(GenerationMessageLess(-1, 107));
    // The empty entry has key 0 and therefore comes first among the entries.
    EXPECT_TRUE(GenerationMessageLess(106, 50));
}
