/*
 * Holds the helpers that opening and saving a model share: version texts and their comparison,
 * short number forms, the stored thumbnail, and the scope that makes a GUID lookup available
 * during a read. Both version tests split a text into numbers with the same routine. The scope
 * publishes its own map through a global pointer, and also through the model if it was given one,
 * then restores the former pointers. A thumbnail comes from the installed renderer, with a cached
 * black image as fallback.
 */
#include "model/file/ModelFile.h"

#include "eye/EyeXMLInterface.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>

const char* const c_szBuildLabel = "Grovix";
const char* const c_szOperatingSystem = "Linux";

std::map<EyeGuid, EyeDisplayObject*>* g_pNodeGuidCache = nullptr;

// Without a model the lookup starts empty and is filled by the reader. With one, the same map
// serves as both the global cache and the model's index, so an entry made through either is seen
// by both.
CNodeGuidCacheScope::CNodeGuidCacheScope(CTreeModel* pIndexedModel)
    : m_pPrevious(g_pNodeGuidCache), m_pIndexedModel(pIndexedModel)
{
    g_pNodeGuidCache = &m_mapCache;
    if (pIndexedModel == nullptr)
        return;
    std::vector<EyeDisplayObject*> vNodes;
    if (pIndexedModel->m_pRootNode != nullptr)
        pIndexedModel->m_pRootNode->CollectDescendants(vNodes, false);
    // The first in the tree's order wins, as a search of the tree finds it.
    for (EyeDisplayObject* pNode : vNodes)
        m_mapCache.emplace(pNode->m_guid, pNode);
    m_pPreviousIndex = pIndexedModel->m_pNodeGuidIndex;
    pIndexedModel->m_pNodeGuidIndex = &m_mapCache;
}

// The pointers are put back before the map is destroyed, so neither is left pointing to it. Nested
// scopes must end in reverse order, as local objects do.
CNodeGuidCacheScope::~CNodeGuidCacheScope()
{
    g_pNodeGuidCache = m_pPrevious;
    if (m_pIndexedModel != nullptr)
        m_pIndexedModel->m_pNodeGuidIndex = m_pPreviousIndex;
}

namespace
{
// The components of a version text split at ".", each as a decimal number (0 when it is none).
std::vector<long> VersionComponents(const std::string& strVersion)
{
    // "9.3.0 " gives 9, 3, 0 and "8." gives 8, 0, because the empty part after the dot counts as
    // 0. An empty text gives no components at all.
    std::vector<long> vComponents;
    size_t nStart = 0;
    if (strVersion.empty())
        return vComponents;
    for (;;)
    {
        const size_t nDot = strVersion.find('.', nStart);
        const std::string strPart =
            strVersion.substr(nStart, nDot == std::string::npos ? std::string::npos : nDot - nStart);
        // Leading digits count, like atoi: "0 " is 0, "x" is 0.
        vComponents.push_back(std::strtol(strPart.c_str(), nullptr, 10));
        if (nDot == std::string::npos)
            break;
        nStart = nDot + 1;
    }
    return vComponents;
}

TThumbnailRenderer g_pfnThumbnailRenderer = nullptr;

// The JPEG of an empty (black) 512 x 512 image, made once.
const QByteArray& EmptyThumbnail()
{
    // If encoding fails, the empty array is kept for all later calls.
    static const QByteArray s_aJpeg = []()
    {
        QImage cImage(512, 512, QImage::Format_RGB32);
        cImage.fill(Qt::black);
        QByteArray aData;
        QBuffer cBuffer(&aData);
        cBuffer.open(QIODevice::WriteOnly);
        if (!cImage.save(&cBuffer, "JPG"))
            aData.clear();
        return aData;
    }();
    return s_aJpeg;
}
} // namespace

std::string GetProgramVersionString()
{
    char szText[64];
    std::snprintf(szText, sizeof(szText), "%d.%d.%d %s", c_nProgramVersionMajor, c_nProgramVersionMinor,
                  c_nProgramVersionPatch, "");
    return szText;
}

std::string GetProgramTitle()
{
    return std::string(c_szBuildLabel) + " Vurudiz " + GetProgramVersionString();
}

bool IsNewerVersion(const std::string& strVersion)
{
    const std::vector<long> vComponents = VersionComponents(strVersion);
    const long anOwn[3] = {c_nProgramVersionMajor, c_nProgramVersionMinor, c_nProgramVersionPatch};
    for (size_t i = 0; i < vComponents.size() && i < 3; ++i)
    {
        if (vComponents[i] > anOwn[i])
            return true;
        if (vComponents[i] < anOwn[i])
            return false;
    }
    return false;
}

bool IsVersionBefore82(const std::string& strVersion)
{
    const std::vector<long> vComponents = VersionComponents(strVersion);
    // Needs a minor number: "8.1.5" passes, but "8", "8.2" and "7.9" do not.
    return vComponents.size() >= 2 && vComponents[0] == 8 && vComponents[1] < 2;
}

std::string FormatFileSize(int nCount)
{
    // Converted before the sign is dropped, so the lowest int does not overflow. Each unit starts
    // just above 850 of the one below: 850 stays "850", 851 becomes 0.851 thousand and rounds to
    // "1k", and 1500 gives "2k".
    float x = static_cast<float>(nCount);
    std::string strText;
    if (nCount < 0)
    {
        strText = "-";
        x = -x;
    }
    char szNumber[64];
    // Halves round away from zero.
    if (x > 850000000.0f)
        std::snprintf(szNumber, sizeof(szNumber), "%.fB", std::round(x / 1e9f));
    else if (x > 850000.0f)
        std::snprintf(szNumber, sizeof(szNumber), "%.fM", std::round(x / 1e6f));
    else if (x > 850.0f)
        std::snprintf(szNumber, sizeof(szNumber), "%.fk", std::round(x / 1000.0f));
    else
        std::snprintf(szNumber, sizeof(szNumber), "%.f", std::round(x));
    return strText + szNumber;
}

bool ReadStoredThumbnail(const EyeMasterXMLInterface& xml, std::vector<unsigned char>& vJpeg)
{
    vJpeg.clear();
    const int nSize = xml.ReadInt("ThumbnailSize", 0);
    if (nSize < 1 || nSize != xml.GetBinaryLength("Thumbnail"))
        return false;
    vJpeg.resize(static_cast<size_t>(nSize));
    if (!xml.ReadBinary("Thumbnail", vJpeg.data(), nSize))
    {
        vJpeg.clear();
        return false;
    }
    return true;
}

void SetThumbnailRenderer(TThumbnailRenderer pfnRenderer)
{
    g_pfnThumbnailRenderer = pfnRenderer;
}

bool RenderModelThumbnail(CTreeDocument* pDocument, std::vector<unsigned char>& vJpeg)
{
    vJpeg.clear();
    // A renderer that reports success but delivers no bytes counts as failed. Whatever a failed
    // one left in the buffer is replaced by the fallback image.
    if (g_pfnThumbnailRenderer != nullptr && g_pfnThumbnailRenderer(pDocument, vJpeg) && !vJpeg.empty())
        return true;
    const QByteArray& aEmpty = EmptyThumbnail();
    vJpeg.assign(aEmpty.begin(), aEmpty.end());
    return !vJpeg.empty();
}
