/*
 * Builds a USD stage in memory as a tree of prims and writes it out as USDA text. Values arrive at
 * attributes and metadata as finished text, usually from the CUsdText functions, and are copied to
 * the output unchecked, so the caller answers for their syntax. CreateNew first makes sure the
 * target can be opened, DefinePrim then grows the tree, and Save renders it through nested Write
 * calls into a temporary file that is renamed onto the target. Discard ends a stage that is not to
 * be saved. Prims, attributes and relationships sit behind unique pointers, so references handed
 * out stay valid while more are added.
 */
#include "platform/usd/UsdStage.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace
{
// A known key keeps its place and takes the new value; a new key goes to the end. The output
// therefore follows the order in which keys were first set.
void SetPair(std::vector<std::pair<std::string, std::string>>& v, const std::string& strKey,
             const std::string& strValue)
{
    for (auto& [strOldKey, strOldValue] : v)
        if (strOldKey == strKey)
        {
            strOldValue = strValue;
            return;
        }
    v.emplace_back(strKey, strValue);
}

// Continues the line the caller has begun and leaves it without a newline, which the caller adds.
// Nothing is written for an empty list, since the parentheses are optional.
void WriteMetadataBlock(std::string& rOut, const std::string& strIndent,
                        const std::vector<std::pair<std::string, std::string>>& v)
{
    if (v.empty())
        return;
    rOut += " (\n";
    for (const auto& [strKey, strValue] : v)
        rOut += strIndent + "    " + strKey + " = " + strValue + "\n";
    rOut += strIndent + ")";
}

std::string TimeText(double d)
{
    return CUsdText::Number(d);
}

// nCount counts entries, not numbers: nCount 2 with nWidth 3 reads six values and gives "[(0, 0,
// 0), (1, 0, 0)]". Width 1 writes bare numbers, because "(1)" would be a tuple and not a scalar.
template <typename T> std::string ArrayOf(const T* pValues, size_t nCount, int nWidth)
{
    std::string s = "[";
    for (size_t i = 0; i < nCount; ++i)
    {
        if (i > 0)
            s += ", ";
        if (nWidth == 1)
            s += CUsdText::Number(static_cast<double>(pValues[i]));
        else
            s += CUsdText::Tuple(pValues + i * static_cast<size_t>(nWidth), nWidth);
    }
    return s + "]";
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Value text

std::string CUsdText::Number(double d)
{
    // Handled before the conversion so that a NaN is written without a sign; to_chars may give
    // "-nan".
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "inf" : "-inf";
    // Integral values read better without exponent or fraction.
    if (d == std::floor(d) && std::abs(d) < 1e15)
        return Int(static_cast<long long>(d));
    char ac[64];
    // Floats reach this function widened to double. 0.1f arrives as 0.10000000149011612, survives
    // the trip through float unchanged and is written "0.1"; a double that float cannot hold keeps
    // its own shortest digits.
    const float f = static_cast<float>(d);
    // A value that is a float is written with the digits of a float.
    const auto r = static_cast<double>(f) == d ? std::to_chars(ac, ac + sizeof(ac), f)
                                               : std::to_chars(ac, ac + sizeof(ac), d);
    // to_chars writes no terminating zero, so the length has to come from the end pointer. It also
    // ignores the locale, which keeps the decimal point a point.
    return std::string(ac, r.ptr);
}

std::string CUsdText::Int(long long n)
{
    return std::to_string(n);
}

std::string CUsdText::Bool(bool b)
{
    return b ? "1" : "0";
}

std::string CUsdText::Quoted(const std::string& s)
{
    std::string r = "\"";
    for (char c : s)
    {
        switch (c)
        {
        case '"':
            r += "\\\"";
            break;
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\t':
            r += "\\t";
            break;
        default:
            // The cast matters where char is signed: bytes of 128 and more, as in UTF-8 text,
            // would be negative there and be taken for control characters. They pass through
            // unchanged, while a byte of 7 becomes \x07.
            if (static_cast<unsigned char>(c) < 32)
            {
                char ac[8];
                std::snprintf(ac, sizeof(ac), "\\x%02x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                r += ac;
            }
            else
                r += c;
        }
    }
    return r + "\"";
}

// A path that itself contains @ would end the simple form early, so it gets the triple delimiter.
std::string CUsdText::Asset(const std::string& s)
{
    if (s.find('@') != std::string::npos)
        return "@@@" + s + "@@@";
    return "@" + s + "@";
}

std::string CUsdText::Path(const std::string& s)
{
    return "<" + s + ">";
}

std::string CUsdText::Tuple(const double* pValues, int nCount)
{
    std::string s = "(";
    for (int i = 0; i < nCount; ++i)
        s += (i > 0 ? ", " : "") + Number(pValues[i]);
    return s + ")";
}

// Widening to double is exact, so Number recognises the value as a float and writes its short
// digits.
std::string CUsdText::Tuple(const float* pValues, int nCount)
{
    std::string s = "(";
    for (int i = 0; i < nCount; ++i)
        s += (i > 0 ? ", " : "") + Number(static_cast<double>(pValues[i]));
    return s + ")";
}

std::string CUsdText::FloatArray(const float* pValues, size_t nCount, int nWidth)
{
    return ArrayOf(pValues, nCount, nWidth);
}

std::string CUsdText::IntArray(const std::vector<int>& v)
{
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i)
        s += (i > 0 ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

std::string CUsdText::StringArray(const std::vector<std::string>& v)
{
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i)
        s += (i > 0 ? ", " : "") + Quoted(v[i]);
    return s + "]";
}

std::string CUsdText::PathArray(const std::vector<std::string>& v)
{
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i)
        s += (i > 0 ? ", " : "") + Path(v[i]);
    return s + "]";
}

// Takes sixteen values and writes them four to a row in the order given, without transposing. USD
// matrices act on row vectors, so a translation belongs in the last row, values 12 to 14.
std::string CUsdText::Matrix4(const double* pRows)
{
    std::string s = "( ";
    for (int r = 0; r < 4; ++r)
        s += (r > 0 ? ", " : "") + Tuple(pRows + 4 * r, 4);
    return s + " )";
}

std::string CUsdText::Matrix4Array(const std::vector<double>& vRows)
{
    std::string s = "[";
    // An incomplete matrix at the end is dropped: 40 values give two matrices and the last 8 are
    // ignored. Adding 16 to i, rather than subtracting it from the size, avoids unsigned
    // wrap-around for an empty vector.
    for (size_t i = 0; i + 16 <= vRows.size(); i += 16)
        s += (i > 0 ? ", " : "") + Matrix4(vRows.data() + i);
    return s + "]";
}

// ---------------------------------------------------------------------------------------------
// Attributes and relationships

CUsdAttribute::CUsdAttribute(const std::string& strName, const std::string& strType, bool bUniform)
    : m_strName(strName), m_strType(strType), m_bUniform(bUniform)
{
}

// The default and the time samples are stored apart, so an attribute can have both. Setting the
// same time again replaces the earlier value.
void CUsdAttribute::Set(const std::string& strValue, double dTime)
{
    if (dTime == c_dUsdDefaultTime)
    {
        m_bHasDefault = true;
        m_strDefault = strValue;
    }
    else
        m_mapSamples[dTime] = strValue;
}

// Replaces an earlier connection instead of adding to it.
void CUsdAttribute::ConnectTo(const std::string& strTarget)
{
    m_vConnections.assign(1, strTarget);
}

void CUsdAttribute::SetMetadata(const std::string& strKey, const std::string& strValue)
{
    SetPair(m_vMetadata, strKey, strValue);
}

// Writes up to three statements with the same head, such as "float x = 1", "float x.timeSamples =
// {...}" and "float x.connect = </A.y>". The declaration comes out even without a default, because
// the metadata hangs on it.
void CUsdAttribute::Write(std::string& rOut, const std::string& strIndent) const
{
    const std::string strHead = strIndent + (m_bUniform ? "uniform " : "") + m_strType + " " + m_strName;
    // The declaration carries the default (or nothing) and the metadata.
    rOut += strHead;
    if (m_bHasDefault)
        rOut += " = " + m_strDefault;
    WriteMetadataBlock(rOut, strIndent, m_vMetadata);
    rOut += "\n";
    if (!m_mapSamples.empty())
    {
        rOut += strHead + ".timeSamples = {\n";
        for (const auto& [dTime, strValue] : m_mapSamples)
            rOut += strIndent + "    " + TimeText(dTime) + ": " + strValue + ",\n";
        rOut += strIndent + "}\n";
    }
    if (!m_vConnections.empty())
    {
        rOut += strHead + ".connect = ";
        rOut += m_vConnections.size() == 1 ? CUsdText::Path(m_vConnections[0])
                                           : CUsdText::PathArray(m_vConnections);
        rOut += "\n";
    }
}

void CUsdRelationship::SetMetadata(const std::string& strKey, const std::string& strValue)
{
    SetPair(m_vMetadata, strKey, strValue);
}

// Without targets the relationship is declared by name alone; one target is written as a bare
// path, several as a bracketed list.
void CUsdRelationship::Write(std::string& rOut, const std::string& strIndent) const
{
    rOut += strIndent + "rel " + m_strName;
    if (m_vTargets.size() == 1)
        rOut += " = " + CUsdText::Path(m_vTargets[0]);
    else if (!m_vTargets.empty())
        rOut += " = " + CUsdText::PathArray(m_vTargets);
    WriteMetadataBlock(rOut, strIndent, m_vMetadata);
    rOut += "\n";
}

// ---------------------------------------------------------------------------------------------
// Prims

CUsdPrim::CUsdPrim(CUsdPrim* pParent, const std::string& strName) : m_pParent(pParent), m_strName(strName) {}

// Child prims are owned through unique pointers, so a prim takes its whole subtree with it, and
// pointers or references into that subtree end there.
CUsdPrim::~CUsdPrim() = default;

std::string CUsdPrim::GetPath() const
{
    if (m_pParent == nullptr)
        return "/";
    const std::string strParent = m_pParent->GetPath();
    // The root answers "/", which is dropped here so that its child A becomes "/A" and not "//A";
    // B below that gives "/A/B".
    return (strParent == "/" ? std::string() : strParent) + "/" + m_strName;
}

void CUsdPrim::SetMetadata(const std::string& strKey, const std::string& strValue)
{
    SetPair(m_vMetadata, strKey, strValue);
}

void CUsdPrim::ApplyApiSchema(const std::string& strSchema)
{
    for (const std::string& s : m_vApiSchemas)
        if (s == strSchema)
            return;
    m_vApiSchemas.push_back(strSchema);
}

// An attribute that already has this name is returned as it is: the type and uniform flag passed
// now are ignored, and its values stay.
CUsdAttribute& CUsdPrim::CreateAttribute(const std::string& strName, const std::string& strType,
                                         bool bUniform)
{
    if (CUsdAttribute* p = FindAttribute(strName))
        return *p;
    m_vAttributes.push_back(std::make_unique<CUsdAttribute>(strName, strType, bUniform));
    // Records the kind and the index in that kind's own vector. Write replays this list, so
    // removing or reordering entries of either vector would make the stored indices wrong.
    m_vPropertyOrder.emplace_back(true, m_vAttributes.size() - 1);
    return *m_vAttributes.back();
}

CUsdAttribute* CUsdPrim::FindAttribute(const std::string& strName)
{
    for (const auto& p : m_vAttributes)
        if (p->GetName() == strName)
            return p.get();
    return nullptr;
}

CUsdRelationship& CUsdPrim::CreateRelationship(const std::string& strName)
{
    if (CUsdRelationship* p = FindRelationship(strName))
        return *p;
    m_vRelationships.push_back(std::make_unique<CUsdRelationship>(strName));
    m_vPropertyOrder.emplace_back(false, m_vRelationships.size() - 1);
    return *m_vRelationships.back();
}

CUsdRelationship* CUsdPrim::FindRelationship(const std::string& strName)
{
    for (const auto& p : m_vRelationships)
        if (p->GetName() == strName)
            return p.get();
    return nullptr;
}

// For an existing primvar the interpolation is replaced but the type is kept. The value is quoted
// here because metadata is written as it stands.
CUsdAttribute& CUsdPrim::CreatePrimvar(const std::string& strName, const std::string& strType,
                                       const std::string& strInterpolation)
{
    CUsdAttribute& a = CreateAttribute("primvars:" + strName, strType);
    a.SetMetadata("interpolation", CUsdText::Quoted(strInterpolation));
    return a;
}

// The companion attribute USD looks for beside an indexed primvar: "st" gives
// "primvars:st:indices", whose integers select entries of "primvars:st".
CUsdAttribute& CUsdPrim::PrimvarIndices(const std::string& strName)
{
    return CreateAttribute("primvars:" + strName + ":indices", "int[]");
}

CUsdPrim* CUsdPrim::FindChild(const std::string& strName) const
{
    for (const auto& p : m_vChildren)
        if (p->GetName() == strName)
            return p.get();
    return nullptr;
}

// The name is not checked here; DefinePrim validates the whole path before it calls this.
CUsdPrim& CUsdPrim::GetOrCreateChild(const std::string& strName)
{
    if (CUsdPrim* p = FindChild(strName))
        return *p;
    m_vChildren.push_back(std::make_unique<CUsdPrim>(this, strName));
    return *m_vChildren.back();
}

void CUsdPrim::Write(std::string& rOut, const std::string& strIndent) const
{
    rOut += strIndent + m_strSpecifier + (m_strType.empty() ? std::string() : " " + m_strType) + " " +
            CUsdText::Quoted(m_strName);
    // The schemas are kept outside the metadata, so they are joined to a copy; writing leaves the
    // prim unchanged and can be repeated.
    std::vector<std::pair<std::string, std::string>> vMetadata = m_vMetadata;
    if (!m_vApiSchemas.empty())
        vMetadata.emplace_back("prepend apiSchemas", CUsdText::StringArray(m_vApiSchemas));
    WriteMetadataBlock(rOut, strIndent, vMetadata);
    rOut += "\n" + strIndent + "{\n";
    const std::string strInner = strIndent + "    ";
    // Attributes and relationships come out mixed, in the order they were created.
    for (const auto& [bAttribute, uiIndex] : m_vPropertyOrder)
    {
        if (bAttribute)
            m_vAttributes[uiIndex]->Write(rOut, strInner);
        else
            m_vRelationships[uiIndex]->Write(rOut, strInner);
    }
    for (size_t i = 0; i < m_vChildren.size(); ++i)
    {
        // A blank line separates a child from what precedes it, so the first child of a prim
        // without properties gets none.
        if (i > 0 || !m_vPropertyOrder.empty())
            rOut += "\n";
        m_vChildren[i]->Write(rOut, strInner);
    }
    rOut += strIndent + "}\n";
}

// ---------------------------------------------------------------------------------------------
// The stage

CUsdStage::CUsdStage() : m_cRoot(nullptr, std::string()) {}

// Destroying a stage neither saves it nor removes the placeholder file; that takes Save or
// Discard.
CUsdStage::~CUsdStage() = default;

std::unique_ptr<CUsdStage> CUsdStage::CreateNew(const std::string& strPath)
{
    if (strPath.empty())
        return nullptr;
    // Existence has to be tested before the append below, which would create the file. Discard
    // relies on the answer.
    FILE* pOld = std::fopen(strPath.c_str(), "rb");
    const bool bExisted = pOld != nullptr;
    if (pOld != nullptr)
        std::fclose(pOld);
    // Appending creates a missing file and leaves an existing one as it is.
    FILE* pFile = std::fopen(strPath.c_str(), "ab");
    if (pFile == nullptr)
        return nullptr;
    std::fclose(pFile);
    auto pStage = std::make_unique<CUsdStage>();
    pStage->m_strPath = strPath;
    pStage->m_bCreatedFile = !bExisted;
    return pStage;
}

// Plain ASCII ranges keep the result independent of the locale. "_1" is accepted; "1a", "a-b" and
// names with non-ASCII letters are not.
bool CUsdStage::IsValidPrimName(const std::string& strName)
{
    if (strName.empty() || (strName[0] >= '0' && strName[0] <= '9'))
        return false;
    for (char c : strName)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool CUsdStage::IsValidPrimPath(const std::string& strPath)
{
    if (strPath.size() < 2 || strPath[0] != '/')
        return false;
    size_t uiStart = 1;
    // Running up to and including the size catches a trailing slash: for "/A/" the last pass
    // starts at 3, finds an empty name and fails. "/A//B" fails on its empty middle name.
    while (uiStart <= strPath.size())
    {
        size_t uiEnd = strPath.find('/', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = strPath.size();
        if (!IsValidPrimName(strPath.substr(uiStart, uiEnd - uiStart)))
            return false;
        uiStart = uiEnd + 1;
    }
    return true;
}

CUsdPrim* CUsdStage::DefinePrim(const std::string& strPath, const std::string& strType)
{
    // The whole path is checked before the walk, so a bad name further down leaves no half-made
    // branch behind.
    if (!IsValidPrimPath(strPath))
        return nullptr;
    CUsdPrim* pPrim = &m_cRoot;
    size_t uiStart = 1;
    while (uiStart <= strPath.size())
    {
        size_t uiEnd = strPath.find('/', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = strPath.size();
        pPrim = &pPrim->GetOrCreateChild(strPath.substr(uiStart, uiEnd - uiStart));
        uiStart = uiEnd + 1;
    }
    // The type goes to the last prim of the path; ancestors made on the way are given none. An
    // empty type leaves an earlier one in place when the prim already exists.
    if (!strType.empty())
        pPrim->SetTypeName(strType);
    return pPrim;
}

void CUsdStage::SetMetadata(const std::string& strKey, const std::string& strValue)
{
    SetPair(m_vMetadata, strKey, strValue);
}

// Takes plain text and quotes it, unlike SetMetadata, whose value must already be USDA text.
void CUsdStage::SetCustomLayerString(const std::string& strKey, const std::string& strValue)
{
    SetPair(m_vCustomData, strKey, CUsdText::Quoted(strValue));
}

std::string CUsdStage::ToText() const
{
    std::string s = "#usda 1.0\n(\n";
    for (const auto& [strKey, strValue] : m_vMetadata)
        s += "    " + strKey + " = " + strValue + "\n";
    if (!m_vCustomData.empty())
    {
        s += "    customLayerData = {\n";
        for (const auto& [strKey, strValue] : m_vCustomData)
            s += "        string " + strKey + " = " + strValue + "\n";
        s += "    }\n";
    }
    s += ")\n";
    // The root stands for "/" and is not written itself; its children become the top-level prims.
    for (const auto& pChild : m_cRoot.GetChildren())
    {
        s += "\n";
        pChild->Write(s, std::string());
    }
    return s;
}

void CUsdStage::Discard()
{
    // Removes the file only if CreateNew made it and no Save has succeeded, so a file that was
    // there before is kept.
    if (m_bCreatedFile && !m_bSaved && !m_strPath.empty())
        std::remove(m_strPath.c_str());
    // Makes a second call do nothing.
    m_bCreatedFile = false;
}

bool CUsdStage::Save()
{
    if (m_strPath.empty())
        return false;
    // Written beside the target first, so that a failed write leaves the earlier file whole.
    const std::string strText = ToText();
    // The same folder means the same file system, so the rename need not copy data. A temporary
    // file left from an earlier run is overwritten.
    const std::string strTemporary = m_strPath + ".writing";
    FILE* pFile = std::fopen(strTemporary.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    // The order counts: fclose runs even after a short write, which frees the handle, and it
    // reports errors from flushing the buffer. The rename is reached only when both went well.
    if (std::fclose(pFile) != 0 || !bWritten || std::rename(strTemporary.c_str(), m_strPath.c_str()) != 0)
    {
        std::remove(strTemporary.c_str());
        return false;
    }
    m_bSaved = true;
    return true;
}
