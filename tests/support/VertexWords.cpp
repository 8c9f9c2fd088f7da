/*
 * Replaces the program's global allocation functions so that new blocks can be filled with a
 * chosen byte, and turns a model's skins into flat lists of 32-bit words that can be compared. A
 * caller sets a fill, computes a model and collects its words, then repeats this with another
 * fill; a word that was never written then differs between the two collections. The fill is one
 * atomic shared by the operators and its setter, so it must be set before the model is computed.
 * Collecting, counting, describing and extracting positions rely on one layout: each vertex's
 * words, then its side record's words.
 */
#include "support/VertexWords.h"

#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeMemory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <sstream>

namespace
{
// The fill byte, or -1 for none. Its constant initialization means that allocations made while
// other static objects are constructed already read -1.
std::atomic<int> g_nAllocationFill{-1};

void* AllocateFilled(std::size_t nBytes)
{
    // A zero-byte request still takes one byte, because malloc(0) may return null, which the next
    // test would treat as running out of memory.
    void* pBlock = std::malloc(nBytes != 0 ? nBytes : 1);
    if (pBlock == nullptr)
        throw std::bad_alloc();
    // Relaxed order is enough: only the value itself matters, and no other data is published
    // through it.
    const int nFill = g_nAllocationFill.load(std::memory_order_relaxed);
    if (nFill >= 0)
        std::memset(pBlock, nFill, nBytes);
    return pBlock;
}

constexpr std::size_t kVertexWords = sizeof(SSkinVertex) / 4;
constexpr std::size_t kExtraWords = sizeof(SSkinVertexExtra) / 4;
// Counted from the start of the side record, so kVertexWords has to be added to find it within a
// whole vertex slot.
constexpr std::size_t kReservedExtraWord = offsetof(SSkinVertexExtra, m_uiReserved) / 4;

// Ties a byte offset within one of the two records to the name that reports print for it.
struct SField
{
    std::size_t m_nOffset;
    const char* m_szName;
};

// WordName takes the last entry whose offset does not exceed the word's, so entries must stand in
// ascending offset order. A field left out would have its words reported under the entry before
// it.
const SField c_asVertexFields[] = {
    {offsetof(SSkinVertex, m_vPosition), "m_vPosition"},
    {offsetof(SSkinVertex, m_fAmbientOcclusion), "m_fAmbientOcclusion"},
    {offsetof(SSkinVertex, m_vNormal), "m_vNormal"},
    {offsetof(SSkinVertex, m_fNormalW), "m_fNormalW"},
    {offsetof(SSkinVertex, m_vBinormal), "m_vBinormal"},
    {offsetof(SSkinVertex, m_fBinormalW), "m_fBinormalW"},
    {offsetof(SSkinVertex, m_vTangent), "m_vTangent"},
    {offsetof(SSkinVertex, m_vTexCoords), "m_vTexCoords"},
    {offsetof(SSkinVertex, m_vWindExtraXY), "m_vWindExtraXY"},
    {offsetof(SSkinVertex, m_vLodPosition), "m_vLodPosition"},
    {offsetof(SSkinVertex, m_fLodDataW), "m_fLodDataW"},
    {offsetof(SSkinVertex, m_sBranchWind), "m_sBranchWind"},
    {offsetof(SSkinVertex, m_vAnchor), "m_vAnchor"},
    {offsetof(SSkinVertex, m_fWindExtraZ), "m_fWindExtraZ"},
    {offsetof(SSkinVertex, m_uiPickIndex), "m_uiPickIndex"},
    {offsetof(SSkinVertex, m_uiColor), "m_uiColor"},
};
// Offsets here start again at 0 for the side record; the same ascending order is required.
const SField c_asExtraFields[] = {
    {offsetof(SSkinVertexExtra, m_vTexCoords2), "m_vTexCoords2"},
    {offsetof(SSkinVertexExtra, m_vAmbientOcclusion), "m_vAmbientOcclusion"},
    {offsetof(SSkinVertexExtra, m_uiBoneId), "m_uiBoneId"},
    {offsetof(SSkinVertexExtra, m_vSpineRange), "m_vSpineRange"},
    {offsetof(SSkinVertexExtra, m_afGeneratorData0), "m_afGeneratorData0"},
    {offsetof(SSkinVertexExtra, m_vAltCoords), "m_vAltCoords"},
    {offsetof(SSkinVertexExtra, m_afGeneratorData1), "m_afGeneratorData1"},
    {offsetof(SSkinVertexExtra, m_fBoneParameter), "m_fBoneParameter"},
    {offsetof(SSkinVertexExtra, m_afGeneratorData2), "m_afGeneratorData2"},
    {offsetof(SSkinVertexExtra, m_afGeneratorData3), "m_afGeneratorData3"},
    {offsetof(SSkinVertexExtra, m_uiReserved), "m_uiReserved"},
};

// The field a word of a vertex slot (vertex words, then side-record words) belongs to.
std::string WordName(std::size_t nWord)
{
    const bool bExtra = nWord >= kVertexWords;
    // Words are four bytes, so side-record word 3 (nWord = kVertexWords + 3) becomes byte offset
    // 12 in that record.
    const std::size_t nOffset = (bExtra ? nWord - kVertexWords : nWord) * 4;
    const SField* pBegin = bExtra ? std::begin(c_asExtraFields) : std::begin(c_asVertexFields);
    const SField* pEnd = bExtra ? std::end(c_asExtraFields) : std::end(c_asVertexFields);
    // Stays "?" only if the word lies before the first entry. A later match overwrites an earlier
    // one, so a three-float field at offset 16 also claims offsets 20 and 24, until the next
    // entry's offset is reached.
    const char* szName = "?";
    for (const SField* pField = pBegin; pField != pEnd; ++pField)
        if (pField->m_nOffset <= nOffset)
            szName = pField->m_szName;
    return std::string(bExtra ? "extra " : "") + szName;
}
} // namespace

