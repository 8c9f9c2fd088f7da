/*
 * Keeps built programs in one static map and moves their binaries between it and a file. Loading
 * fills times, formats and binaries but creates no GL program; that is left to the code that asks
 * for an entry. Saving copies the entries into writers that emit the fields in the order in which
 * loading reads them, so both sides have to change together. Clearing comes last, since it saves
 * from the map before deleting the programs in it.
 */
#include "eye/ShaderCache.h"

#include "platform/OpenGL.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <climits>
#include <cstring>
#include <memory>

namespace
{
std::map<std::string, SCachedShader>& CachedShaders()
{
    static std::map<std::string, SCachedShader> s_mapCache;
    return s_mapCache;
}
} // namespace

void SCachedShader::Reset()
{
    m_cTime = QDateTime();
    m_vBinary.clear();
    m_uiFormat = 0;
}

// The attached shaders are listed first, because a deleted program can no longer be asked for
// them. Time, binary and format stay, so the entry can still be saved; Reset drops those.
void SCachedShader::DeleteProgram()
{
    if (m_uiProgram == 0)
        return;
    GLuint auiShaders[10] = {};
    GLsizei nCount = 0;
    glGetAttachedShaders(m_uiProgram, 10, &nCount, auiShaders);
    glDeleteProgram(m_uiProgram);
    for (GLsizei i = 0; i < nCount; ++i)
        glDeleteShader(auiShaders[i]);
    m_uiProgram = 0;
    m_nCBLocation = 0;
    m_nOutlineLocation = -1;
}

int64_t EncodeShaderTime(const QDateTime& cTime)
{
    return cTime.isValid() ? int64_t(cTime.toMSecsSinceEpoch()) : INT64_MIN;
}

QDateTime DecodeShaderTime(int64_t nValue)
{
    if (nValue == INT64_MIN)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(nValue, Qt::UTC);
}

CShaderWriter::CShaderWriter(const std::string& strKey, const SCachedShader& sEntry)
    : SCachedShader(sEntry), m_strKey(strKey)
{
    // A writer carries the stored values only, never a live program.
    m_uiProgram = 0;
}

// Fields are read back by position: 0 key, 1 time, 2 binary, 3 format. The time is written lowest
// byte first whatever the machine's byte order, so 258 becomes 2, 1 and six zeros.
void CShaderWriter::WriteTable()
{
    AppendString(m_strKey);
    const int64_t nTime = EncodeShaderTime(m_cTime);
    uint8_t aTime[8];
    for (int i = 0; i < 8; ++i)
        aTime[i] = uint8_t(uint64_t(nTime) >> (8 * i));
    AppendValue(aTime, 8);
    AppendBlob(m_vBinary.data(), unsigned(m_vBinary.size()));
    AppendUInt(m_uiFormat);
}

void CCacheWriter::WriteTable()
{
    // A nested table whose field i is entry i, which lets the reader take the number of entries
    // from its field count.
    struct SList : GrovixDataBuffer::CTableWriter
    {
        std::vector<CShaderWriter>* m_pEntries = nullptr;
        void WriteTable() override
        {
            for (CShaderWriter& rEntry : *m_pEntries)
                AppendTable(rEntry);
        }
    } sList;
    sList.m_pEntries = &m_vEntries;
    AppendTable(sList);
}

// The reader answers the same text; the two change together.
std::string CCacheWriter::GetHeader()
{
    return "GrovixShaderCache";
}

std::string CCacheReader::GetHeader()
{
    return "GrovixShaderCache";
}

namespace
{
bool s_bProgramBinariesDisabled = false;
} // namespace

void SetProgramBinariesDisabled(bool bOff)
{
    s_bProgramBinariesDisabled = bOff;
}

bool AreProgramBinariesSupported()
{
    if (s_bProgramBinariesDisabled)
        return false;
    if (glGetProgramBinary == nullptr || glProgramBinary == nullptr || glProgramParameteri == nullptr)
        return false;
    GLint nFormats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &nFormats);
    return nFormats > 0;
}

// References stay valid while other keys are added, as std::map does not move its elements;
// ClearShaderCache ends them.
SCachedShader& FindCachedShader(const std::string& strKey)
{
    return CachedShaders()[strKey];
}

const std::map<std::string, SCachedShader>& GetShaderCacheEntries()
{
    return CachedShaders();
}

std::string GetShaderCachePath()
{
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(strFolder);
    const QByteArray aDigest =
        QCryptographicHash::hash(QCoreApplication::applicationDirPath().toUtf8(), QCryptographicHash::Md5);
    QString strName = QString::fromLatin1(aDigest.toBase64());
    strName.replace('/', '_');
    return (strFolder + "/" + strName + ".bin").toStdString();
}

void LoadShaderCache()
{
    if (!AreProgramBinariesSupported())
        return;
    QFile cFile(QString::fromStdString(GetShaderCachePath()));
    if (!cFile.open(QIODevice::ReadOnly))
        return;
    const QByteArray aBytes = cFile.readAll();
    CCacheReader cReader;
    if (!cReader.Attach(aBytes.constData(), unsigned(aBytes.size()), false))
        return;
    const GrovixDataBuffer::CTable cList = cReader.GetTable(0);
    for (uint32_t i = 0; i < cList.GetFieldCount(); ++i)
    {
        const GrovixDataBuffer::CTable cEntry = cList.GetTable(i);
        uint32_t uiCount = 0;
        const uint8_t* pBytes = nullptr;
        // SaveShaderCache also writes entries without a binary, for instance after a build that
        // failed; they are passed over here before an entry is created for them.
        if (!cEntry.GetBlob(2, uiCount, pBytes) || uiCount == 0)
            continue;
        uint8_t aTime[8] = {};
        if (!cEntry.GetValue(1, aTime, 8))
            continue;
        uint64_t uiTime = 0;
        for (int k = 0; k < 8; ++k)
            uiTime |= uint64_t(aTime[k]) << (8 * k);
        SCachedShader& rShader = FindCachedShader(cEntry.GetString(0));
        rShader.m_cTime = DecodeShaderTime(int64_t(uiTime));
        rShader.m_uiFormat = cEntry.GetUInt(3);
        rShader.m_vBinary.assign(pBytes, pBytes + uiCount);
    }
}

void SaveShaderCache()
{
    if (!AreProgramBinariesSupported())
        return;
    CCacheWriter cWriter;
    // Each writer holds its own copy of an entry's binary, so the live entries are left unchanged.
    for (const auto& [strKey, rEntry] : CachedShaders())
        cWriter.m_vEntries.emplace_back(strKey, rEntry);
    cWriter.SaveFile(GetShaderCachePath());
}

void ClearShaderCache(bool bSave)
{
    if (bSave)
        SaveShaderCache();
    else
        QFile::remove(QString::fromStdString(GetShaderCachePath()));
    for (auto& [strKey, rEntry] : CachedShaders())
        rEntry.DeleteProgram();
    CachedShaders().clear();
}
