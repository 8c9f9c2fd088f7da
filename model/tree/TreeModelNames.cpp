// Unique names of new scene cameras, forces and generators. One rule for every list: on a clash
// the last space-separated word is counted up when it is a number, otherwise " 2" is appended, and
// the list is searched again from its start.

#include "model/tree/TreeModel.h"

#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/tree/SceneObjectFactory.h"

#include <QString>

#include <algorithm>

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

} // namespace

std::string MakeUniqueSceneName(const std::string& strWanted, const std::vector<std::string>& vTaken)
{
    std::vector<std::string> vWords = SplitWords(strWanted);
    std::string strCandidate = JoinWords(vWords);
    while (std::find(vTaken.begin(), vTaken.end(), strCandidate) != vTaken.end())
    {
        CountUp(vWords);
        strCandidate = JoinWords(vWords);
    }
    return strCandidate;
}

std::string CTreeModel::MakeUniqueObjectName(const std::string& strName, const EyeBase* pSelf) const
{
    // Generators, links and scene objects share one name space: the generation editor and the
    // property bar list them side by side.
    std::vector<std::string> vTaken;
    const auto take = [&](const EyeBase* pObject)
    {
        if (pObject != nullptr && pObject != pSelf)
            vTaken.push_back(pObject->GetName());
    };
    for (CGenerator* pGenerator : m_vGenerators)
        take(pGenerator);
    for (CLink* pLink : m_vLinks)
        take(pLink);
    for (CForceObject* pForce : m_vForces)
        take(pForce);
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnCollisionObject != nullptr)
    {
        for (CCollisionObject* pObject : m_vCollisionObjects)
            take(rTable.m_pfnCollisionObject(pObject));
    }
    if (rTable.m_pfnSceneCameraObject != nullptr)
    {
        for (CSceneCamera* pCamera : m_vSceneCameras)
            take(rTable.m_pfnSceneCameraObject(pCamera));
    }
    return MakeUniqueSceneName(strName, vTaken);
}

std::string CTreeModel::MakeUniqueGeneratorName(const std::string& strName,
                                                const CGenerator* pGenerator) const
{
    std::vector<std::string> vTaken;
    for (CGenerator* pOther : m_vGenerators)
    {
        if (pOther != pGenerator)
            vTaken.push_back(pOther->GetName());
    }
    return MakeUniqueSceneName(strName, vTaken);
}
