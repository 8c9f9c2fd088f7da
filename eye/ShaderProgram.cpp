/*
 * Turns shader source files into linked GL programs by the cheapest way open: a live program in
 * the cache, then a stored binary, then a build from source. Both loaders load the cache file if
 * that is still pending, find the entry, drop it when a source is newer, and otherwise build from
 * the shared stage texts with the mode or packer text spliced into the fragment stage. The cache
 * entry owns the program; the caller's record receives copies of its id and locations. A failed
 * read, compile or link ends the load, and the next request tries again.
 */
#include "eye/ShaderProgram.h"
#include "eye/RenderCosts.h"

#include "eye/EyeSysApp.h"
#include "eye/ShaderCache.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace
{
// Set while no load of the shader cache has run yet.
bool s_bShaderCacheLoadPending = true;
// Programs built from source this run.
int s_nBuiltPrograms = 0;
// A GLSL file includes at most this many levels deep (a cycle would otherwise never end).
constexpr int c_nMaxIncludeDepth = 16;

// A name's position is its attribute index: in_vPosition is 0, in_vColor 11. Code that feeds
// vertex data by index depends on this order, and binaries already in a cache file keep the
// indices they were linked with.
const char* const c_aszAttributes[] = {"in_vPosition",        "in_vNormal",         "in_vBinormal",
                                       "in_vTangent",         "in_vTexCoords",      "in_vLodData",
                                       "in_vBranchWindAlpha", "in_vBranchWindBeta", "in_vBranchWindGamma",
                                       "in_vAnchor",          "in_vPickIndex",      "in_vColor"};

// A name's position is the texture unit it reads: g_samColorOpacity unit 0, g_samShadow unit 6,
// g_samBlendMaskTop unit 10. A texture has to be bound to the unit of its sampler, so new names
// belong at the end.
const char* const c_aszSamplers[] = {"g_samColorOpacity",    "g_samNormalGloss", "g_samSpecularMetal",
                                     "g_samSubsurface",      "g_samCustomAO",    "g_samCustom2Height",
                                     "g_samShadow",          "g_samNoiseKernel", "g_samIBL",
                                     "g_samBlendMaskBottom", "g_samBlendMaskTop"};

std::string ApplicationFolder()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder()
                                : QCoreApplication::applicationDirPath().toStdString();
}

std::string UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

QDateTime FileTime(const std::string& strPath)
{
    const QFileInfo cInfo(QString::fromStdString(strPath));
    return cInfo.exists() ? cInfo.lastModified() : QDateTime();
}

// The newest of the times; invalid ones count as older than any valid one.
QDateTime NewestTime(const std::vector<std::string>& vPaths)
{
    QDateTime cNewest;
    for (const std::string& strPath : vPaths)
    {
        const QDateTime cTime = FileTime(strPath);
        if (cTime.isValid() && (!cNewest.isValid() || cTime > cNewest))
            cNewest = cTime;
    }
    return cNewest;
}

// An entry built at cEntry is stale against sources of cSource.
bool IsOlder(const QDateTime& cEntry, const QDateTime& cSource)
{
    if (!cEntry.isValid())
        return true;
    // Equal times count as fresh, since a built entry stores exactly the source time it was built
    // from. Without any source time a dated entry stays usable, so a stored binary can serve when
    // the source files are absent.
    return cSource.isValid() && cEntry < cSource;
}

// The defines that name the driver: NVIDIA's, and a software rasterizer (whose texture filter the
// fragment program works around).
std::string VendorLine()
{
    const GLubyte* pVendor = glGetString(GL_VENDOR);
    if (pVendor == nullptr)
        return std::string();
    const QString strVendor = QString::fromLatin1(reinterpret_cast<const char*>(pVendor)).toUpper();
    std::string strLines = strVendor.contains("NVIDIA") ? "#define NVIDIA\n" : std::string();
    if (IsSoftwareRenderer())
        strLines += "#define GX_SOFTWARE_RASTERIZER 1\n";
    return strLines;
}

