/*
 * Turns descriptor files into exporters that run an external program on the raw XML document.
 * LoadCustomExporters reads each descriptor, checks its extension against the registry and hands
 * the exporter to a map that owns it, while the registry holds a plain pointer to it. At export
 * time the object finds the XML exporter through the registry, lets it write a temporary file, and
 * then starts the program and waits for it. ReadDescriptor must have filled the fields before an
 * exporter is registered or run.
 */
#include "export/exporters/custom/CustomExporter.h"

#include "export/dialogs/ExportMeshDialogGame.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace
{
bool IsFile(const std::string& strPath)
{
    const QFileInfo cInfo(QString::fromStdString(strPath));
    // A folder that happens to bear the program's name does not count.
    return cInfo.exists() && !cInfo.isDir();
}

std::string Lower(std::string s)
{
    // tolower is undefined for negative values, which a plain char above 127 can have; the cast
    // avoids them.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The custom exporters loaded, one per (registry, extension); they live until the program ends.
std::map<std::pair<bool, std::string>, std::unique_ptr<CTreeGeometryCustomExporter>>& LoadedExporters()
{
    // The map is allocated and not deleted, so the exporters' destructors, which call
    // UnregisterExporter, do not run during static destruction at exit.
    static auto* s_pMap = new std::map<std::pair<bool, std::string>, std::unique_ptr<CTreeGeometryCustomExporter>>();
    return *s_pMap;
}
} // namespace

// The extension is the key for leaving the registry, so m_strExtension must not change while the
// exporter is registered.
CTreeGeometryCustomExporter::~CTreeGeometryCustomExporter()
{
    if (m_bRegistered)
        UnregisterExporter(m_strExtension, this);
}

bool CTreeGeometryCustomExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    rDialog.HideVertexPackingRows();
    return true;
}

bool CTreeGeometryCustomExporter::ReadDescriptor(const std::string& strFile)
{
    EyeXMLInterface cXml;
    if (!cXml.Load(strFile) || !cXml.IsValid() || cXml.GetName() != "GrovixMeshExporter")
        return false;
    // A missing element gives an empty text. Parent is called just after a successful EnterChild;
    // otherwise the cursor would leave the root and the later lookups would search the wrong
    // level.
    auto Text = [&cXml](const char* szName)
    {
        std::string strText;
        if (cXml.EnterChild(szName))
        {
            strText = cXml.GetText();
            cXml.Parent();
        }
        return strText;
    };
    m_strName = Text("Name");
    m_strExtension = Lower(Text("Extension"));
    m_strExecutable = Text("Executable");
    m_strExtraArguments = Text("ExtraArguments");
    // "True" and "TRUE" count as true; a missing element or a value such as "1" makes a non-game
    // exporter.
    m_bGameExporter = Lower(Text("GameExporter")) == "true";
    m_strFolder = QFileInfo(QString::fromStdString(strFile)).absolutePath().toStdString();
    return true;
}

std::string CTreeGeometryCustomExporter::ResolveProgram() const
{
    // Without this an empty name would be tried as a file called ".exe" in the descriptor's
    // folder.
    if (m_strExecutable.empty())
        return m_strExecutable;
    const std::string strBeside = m_strFolder + "/" + m_strExecutable;
    for (const std::string& strCandidate :
         {strBeside, strBeside + ".exe", m_strExecutable, m_strExecutable + ".exe"})
        if (IsFile(strCandidate))
            return QFileInfo(QString::fromStdString(strCandidate)).absoluteFilePath().toStdString();
    // Left as written, a bare name can still be found by QProcess through the search path.
    return m_strExecutable;
}

std::vector<std::string> CTreeGeometryCustomExporter::BuildArguments(const std::string& strHandOff) const
{
    std::vector<std::string> v;
    // Extra arguments of -q "a b" give the two arguments -q and a b, and the hand-off path then
    // becomes the third.
    for (const QString& s : QProcess::splitCommand(QString::fromStdString(m_strExtraArguments)))
        v.push_back(s.toStdString());
    v.push_back(strHandOff);
    return v;
}