// The test program's allocation functions: plain malloc, the block filled while a fill is set. The
// library's allocations come here too. The nothrow forms are replaced with the others, so that no block
// freed here comes from an allocator of another kind (a sanitizer's runtime answers any form left out).
void* operator new(std::size_t nBytes)
{
    return AllocateFilled(nBytes);
}
void* operator new[](std::size_t nBytes)
{
    return AllocateFilled(nBytes);
}
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so a bad_alloc that escaped would end the program; callers of this
    // form expect null instead.
    try
    {
        return AllocateFilled(nBytes);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t nBytes, const std::nothrow_t& rNothrow) noexcept
{
    return operator new(nBytes, rNothrow);
}
void operator delete(void* pBlock, const std::nothrow_t&) noexcept
{
    std::free(pBlock);
}
void operator delete[](void* pBlock, const std::nothrow_t&) noexcept
{
    std::free(pBlock);
}
// Every operator new form here ends in malloc, so every delete form must end in free.
void operator delete(void* pBlock) noexcept
{
    std::free(pBlock);
}
void operator delete[](void* pBlock) noexcept
{
    std::free(pBlock);
}
// The sized forms ignore the size, since free needs only the pointer.
void operator delete(void* pBlock, std::size_t) noexcept
{
    std::free(pBlock);
}
void operator delete[](void* pBlock, std::size_t) noexcept
{
    std::free(pBlock);
}

void SetAllocationFill(int nFill)
{
    // Values outside 0 to 255 turn filling off. Otherwise memset would reduce them to a byte: 256
    // would fill with 0.
    g_nAllocationFill.store(nFill >= 0 && nFill <= 255 ? nFill : -1);
    // Nodes come from slabs made before the fill was set: their blocks are filled as they are cut.
    NodeMemory::SetBlockFill(nFill);
}

std::vector<SVertexWordsSkin> CollectVertexWords(CTreeModel& rModel)
{
    std::vector<SVertexWordsSkin> vSkins;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        // Restarts for each generator and counts its nodes in order, which lets the comparison
        // tell apart skins whose descriptions are the same.
        int32_t nNode = 0;
        for (CNode* pNode : pGenerator->GetNodes())
        {
            // A model with a level count of 0 is still visited once, at level 0.
            for (int32_t nLod = 0; nLod < std::max(rModel.m_nLodCount, 1); ++nLod)
            {
                std::vector<CSkin*> vNodeSkins;
                pNode->CollectSkins(nLod, vNodeSkins, true);
                // Adds skins reachable by numbers 0 to 3 that the node did not list itself. Null
                // results are skipped, and the search keeps a skin from being recorded twice.
                for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
                    if (CSkin* pSkin = pNode->GetSkin(nLod, nSkin);
                        pSkin != nullptr &&
                        std::find(vNodeSkins.begin(), vNodeSkins.end(), pSkin) == vNodeSkins.end())
                        vNodeSkins.push_back(pSkin);
                for (std::size_t nSkin = 0; nSkin < vNodeSkins.size(); ++nSkin)
                {
                    const CSkin* pSkin = vNodeSkins[nSkin];
                    SVertexWordsSkin sSkin;
                    // The skin number written here is the position in the combined list, not the
                    // number passed to GetSkin.
                    std::ostringstream cWhere;
                    cWhere << pGenerator->GetTypeName() << " (" << pNode->GetTypeName() << ") lod " << nLod
                           << " skin " << nSkin;
                    sSkin.m_strWhere = cWhere.str();
                    sSkin.m_nNode = nNode;
                    sSkin.m_vWords.resize(std::size_t(pSkin->m_uiNumVertices) * (kVertexWords + kExtraWords));
                    uint32_t* pWords = sSkin.m_vWords.data();
                    for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                    {
                        // Copying raw bytes keeps exact bit patterns, whatever type each field
                        // has.
                        std::memcpy(pWords, &pSkin->m_pVertices[v], sizeof(SSkinVertex));
                        std::memcpy(pWords + kVertexWords, &pSkin->m_pVertexExtras[v],
                                    sizeof(SSkinVertexExtra));
                        // Nothing writes this word, so it would hold the fill byte and differ
                        // between any two fills.
                        pWords[kVertexWords + kReservedExtraWord] = 0;
                        pWords += kVertexWords + kExtraWords;
                    }
                    vSkins.push_back(std::move(sSkin));
                }
            }
            ++nNode;
        }
    }
    return vSkins;
}

