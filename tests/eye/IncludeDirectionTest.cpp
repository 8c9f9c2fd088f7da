// Includes point down only: the framework knows nothing above it, the model nothing of the node kinds
// or the user interface, exporters reach the tree through the model (never a node kind's header), and
// scene objects hand their geometry to the model, not to the export context. Every source file of the
// folder is read; a broken rule names the file and line.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>

#include <string>
#include <vector>

namespace
{
struct SLayerRule
{
    const char* m_szFolder;
    std::vector<const char*> m_vForbidden;
};

// The lines of the folder's sources that include a header below one of the forbidden folders.
std::vector<std::string> FindUpwardIncludes(const QString& strRoot, const SLayerRule& rRule)
{
    std::vector<std::string> vFound;
    QDirIterator cFiles(strRoot + "/" + rRule.m_szFolder, {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (cFiles.hasNext())
    {
        const QString strFile = cFiles.next();
        QFile cFile(strFile);
        if (!cFile.open(QIODevice::ReadOnly | QIODevice::Text))
        {
            vFound.push_back(strFile.toStdString() + ": cannot be read");
            continue;
        }
        QTextStream cStream(&cFile);
        int nLine = 0;
        while (!cStream.atEnd())
        {
            const QString strLine = cStream.readLine().trimmed();
            ++nLine;
            if (!strLine.startsWith("#include \""))
                continue;
            const QString strTarget = strLine.mid(10);
            for (const char* szForbidden : rRule.m_vForbidden)
                if (strTarget.startsWith(QString(szForbidden) + "/"))
                    vFound.push_back(QDir(strRoot).relativeFilePath(strFile).toStdString() + ":" +
                                     std::to_string(nLine) + ": " + strLine.toStdString());
        }
    }
    return vFound;
}
} // namespace

TEST(IncludeDirection, NoFolderIncludesTheLayersAboveIt)
{
    const QString strRoot = QDir(QString(GROVIX_TEST_DATA_DIR) + "/../..").canonicalPath();
    ASSERT_TRUE(QFile::exists(strRoot + "/eye/EyeObject.h")) << strRoot.toStdString();
    const SLayerRule aRules[] = {
        {"eye",
         {"model", "generators", "scene", "render", "app", "editors", "export", "assets", "scripting",
          "widgets"}},
        {"model",
         {"generators", "scene", "render", "app", "editors", "export", "assets", "scripting", "widgets"}},
        {"export", {"generators"}},
        {"scene", {"export"}},
    };
    for (const SLayerRule& rRule : aRules)
    {
        SCOPED_TRACE(rRule.m_szFolder);
        size_t nFiles = 0;
        QDirIterator cCount(strRoot + "/" + rRule.m_szFolder, {"*.cpp"}, QDir::Files,
                            QDirIterator::Subdirectories);
        while (cCount.hasNext() && nFiles < 2)
        {
            cCount.next();
            ++nFiles;
        }
        ASSERT_GE(nFiles, 2u) << "the folder's sources are not where the test looks";
        for (const std::string& strFound : FindUpwardIncludes(strRoot, rRule))
            ADD_FAILURE() << strFound;
    }
}
