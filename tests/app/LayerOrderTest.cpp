// The source folders form layers, and includes only point down: every project include of every source
// file is checked against the layer table below. A lower layer that must reach a higher one goes through
// a registration table or an interface instead (SModelServiceFactories, SSceneObjectFactories,
// EyeSysApp).

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Each layer with the layers right below it; a layer may include its own files and those of every
// layer it reaches downwards. The export context (the records the node kinds fill) sits below the node
// kinds; the rest of the export framework above the scene. The shared widgets know only the framework;
// the sandboxed Lua scripting too, so that the exporters can run packing scripts.
struct SLayer
{
    const char* szFolder;
    std::vector<const char*> vBelow;
};
const SLayer c_aLayers[] = {
    {"platform", {}},
    {"eye", {"platform"}},
    {"scripting", {"eye"}},
    {"widgets", {"eye"}},
    {"model", {"eye"}},
    {"assets", {"model"}},
    {"export/context", {"assets"}},
    {"generators", {"export/context"}},
    {"scene", {"generators", "widgets"}},
    {"export", {"scene", "scripting"}},
    {"render", {"export"}},
    {"editors", {"render"}},
    {"app", {"editors", "scripting"}},
};

QString SourceRoot()
{
    return QDir::cleanPath(QString(GROVIX_TEST_DATA_DIR) + "/../..");
}

// The layer a path inside the source tree belongs to: the longest layer folder it starts with, or
// empty.
std::string LayerOf(const std::string& strPath)
{
    std::string strLayer;
    for (const SLayer& rLayer : c_aLayers)
    {
        const std::string strFolder = std::string(rLayer.szFolder) + "/";
        if (strPath.rfind(strFolder, 0) == 0 && strFolder.size() > strLayer.size() + 1)
            strLayer = rLayer.szFolder;
    }
    return strLayer;
}

// Every layer with all the layers it may include (itself among them).
std::map<std::string, std::set<std::string>> ReachableLayers()
{
    std::map<std::string, std::set<std::string>> mapReach;
    for (const SLayer& rLayer : c_aLayers)
    {
        std::set<std::string>& rReach = mapReach[rLayer.szFolder];
        rReach.insert(rLayer.szFolder);
        // The table lists every layer after those below it.
        for (const char* szBelow : rLayer.vBelow)
        {
            EXPECT_TRUE(mapReach.count(szBelow) != 0) << rLayer.szFolder << " lists " << szBelow;
            rReach.insert(mapReach[szBelow].begin(), mapReach[szBelow].end());
        }
    }
    return mapReach;
}
} // namespace

TEST(LayerOrder, IncludesPointOnlyDownwards)
{
    const std::map<std::string, std::set<std::string>> mapReach = ReachableLayers();
    const QDir cRoot(SourceRoot());
    const QRegularExpression cInclude("^\\s*#\\s*include\\s*\"([^\"]+)\"");
    std::vector<std::string> vUpward;
    size_t uiFiles = 0;
    for (const SLayer& rLayer : c_aLayers)
    {
        const QString strFolder = cRoot.filePath(rLayer.szFolder);
        QDirIterator it(strFolder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString strFile = it.next();
            const std::string strRelative = cRoot.relativeFilePath(strFile).toStdString();
            const std::string strLayer = LayerOf(strRelative);
            // A file of a nested layer is checked with that layer.
            if (strLayer != rLayer.szFolder)
                continue;
            ++uiFiles;
            QFile cFile(strFile);
            ASSERT_TRUE(cFile.open(QIODevice::ReadOnly | QIODevice::Text)) << strRelative;
            QTextStream cStream(&cFile);
            int nLine = 0;
            while (!cStream.atEnd())
            {
                const QString strLine = cStream.readLine();
                ++nLine;
                const QRegularExpressionMatch cMatch = cInclude.match(strLine);
                if (!cMatch.hasMatch())
                    continue;
                const std::string strTarget = cMatch.captured(1).toStdString();
                const std::string strTargetLayer = LayerOf(strTarget);
                if (!strTargetLayer.empty() && mapReach.at(strLayer).count(strTargetLayer) == 0)
                    vUpward.push_back(strRelative + ":" + std::to_string(nLine) + " (" + strLayer +
                                      ") includes " + strTarget + " (" + strTargetLayer + ")");
            }
        }
    }
    // The walk found the sources.
    EXPECT_GT(uiFiles, 500u);
    std::string strList;
    for (const std::string& strUpward : vUpward)
        strList += "  " + strUpward + "\n";
    EXPECT_TRUE(vUpward.empty()) << "includes that point up:\n" << strList;
}

// Every source folder the build adds has its place in the table, so that a new folder cannot escape
// the check.
TEST(LayerOrder, EverySourceFolderOfTheBuildIsALayer)
{
    QFile cFile(SourceRoot() + "/CMakeLists.txt");
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString strText = QString::fromUtf8(cFile.readAll());
    const QRegularExpressionMatch cMatch =
        QRegularExpression("foreach\\(dir ([a-z_ ]+)\\)\\s*\\n\\s*add_subdirectory\\(\\$\\{dir\\}\\)")
            .match(strText);
    ASSERT_TRUE(cMatch.hasMatch());
    const QStringList astrFolders = cMatch.captured(1).split(' ', Qt::SkipEmptyParts);
    EXPECT_GT(astrFolders.size(), 5);
    for (const QString& strFolder : astrFolders)
        EXPECT_EQ(LayerOf(strFolder.toStdString() + "/x.h"), strFolder.toStdString());
}