bool CTreeGeometryCustomExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_pContext = pContext;
    m_strFilename = strPath;
    // The hand-off document gets a name of its own beside the target, so that no file of the user's
    // (a "<target>.xml" of an earlier raw export, say) is overwritten or removed.
    const QFileInfo cTarget(QString::fromStdString(strPath));
    // The X's are replaced by a unique part, so "oak.v2.abc" leads to a name like
    // "oak.v2.Ab12Cd.xml". The ending matters: the exporter that writes the document is looked up
    // with this path.
    QTemporaryFile cHandOff(cTarget.absolutePath() + "/" + cTarget.completeBaseName() + ".XXXXXX.xml");
    if (!cHandOff.open())
    {
        EyePrintf(g_pSysApp, "<error>The custom exporter cannot write its hand-off file beside [%s].\n",
                  strPath.c_str());
        return false;
    }
    const std::string strHandOff = cHandOff.fileName().toStdString();
    // Closing keeps the file and its reserved name but lets the raw exporter and later the program
    // open it.
    cHandOff.close();
    CTreeGeometryExporter* pRaw = m_bGameExporter ? FindGameExporter(strHandOff) : FindExporter(strHandOff);
    // Finding this same object would make the export call itself without end, hence the comparison
    // with this.
    if (pRaw == nullptr || pRaw == this || !pRaw->Export(pContext, strHandOff))
        return false;

    const std::string strProgram = ResolveProgram();
    QStringList astrArguments;
    for (const std::string& s : BuildArguments(strHandOff))
        astrArguments << QString::fromStdString(s);
    QProcess cProcess;
    cProcess.setProgram(QString::fromStdString(strProgram));
    cProcess.setArguments(astrArguments);
    // The program runs in the target's folder, so relative output names land there. ResolveProgram
    // has already made the path of a program it found absolute, so the change of folder does not
    // affect it.
    cProcess.setWorkingDirectory(cTarget.absolutePath());
    // A program that reads its standard input meets the end of file at once instead of waiting for
    // a user.
    cProcess.setStandardInputFile(QProcess::nullDevice());
    cProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    cProcess.start(QIODevice::ReadOnly);
    bool bResult = false;
    if (!cProcess.waitForStarted(5000))
        EyePrintf(g_pSysApp, "<warning>The custom exporter application could not be started.\n");
    else
    {
        // There is no time limit: the export blocks until the program ends. The exit code is
        // looked at after the exit status because it has no meaning after a crash.
        cProcess.waitForFinished(-1);
        if (cProcess.exitStatus() != QProcess::NormalExit)
            EyePrintf(g_pSysApp, "<warning>There may have been a problem with the custom exporter application.\n");
        else if (cProcess.exitCode() != 0)
            EyePrintf(g_pSysApp, "<warning>The custom exporter application ended with exit code %d.\n",
                      cProcess.exitCode());
        else
            bResult = true;
    }
    // cHandOff removes the hand-off file as it goes out of scope.
    return bResult;
}

int LoadCustomExporters(const std::string& strFolderIn)
{
    std::string strFolder = strFolderIn;
    if (strFolder.empty())
    {
        if (g_pSysApp == nullptr)
            return 0;
        strFolder = g_pSysApp->GetApplicationFolder() + "/../custom_exporters";
    }
    const QDir cDir(QString::fromStdString(strFolder));
    if (!cDir.exists())
        return 0;
    // Descriptor names are matched in any letter case ("TOOL.GXME" too).
    const QFileInfoList lstFiles = cDir.entryInfoList(QDir::Files, QDir::Unsorted);
    int nRegistered = 0;
    for (const QFileInfo& cFile : lstFiles)
    {
        if (cFile.suffix().toLower() != "gxme")
            continue;
        auto pExporter = std::make_unique<CTreeGeometryCustomExporter>();
        const std::string strFile = cFile.absoluteFilePath().toStdString();
        // Leaving the loop body here destroys the exporter, but m_bRegistered is still false, so
        // its destructor does not touch the registry.
        if (!pExporter->ReadDescriptor(strFile) || pExporter->m_strExtension.empty())
            continue;
        const std::string& strExtension = pExporter->m_strExtension;
        const bool bGame = pExporter->m_bGameExporter;
        // The raw XML exporter hands the document over; no built-in format is taken over.
        const auto& mapRegistry = GetExporterRegistry(bGame);
        // An entry that is itself a custom exporter does not block the extension; any other type
        // found there counts as built in.
        const auto itTaken = mapRegistry.find(strExtension);
        const bool bBuiltIn = itTaken != mapRegistry.end() &&
                              dynamic_cast<CTreeGeometryCustomExporter*>(itTaken->second) == nullptr;
        if (strExtension == "xml" || bBuiltIn)
        {
            EyePrintf(g_pSysApp,
                      "<warning>The custom exporter [%s] cannot take the extension \"%s\" of a built-in exporter.\n",
                      strFile.c_str(), strExtension.c_str());
            continue;
        }
        auto& mapLoaded = LoadedExporters();
        // An earlier custom exporter under the same key leaves the registry first.
        mapLoaded.erase({bGame, strExtension});
        RegisterExporter(strExtension, pExporter.get());
        pExporter->m_bRegistered = true;
        // Ownership moves to the map while the object stays where it is, so the pointer in the
        // registry and the reference strExtension both remain valid.
        mapLoaded[{bGame, strExtension}] = std::move(pExporter);
        // Two descriptors with the same extension count twice, although the later one has replaced
        // the earlier.
        ++nRegistered;
    }
    return nRegistered;
}
