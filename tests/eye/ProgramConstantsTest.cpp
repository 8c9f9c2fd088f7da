#include "eye/ProgramConstants.h"
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

// The mesh filter goes to Qt's file dialogs: every entry must be "Name (patterns)" with "*.ext" patterns,
// and the first entry lists every extension of the entries after it.
TEST(ProgramConstantsTest, MeshFilterIsAWellFormedFileDialogFilter)
{
    const QStringList astrEntries = QString(g_strMeshFileFilter).split(";;");
    ASSERT_EQ(astrEntries.size(), 6);
    const QRegularExpression cEntry("^[A-Za-z ]+ \\((\\*\\.[a-z*]+( \\*\\.[a-z*]+)*)\\)$");
    QStringList astrAll;
    for (const QString& strEntry : astrEntries)
    {
        const QRegularExpressionMatch cMatch = cEntry.match(strEntry);
        ASSERT_TRUE(cMatch.hasMatch()) << strEntry.toStdString();
        if (&strEntry != &astrEntries.first() && &strEntry != &astrEntries.last())
            astrAll << cMatch.captured(1).split(' ');
    }
    for (const QString& strPattern : astrAll)
        EXPECT_TRUE(astrEntries.first().contains(strPattern)) << strPattern.toStdString();
    EXPECT_EQ(astrEntries.last(), "All files (*.*)");
}