// Program from a stored binary; true with out and entry filled.
bool LoadFromBinary(SShaderProgram& rOut, SCachedShader& rEntry)
{
    const CRenderCostTimer cCost(true);
    const GLuint uiProgram = glCreateProgram();
    BindShaderAttributes(uiProgram);
    glProgramBinary(uiProgram, rEntry.m_uiFormat, rEntry.m_vBinary.data(), GLsizei(rEntry.m_vBinary.size()));
    GLint nLinked = 0;
    glGetProgramiv(uiProgram, GL_LINK_STATUS, &nLinked);
    if (nLinked)
    {
        // Loading a binary resets the uniforms to their defaults, so the texture units are
        // assigned again.
        SetShaderSamplers(uiProgram);
        rOut.m_uiProgram = uiProgram;
        rOut.m_nCBLocation = glGetUniformLocation(uiProgram, "CB");
        rOut.m_nOutlineLocation = glGetUniformLocation(uiProgram, "g_avOutline");
        rEntry.m_uiProgram = rOut.m_uiProgram;
        rEntry.m_nCBLocation = rOut.m_nCBLocation;
        rEntry.m_nOutlineLocation = rOut.m_nOutlineLocation;
        return true;
    }
    glDeleteProgram(uiProgram);
    rOut.m_uiProgram = 0;
    // The refused binary is dropped so that it is neither tried nor saved again; the entry keeps
    // its time, and the caller goes on to build from source.
    rEntry.m_vBinary.clear();
    rEntry.m_uiFormat = 0;
    return false;
}

