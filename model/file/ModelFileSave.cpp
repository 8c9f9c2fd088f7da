// Saving a tree document as a model file. The new file is written completely beside the old one and
// only then takes its place, so that a failed save leaves the previous file as it was.

#include "model/file/TreeDocument.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "model/tree/ModelServices.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string ErrorText(int nError)
{
    return std::strerror(nError);
}
} // namespace

bool CTreeDocument::WriteDocumentFile(const EyeMasterXMLInterface& xml, const std::string& strPath,
                                      std::string& strError)
{
    // A link is written through: the file it names is replaced, the link stays.
    std::string strTarget = strPath;
    const QFileInfo cInfo(QString::fromStdString(strPath));
    if (cInfo.isSymLink())
    {
        const QString strLinked = cInfo.symLinkTarget();
        if (!strLinked.isEmpty())
            strTarget = strLinked.toStdString();
    }
    const QFileInfo cTarget(QString::fromStdString(strTarget));
    if (cTarget.exists() && !cTarget.isFile())
    {
        strError = "the path names no regular file";
        return false;
    }
    const std::string strFolder = GetAbsoluteFolder(strTarget);
    const std::string strName = cTarget.fileName().toStdString();

    // The temporary file lives in the target's folder, so that the final rename stays on one file system.
    std::string strTemporary = strFolder + "." + strName + ".XXXXXX";
    const int nFd = mkostemp(strTemporary.data(), O_CLOEXEC);
    if (nFd < 0)
    {
        strError = "no temporary file can be created in the folder [" + strFolder + "]: " + ErrorText(errno);
        return false;
    }
    // The new file keeps the permissions of the file it replaces.
    struct stat sInfo;
    mode_t uMode;
    if (stat(strTarget.c_str(), &sInfo) == 0)
        uMode = sInfo.st_mode & 07777;
    else
    {
        const mode_t uMask = umask(022);
        umask(uMask);
        uMode = 0666 & ~uMask;
    }
    fchmod(nFd, uMode);
    close(nFd);

    if (!xml.Save(strTemporary, true))
    {
        strError = "writing the new file failed";
        unlink(strTemporary.c_str());
        return false;
    }
    if (std::rename(strTemporary.c_str(), strTarget.c_str()) != 0)
    {
        strError = "the new file could not replace the old one: " + ErrorText(errno);
        unlink(strTemporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int nFolder = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFolder >= 0)
    {
        fsync(nFolder);
        close(nFolder);
    }
    return true;
}

bool CTreeDocument::Save(const std::string& strPath, bool bCopyAssets, bool bWriteEngineBlock)
{
    m_bCopyAssets = bCopyAssets;
    m_bWriteEngineBlock = bWriteEngineBlock;
    const bool bAutosave = g_pSysApp != nullptr && g_pSysApp->IsAutosaving();
    // Meshes kept in files of their own that are gone would be lost with the model: the user hears of
    // them (an autosave keeps quiet). The save goes on.
    if (!bAutosave)
    {
        std::vector<std::string> vMissing;
        FindModelMissingMeshFiles(m_cTreeModel, vMissing);
        for (const std::string& strMissing : vMissing)
            EyePrintf(g_pSysApp, "<warning>Unembedded mesh data detected: %s\n", strMissing.c_str());
    }

    const std::string strTarget = bAutosave ? strPath : (!strPath.empty() ? strPath : m_strFileName);
    bool bWritten = false;
    std::string strError;
    if (!strTarget.empty() && m_bSerializerBusy)
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
    else if (!strTarget.empty())
    {
        m_bSerializerBusy = true;
        m_bSerializing = true;
        m_strBaseFolder = GetAbsoluteFolder(strTarget);
        m_strDocumentFolder = GetDocumentFolder(strTarget);
        {
            CNumericLocaleScope cLocale;
            EyeMasterXMLInterface xml;
            BuildModelDocument(xml, bAutosave);
            std::string strFile = strTarget;
            for (char& c : strFile)
            {
                if (c == '\\')
                    c = '/';
            }
            bWritten = WriteDocumentFile(xml, strFile, strError);
        }
        m_strBaseFolder.clear();
        m_bSerializerBusy = false;
    }

    if (bWritten)
    {
        if (!bAutosave)
        {
            m_strFileName = strTarget;
            SetName(strTarget);
            m_bModified = false;
            m_nSavedUndoState = GetUndoState();
            UpdateTitle();
        }
    }
    else if (!bAutosave)
    {
        EyePrintf(g_pSysApp, "<alert>There was an error saving to the file [%s]\n", strTarget.c_str());
        if (!strError.empty())
            EyePrintf(g_pSysApp, "<error>The model was not saved: %s. The previous file was left unchanged.\n",
                      strError.c_str());
    }
    m_bSerializing = false;
    m_bCopyAssets = false;
    if (bCopyAssets && g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    return bWritten;
}