std::size_t CountVertices(const std::vector<SVertexWordsSkin>& vSkins)
{
    std::size_t nVertices = 0;
    // Each list was sized as a whole number of vertex slots, so the division is exact; a skin
    // without vertices adds 0.
    for (const SVertexWordsSkin& rSkin : vSkins)
        nVertices += rSkin.m_vWords.size() / (kVertexWords + kExtraWords);
    return nVertices;
}

std::string DescribeVertexWordDifferences(const std::vector<SVertexWordsSkin>& vFirst,
                                          const std::vector<SVertexWordsSkin>& vSecond)
{
    // Skins are paired by index, so with different counts the pairs would no longer mean anything.
    if (vFirst.size() != vSecond.size())
        return "the two computes made " + std::to_string(vFirst.size()) + " and " +
               std::to_string(vSecond.size()) + " skins\n";
    // The set reduces thousands of differing vertices to one mention per field, and the map merges
    // nodes with the same description into one sorted line.
    std::map<std::string, std::set<std::string>> mapFields;
    for (std::size_t nSkin = 0; nSkin < vFirst.size(); ++nSkin)
    {
        const SVertexWordsSkin& rA = vFirst[nSkin];
        const SVertexWordsSkin& rB = vSecond[nSkin];
        if (rA.m_strWhere != rB.m_strWhere || rA.m_nNode != rB.m_nNode ||
            rA.m_vWords.size() != rB.m_vWords.size())
        {
            mapFields[rA.m_strWhere].insert("(skins of different nodes or sizes: " +
                                            std::to_string(rA.m_vWords.size()) + " and " +
                                            std::to_string(rB.m_vWords.size()) + " words)");
            // Comparing words after a size mismatch could read past the end of the shorter list.
            continue;
        }
        // Words are compared as bits, so equal NaN patterns agree while 0.0 and -0.0 differ. The
        // remainder drops the vertex number: with 50 words per slot, word 102 is word 2 of the
        // third vertex.
        for (std::size_t nWord = 0; nWord < rA.m_vWords.size(); ++nWord)
            if (rA.m_vWords[nWord] != rB.m_vWords[nWord])
                mapFields[rA.m_strWhere].insert(WordName(nWord % (kVertexWords + kExtraWords)));
    }
    std::ostringstream cText;
    for (const auto& [strWhere, setFields] : mapFields)
    {
        cText << strWhere << ":";
        for (const std::string& strField : setFields)
            cText << " " << strField;
        cText << "\n";
    }
    return cText.str();
}

std::vector<std::pair<std::string, std::vector<float>>> CollectTreePositions(CTreeModel& rModel)
{
    constexpr size_t nStride = (sizeof(SSkinVertex) + sizeof(SSkinVertexExtra)) / 4;
    constexpr size_t nPosition = offsetof(SSkinVertex, m_vPosition) / 4;
    std::vector<std::pair<std::string, std::vector<float>>> vSkins;
    for (const SVertexWordsSkin& rSkin : CollectVertexWords(rModel))
    {
        std::vector<float> vPositions;
        // The bound admits only complete slots, and an empty skin yields an empty position list.
        for (size_t i = 0; i + nStride <= rSkin.m_vWords.size(); i += nStride)
            for (size_t k = 0; k < 3; ++k)
            {
                float f = 0.0f;
                // The stored word holds the float's bits; copying them restores the value, where a
                // plain conversion would treat them as an integer.
                std::memcpy(&f, &rSkin.m_vWords[i + nPosition + k], 4);
                vPositions.push_back(f);
            }
        vSkins.emplace_back(rSkin.m_strWhere, std::move(vPositions));
    }
    // Sorts by description, then by the positions themselves, so skins sharing a description do
    // not depend on the order in which they were collected.
    std::sort(vSkins.begin(), vSkins.end());
    return vSkins;
}
