// Unique names of new scene cameras, forces and generators. One rule for all three lists: on a clash
// the last space-separated word is counted up when it is a number, otherwise " 2" is appended, and
// the list is searched again from its start.

#include "model/tree/TreeModel.h"

#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Splits at every space; empty words are kept, so joining with single spaces gives the text back.
std::vector<std::string> SplitWords(const std::string& strText)
{
    std::vector<std::string> vWords;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nSpace = strText.find(' ', nStart);
        if (nSpace == std::string::npos)
        {
            vWords.push_back(strText.substr(nStart));
            return vWords;
        }
        vWords.push_back(strText.substr(nStart, nSpace - nStart));
        nStart = nSpace + 1;
    }
}

std::string JoinWords(const std::vector<std::string>& vWords)
{
    std::string strText;
    for (size_t i = 0; i < vWords.size(); ++i)
    {
        if (i > 0)
            strText += ' ';
        strText += vWords[i];
    }
    return strText;
}

// The next candidate after a clash.
void CountUp(std::vector<std::string>& vWords)
{
    bool bNumber = false;
    const int nValue = QString::fromStdString(vWords.back()).toInt(&bNumber, 10);
    if (bNumber)
        vWords.back() = std::to_string(static_cast<int64_t>(nValue) + 1);
    else
        vWords.push_back("2");
}

// pSelf (may be null) is the object being named: its own name is no clash.
template <typename TObject>
std::string MakeUniqueName(const std::string& strWanted, const std::vector<TObject*>& vObjects,
                           const TObject* pSelf)
{
    std::vector<std::string> vWords = SplitWords(strWanted);
    std::string strCandidate = JoinWords(vWords);
    for (size_t i = 0; i < vObjects.size();)
    {
        TObject* pObject = vObjects[i];
        if (pObject == pSelf || pObject->GetName() != strCandidate)
        {
            ++i;
            continue;
        }
        CountUp(vWords);
        strCandidate = JoinWords(vWords);
        i = 0;
    }
    return strCandidate;
}
} // namespace

std::string CTreeModel::MakeUniqueForceName(const std::string& strName, const CForceObject* pForce) const
{
    return MakeUniqueName<CForceObject>(strName, m_vForces, pForce);
}

std::string CTreeModel::MakeUniqueGeneratorName(const std::string& strName,
                                                const CGenerator* pGenerator) const
{
    return MakeUniqueName<CGenerator>(strName, m_vGenerators, pGenerator);
}