// Compile, link and store; the part shared by both kinds of program.
int BuildProgram(SShaderProgram& rOut, SCachedShader& rEntry, const QDateTime& cSourceTime,
                 const std::string& strVertex, const std::string& strFragment, const char* szLinkFormat,
                 const std::string& strFileName, bool bReportErrors)
{
    const CRenderCostTimer cCost(true);
    unsigned uiVertex = 0;
    int nResult = CompileShader(uiVertex, true, strVertex, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    unsigned uiFragment = 0;
    nResult = CompileShader(uiFragment, false, strFragment, bReportErrors);
    if (nResult != eShaderSuccess)
    {
        glDeleteShader(uiVertex);
        return nResult;
    }
    const GLuint uiProgram = glCreateProgram();
    glAttachShader(uiProgram, uiVertex);
    glAttachShader(uiProgram, uiFragment);
    // Attribute indices and the retrievable hint take effect at the next link, so both have to
    // come before glLinkProgram.
    BindShaderAttributes(uiProgram);
    if (AreProgramBinariesSupported())
        glProgramParameteri(uiProgram, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(uiProgram);
    GLint nLinked = 0;
    glGetProgramiv(uiProgram, GL_LINK_STATUS, &nLinked);
    if (nLinked)
    {
        SetShaderSamplers(uiProgram);
        // A program without an active "CB" uniform counts as failed. Declaring CB in a shader is
        // not enough, because the linker may remove a uniform that is never used.
        const GLint nLocation = glGetUniformLocation(uiProgram, "CB");
        if (nLocation == -1)
        {
            nResult = eShaderRetry;
            if (bReportErrors)
                nResult = ReportShaderError("Could not find uniform location \"CB\" in linked program.", "");
        }
        else
        {
            rOut.m_uiProgram = uiProgram;
            rOut.m_nCBLocation = nLocation;
            rOut.m_nOutlineLocation = glGetUniformLocation(uiProgram, "g_avOutline");
            rEntry.m_uiProgram = uiProgram;
            rEntry.m_nCBLocation = nLocation;
            rEntry.m_nOutlineLocation = rOut.m_nOutlineLocation;
            // This time was taken before the source texts were read, so a file saved during the
            // build is newer and makes the entry stale at the next request.
            rEntry.m_cTime = cSourceTime;
            ++s_nBuiltPrograms;
            if (AreProgramBinariesSupported())
            {
                GLint nLength = 0;
                glGetProgramiv(uiProgram, GL_PROGRAM_BINARY_LENGTH, &nLength);
                if (nLength > 0)
                {
                    rEntry.m_vBinary.resize(size_t(nLength));
                    GLenum eFormat = 0;
                    GLsizei nWritten = 0;
                    glGetProgramBinary(uiProgram, nLength, &nWritten, &eFormat, rEntry.m_vBinary.data());
                    // The buffer is sized by the reported length and then cut to what was really
                    // written. If nothing was written, the binary is empty and the entry serves
                    // this run only.
                    rEntry.m_vBinary.resize(size_t(nWritten));
                    rEntry.m_uiFormat = eFormat;
                }
            }
            nResult = eShaderSuccess;
        }
    }
    else
    {
        nResult = eShaderRetry;
        if (bReportErrors)
        {
            GLint nLogLength = 0;
            glGetProgramiv(uiProgram, GL_INFO_LOG_LENGTH, &nLogLength);
            std::string strLog(size_t(std::max(nLogLength, 0)), '\0');
            if (nLogLength > 0)
                glGetProgramInfoLog(uiProgram, nLogLength, nullptr, strLog.data());
            // The log length counts the terminating null, so the text is cut at the first one;
            // otherwise a log of just that null would not test as empty below.
            strLog = strLog.c_str();
            char szMessage[1024];
            // szLinkFormat takes one string, the file name. Only this part is limited to 1023
            // characters; the log is appended afterwards and keeps its full length.
            std::snprintf(szMessage, sizeof(szMessage), szLinkFormat, strFileName.c_str());
            std::string strMessage = szMessage;
            if (!strLog.empty())
                strMessage += ": " + strLog;
            nResult = ReportShaderError(strMessage, "");
        }
    }
    // A linked program keeps its attached shaders alive: deleting them here only marks them, and
    // they go when the program does.
    glDeleteShader(uiVertex);
    glDeleteShader(uiFragment);
    if (nResult != eShaderSuccess)
    {
        glDeleteProgram(uiProgram);
        rOut.m_uiProgram = 0;
        rOut.m_nCBLocation = -1;
        rOut.m_nOutlineLocation = -1;
    }
    return nResult;
}

// Fragment text with the first placeholder replaced by the inserted text.
std::string Splice(std::string strText, const std::string& strPlaceholder, const std::string& strInsert)
{
    const size_t uiAt = strText.find(strPlaceholder);
    if (uiAt != std::string::npos)
        strText.replace(uiAt, strPlaceholder.size(), strInsert);
    return strText;
}

// Appends the file to rText line by line, trimmed, and puts an included file's text where its
// #include line stood. Lines starting with // are dropped, but the IGNORE_GPU and END_IGNORE
// markers in them start and end a block that is left out, includes as well. After a failure rText
// holds whatever was read up to then.
int ReadShaderSourceAtDepth(const QString& strPath, QString& rText, bool bReportErrors, int nDepth)
{
    QFile cFile(strPath);
    // The first file is at depth 0, so depths 0 to 16 are read and a cyclic include fails at 17
    // with the same error as an unreadable file.
    if (nDepth > c_nMaxIncludeDepth || !cFile.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        if (!bReportErrors)
            return eShaderRetry;
        return ReportShaderError(
            QString::asprintf("Failed to read [%s]\n", strPath.toLocal8Bit().constData()).toStdString(), "");
    }
    QTextStream cStream(&cFile);
    // Kept per file: an ignored block that is not closed ends with its own file and does not reach
    // into the including one.
    bool bIgnoring = false;
    const QString strFolder = QFileInfo(strPath).path();
    while (!cStream.atEnd())
    {
        const QString strLine = cStream.readLine().trimmed();
        if (strLine.startsWith("//"))
        {
            if (strLine.contains("<IGNORE_GPU>"))
                bIgnoring = true;
            else if (strLine.contains("<END_IGNORE>"))
                bIgnoring = false;
            continue;
        }
        if (bIgnoring)
            continue;
        if (strLine.startsWith("#include"))
        {
            // The search starts at 8, the length of #include. For #include "math.h" the quotes are
            // at 9 and 16, which gives mid(10, 6), or math.h. A line without two quotes is
            // dropped.
            const int nOpen = strLine.indexOf('"', 8);
            const int nClose = nOpen >= 0 ? strLine.indexOf('"', nOpen + 1) : -1;
            if (nClose < 0)
                continue;
            const QString strName = strLine.mid(nOpen + 1, nClose - nOpen - 1);
            // Names are resolved against the folder of the including file. Repeats are not
            // tracked, so a file included twice appears twice in the text, and any guard
            // directives in it are left to the GLSL preprocessor.
            const int nResult =
                ReadShaderSourceAtDepth(strFolder + "/" + strName, rText, bReportErrors, nDepth + 1);
            if (nResult != eShaderSuccess)
                return nResult;
            continue;
        }
        rText += strLine;
        rText += "\n";
    }
    return eShaderSuccess;
}
} // namespace

SShaderProgram::SShaderProgram()
{
    if (s_bShaderCacheLoadPending)
        EnsureShaderCacheLoaded();
}

void EnsureShaderCacheLoaded()
{
    // Without a current context the driver cannot be asked about binaries yet: the load waits for the
    // first build, which always has one.
    if (!s_bShaderCacheLoadPending || QOpenGLContext::currentContext() == nullptr ||
        glCreateProgram == nullptr)
        return;
    // Cleared before the load, so a missing or unreadable file is not tried again in this run.
    s_bShaderCacheLoadPending = false;
    LoadShaderCache();
}

int GetBuiltProgramCount()
{
    return s_nBuiltPrograms;
}

std::string GetStandardShaderFolder()
{
    return ApplicationFolder() + "/../standard_shaders/";
}
std::string GetRenderModeFolder()
{
    return ApplicationFolder() + "/../render_modes/";
}
std::string GetUserRenderModeFolder()
{
    return UserDataFolder() + "/render_modes/";
}
std::string GetTexturePackingFolder()
{
    return ApplicationFolder() + "/../texture_packing/";
}
std::string GetUserTexturePackingFolder()
{
    return UserDataFolder() + "/texture_packing/";
}

// An installed mode takes precedence over a user's file of the same name, the reverse of
// LoadTexturePackingShader. rOut is cleared first, so after a failure it holds program 0.
int LoadRenderModeShader(SShaderProgram& rOut, const std::string& strFileName, const std::string& strDefines,
                         bool bReportErrors)
{
    rOut.m_uiProgram = 0;
    rOut.m_nCBLocation = -1;
    rOut.m_nOutlineLocation = -1;
    EnsureShaderCacheLoaded();
    std::string strModeFolder = GetRenderModeFolder();
    if (!QFileInfo::exists(QString::fromStdString(strModeFolder + strFileName)))
        strModeFolder = GetUserRenderModeFolder();
    const std::string strStandard = GetStandardShaderFolder();

    // The defines are part of the key, so one file requested with two define texts holds two
    // separate programs.
    SCachedShader& rEntry = FindCachedShader(strFileName + strDefines);
    // These are the files whose edits trigger a rebuild. A further file that the stages come to
    // include has to be added here to count.
    const QDateTime cSourceTime =
        NewestTime({strModeFolder + strFileName, strStandard + "fs.fx", strStandard + "vs.fx",
                    strStandard + "math.h", strStandard + "variables.h", strStandard + "TexturePreview_vs.h",
                    strStandard + "TexturePreview_fs.h"});
    if (IsOlder(rEntry.m_cTime, cSourceTime))
    {
        // Deleting comes along with Reset, which by itself leaves the live program in place.
        // Records filled earlier keep the deleted id until they are loaded again.
        rEntry.DeleteProgram();
        rEntry.Reset();
    }
    if (rEntry.m_uiProgram != 0)
    {
        rOut.m_uiProgram = rEntry.m_uiProgram;
        rOut.m_nCBLocation = rEntry.m_nCBLocation;
        rOut.m_nOutlineLocation = rEntry.m_nOutlineLocation;
        return eShaderSuccess;
    }
    if (AreProgramBinariesSupported() && !rEntry.m_vBinary.empty() && LoadFromBinary(rOut, rEntry))
        return eShaderSuccess;

    const std::string strVendor = VendorLine();
    std::string strVertexText;
    int nResult = LoadShaderFile(strStandard + "vs.fx", strVertexText, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    std::string strFragmentText;
    nResult = LoadShaderFile(strStandard + "fs.fx", strFragmentText, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    std::string strModeText;
    nResult = LoadShaderFile(strModeFolder + strFileName, strModeText, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    // GLSL wants #version ahead of everything but comments and white space, so it leads and the
    // defines follow. Unless empty, strDefines has to end with a line break, or its last line
    // would run into the first line of the source.
    const std::string strPrologue = "#version 120\n" + strVendor + strDefines;
    return BuildProgram(rOut, rEntry, cSourceTime, strPrologue + strVertexText,
                        strPrologue + Splice(strFragmentText, "[[RENDER_MODE]]", strModeText),
                        "Failed to link render mode [%s]", strFileName, bReportErrors);
}

// Works like LoadRenderModeShader, but with a fixed define text, which is why the key carries no
// defines.
int LoadTexturePackingShader(SShaderProgram& rOut, const std::string& strFileName, bool bReportErrors)
{
    rOut.m_uiProgram = 0;
    rOut.m_nCBLocation = -1;
    rOut.m_nOutlineLocation = -1;
    EnsureShaderCacheLoaded();
    // A packer the user wrote wins over an installed one of the same name, as its definition does.
    std::string strPacking = GetUserTexturePackingFolder();
    if (!QFileInfo::exists(QString::fromStdString(strPacking + strFileName)))
        strPacking = GetTexturePackingFolder();
    const std::string strStandard = GetStandardShaderFolder();
    // Installed packers are cached by file name; a user's packer by its path, so that it never takes
    // the program of an installed packer of its name, or leaves its own to one.
    const bool bUserPacker = strPacking != GetTexturePackingFolder();
    SCachedShader& rEntry = FindCachedShader(bUserPacker ? strPacking + strFileName : strFileName);
    // Both packing stages include "variables.h" and "math.h".
    const QDateTime cSourceTime = NewestTime({strPacking + strFileName, strStandard + "TexturePacking_fs.fx",
                                              strStandard + "TexturePacking_vs.fx", strStandard + "math.h",
                                              strStandard + "variables.h"});
    if (IsOlder(rEntry.m_cTime, cSourceTime))
    {
        rEntry.DeleteProgram();
        rEntry.Reset();
    }
    if (rEntry.m_uiProgram != 0)
    {
        rOut.m_uiProgram = rEntry.m_uiProgram;
        rOut.m_nCBLocation = rEntry.m_nCBLocation;
        rOut.m_nOutlineLocation = rEntry.m_nOutlineLocation;
        return eShaderSuccess;
    }
    if (AreProgramBinariesSupported() && !rEntry.m_vBinary.empty() && LoadFromBinary(rOut, rEntry))
        return eShaderSuccess;

    const std::string strDefines =
        "#define GX_OPENGL 1\n#define GX_WIND_VURUDIZ 1\n#define GX_WIND_CODE_GPU\n";
    const std::string strVendor = VendorLine();
    std::string strVertexText;
    int nResult = LoadShaderFile(strStandard + "TexturePacking_vs.fx", strVertexText, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    std::string strFragmentText;
    nResult = LoadShaderFile(strStandard + "TexturePacking_fs.fx", strFragmentText, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    std::string strPackingText;
    nResult = LoadShaderFile(strPacking + strFileName, strPackingText, bReportErrors);
    if (nResult != eShaderSuccess)
        return nResult;
    const std::string strPrologue = "#version 120\n" + strVendor + strDefines;
    return BuildProgram(rOut, rEntry, cSourceTime, strPrologue + strVertexText,
                        strPrologue + Splice(strFragmentText, "[[TEXTURE_PACKING]]", strPackingText),
                        "Failed to link texture packer [%s]", strFileName, bReportErrors);
}

// rText is replaced even on failure, by the part read so far.
int LoadShaderFile(const std::string& strPath, std::string& rText, bool bReportErrors)
{
    QString strText;
    const int nResult = ReadShaderSource(QString::fromStdString(strPath), strText, bReportErrors);
    rText = strText.toStdString();
    return nResult;
}

int ReadShaderSource(const QString& strPath, QString& rText, bool bReportErrors)
{
    return ReadShaderSourceAtDepth(strPath, rText, bReportErrors, 0);
}

// On success the caller owns the shader. On failure it is deleted and rShader becomes 0, so the
// caller has nothing to release.
int CompileShader(unsigned& rShader, bool bVertexStage, const std::string& strSource, bool bReportErrors)
{
    rShader = glCreateShader(bVertexStage ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* pSource = strSource.c_str();
    glShaderSource(rShader, 1, &pSource, nullptr);
    glCompileShader(rShader);
    GLint nCompiled = 0;
    glGetShaderiv(rShader, GL_COMPILE_STATUS, &nCompiled);
    if (nCompiled)
        return eShaderSuccess;
    int nResult = eShaderRetry;
    if (bReportErrors)
    {
        GLint nLogLength = 0;
        glGetShaderiv(rShader, GL_INFO_LOG_LENGTH, &nLogLength);
        std::string strLog(size_t(std::max(nLogLength, 0)), '\0');
        if (nLogLength > 0)
            glGetShaderInfoLog(rShader, nLogLength, nullptr, strLog.data());
        strLog = strLog.c_str();
        std::string strMessage =
            std::string("Failed to compile ") + (bVertexStage ? "vertex" : "fragment") + " shader";
        if (!strLog.empty())
            strMessage += ": " + strLog;
        // The full source goes along as details, because the line numbers in the log refer to this
        // joined text and not to the files on disk.
        nResult = ReportShaderError(strMessage, strSource);
    }
    glDeleteShader(rShader);
    rShader = 0;
    return nResult;
}

void BindShaderAttributes(unsigned uiProgram)
{
    for (GLuint i = 0; i < GLuint(std::size(c_aszAttributes)); ++i)
        glBindAttribLocation(uiProgram, i, c_aszAttributes[i]);
}

void SetShaderSamplers(unsigned uiProgram)
{
    // glUniform1i acts on the current program, so this one is made current first. None is left in
    // use afterwards; a caller that was drawing with a program has to select it again.
    glUseProgram(uiProgram);
    for (GLint i = 0; i < GLint(std::size(c_aszSamplers)); ++i)
    {
        const GLint nLocation = glGetUniformLocation(uiProgram, c_aszSamplers[i]);
        if (nLocation >= 0)
            glUniform1i(nLocation, i);
    }
    glUseProgram(0);
}

namespace
{
ShaderErrorPrompt g_pShaderErrorPrompt = nullptr;
} // namespace

void SetShaderErrorPrompt(ShaderErrorPrompt pPrompt)
{
    g_pShaderErrorPrompt = pPrompt;
}

ShaderErrorPrompt GetShaderErrorPrompt()
{
    return g_pShaderErrorPrompt;
}

// Prints the error and answers eShaderRetry when nobody can be asked: no application object, batch
// mode or no prompt set. Otherwise the prompt's answer is handed back and becomes the result of
// the failed step. The details reach the prompt only and are not printed.
int ReportShaderError(const std::string& strError, const std::string& strDetails)
{
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode() || g_pShaderErrorPrompt == nullptr)
    {
        EyePrintf(g_pSysApp, "%s\n", strError.c_str());
        return eShaderRetry;
    }
    return g_pShaderErrorPrompt(strError, strDetails);
}
