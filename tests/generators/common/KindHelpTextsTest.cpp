// The help texts of the node kinds' rows: every text names a record of the kinds it is written for (a
// misspelt name would leave the row without one, silently) and reaches that record when the kind builds
// its schema. Kinds of a family share one table, whose names each kind has only in part.

#include "generators/common/KindHelpTexts.h"
#include "model/graph/Node.h"
#include "model/graph/NodeFactory.h"
#include "support/GeneratorTestKinds.h"
#include "tests/generators/common/KindRowsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

TEST(KindHelpTexts, EveryTextNamesARecordOfItsKindsAndReachesIt)
{
    std::set<std::string> setWithTexts;
    // Per table (its names in order): the names some kind sharing it has a record of.
    std::map<std::vector<std::string>, std::set<std::string>> mapFound;
    for (const SNodeKindInfo& rKind : CNodeFactory::GetNodeKinds())
    {
        // Texts are kept under the class name without its "C".
        const std::string strKind = rKind.m_strClassName.substr(1);
        const std::vector<SPropertyHelp> vHelp = KindHelpTexts(strKind.c_str());
        if (vHelp.empty())
            continue;
        SCOPED_TRACE(strKind);
        setWithTexts.insert(strKind);
        std::unique_ptr<CNode> pNode(rKind.m_pfnCreate());
        ASSERT_NE(pNode, nullptr);
        pNode->BuildPropertyRecords();
        const TPropertyRecords& vRecords = pNode->GetPropertyRecords();
        std::vector<std::string> vNames;
        for (const SPropertyHelp& rHelp : vHelp)
            vNames.push_back(rHelp.m_szName);
        std::set<std::string>& rFound = mapFound[vNames];
        std::set<std::string> setNamed;
        for (const SPropertyHelp& rHelp : vHelp)
        {
            EXPECT_TRUE(setNamed.insert(rHelp.m_szName).second) << rHelp.m_szName << " has two texts";
            const std::string strText = rHelp.m_szHelp;
            EXPECT_TRUE(!strText.empty() && strText.back() == '.') << rHelp.m_szName << ": " << strText;
            const auto it =
                std::find_if(vRecords.begin(), vRecords.end(),
                             [&](const SPropertyRecord& r) { return r.m_strName == rHelp.m_szName; });
            if (it == vRecords.end())
                continue;
            rFound.insert(rHelp.m_szName);
            EXPECT_EQ(it->m_strHelp, strText) << rHelp.m_szName;
        }
    }
    for (const auto& [vNames, setFound] : mapFound)
        for (const std::string& strName : vNames)
            EXPECT_EQ(setFound.count(strName), 1u)
                << "no kind of the table \"" << vNames.front() << "\" ... has a record \"" << strName << "\"";
    for (const char* szKind : {"BranchNode",
                               "SpineNode",
                               "LeafMeshNode",
                               "BatchedLeafNode",
                               "LeafNode",
                               "FrondNode",
                               "CapNode",
                               "TargetNode",
                               "ProxyNode",
                               "CardNode",
                               "FinNode",
                               "MeshDetailNode",
                               "ZoneNode",
                               "KnotNode",
                               "StartNode",
                               "BranchMeshNode",
                               "CageNode",
                               "DecalNode",
                               "ConversionToolsNode",
                               "StitchNode",
                               "SubDivNode"})
        EXPECT_EQ(setWithTexts.count(szKind), 1u) << szKind << " is registered with its texts";
}

// Kinds whose every record has its meaning written: a row added or renamed without a text shows only
// its label and range in its tool tip.
TEST(KindHelpTexts, EveryRecordOfTheFullyDescribedKindsTellsItsMeaning)
{
    const std::set<std::string> setKinds = {
        "CStitchNode", "CConversionToolsNode", "CBranchMeshNode", "CDecalNode", "CCageNode", "CSubDivNode"};
    std::set<std::string> setSeen;
    for (const SNodeKindInfo& rKind : CNodeFactory::GetNodeKinds())
    {
        if (setKinds.count(rKind.m_strClassName) == 0)
            continue;
        SCOPED_TRACE(rKind.m_strClassName);
        setSeen.insert(rKind.m_strClassName);
        std::unique_ptr<CNode> pNode(rKind.m_pfnCreate());
        ASSERT_NE(pNode, nullptr);
        pNode->BuildPropertyRecords();
        const TPropertyRecords& vRecords = pNode->GetPropertyRecords();
        EXPECT_FALSE(vRecords.empty());
        for (const SPropertyRecord& rRecord : vRecords)
            EXPECT_FALSE(rRecord.m_strHelp.empty()) << "\"" << rRecord.m_strName << "\" has no meaning";
    }
    EXPECT_EQ(setSeen, setKinds);
}

// The seed rows every generator has (the placement's, the forces', each of its kind's own and the button
// that draws them all anew) tell what they vary, in every kind: a kind's seed row is told apart by the
// part of the kind its name gives.
TEST(KindHelpTexts, EverySeedRowOfEveryKindTellsWhatItVaries)
{
    KindRowsTest::CKindRowsApp cApp;
    for (const SNodeKindInfo& rKind : CNodeFactory::GetNodeKinds())
    {
        SCOPED_TRACE(rKind.m_strClassName);
        STestTree tree;
        CNode* pTemplate = rKind.m_pfnCreate();
        ASSERT_NE(pTemplate, nullptr);
        tree.model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&tree.model, pTemplate);
        tree.model.AddGenerator(pGenerator);
        std::set<std::string> setSeeds;
        for (size_t i = 0; i < pGenerator->GetPropertyCount(); ++i)
        {
            const EyeProperty* pProperty = pGenerator->GetProperty(i);
            if (pProperty->GetName().rfind("Random Seeds:", 0) != 0)
                continue;
            setSeeds.insert(pProperty->GetName());
            EXPECT_FALSE(pProperty->GetHelp().empty()) << pProperty->GetName() << " has no meaning";
        }
        for (const char* szRow :
             {"Random Seeds:Generation", "Random Seeds:Forces", "Random Seeds:Randomize all"})
            EXPECT_EQ(setSeeds.count(szRow), 1u) << szRow;
        const std::vector<std::string> vKindSeeds = pTemplate->GetRandomSeedNames();
        for (const std::string& strSeed : vKindSeeds)
        {
            const EyeProperty* pSeed = pGenerator->FindProperty(strSeed);
            ASSERT_NE(pSeed, nullptr) << strSeed;
            const std::string strPart = pSeed->GetLabel().substr(pSeed->GetLabel().rfind(':') + 1);
            EXPECT_NE(pSeed->GetHelp().find(" " + strPart + " "), std::string::npos)
                << strSeed << ": " << pSeed->GetHelp();
        }
    }
}
