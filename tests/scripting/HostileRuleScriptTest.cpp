// A model whose rule script backtracks without end in a pattern match: Lua's own matcher cannot be
// stopped by the script's guard, so opening the model hung, in batch runs too. The model now opens with
// the script's message and the rest of the model in place.

#include "app/RuleScript.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "support/AddressSpaceBound.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{
class HostileRuleScriptTest : public CTreeDocumentTestBase
{
};
} // namespace

TEST_F(HostileRuleScriptTest, AModelWhoseScriptBacktracksWithoutEndOpensWithTheMessage)
{
    ASSERT_NE(AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk"), nullptr);
    CModelRuleScript* pRules = Model().m_pRuleScript;
    ASSERT_NE(pRules, nullptr);
    // Stored without running it here.
    pRules->m_strScript =
        "rule('height', 1)\nlocal s = string.rep('a', 30000)\nlocal n = s:find('(.-)(.-)(.-)b')";
    const std::string strPath = Path("hostile rules.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    auto Open = [&](CTreeDocument& rDocument)
    {
        m_pApp->m_pDocument = &rDocument;
        const bool bOpened = rDocument.Open(strPath, true);
        m_pApp->m_pDocument = m_pDocument.get();
        return bOpened;
    };
    // Several times the second the bounded match takes on a loaded machine.
    ASSERT_TRUE(RunsWithinAddressSpace(size_t(1) << 30,
                                       [&]()
                                       {
                                           alarm(60);
                                           if (!Open(NewDocument()))
                                               _exit(4);
                                       }))
        << "opening the model did not end";
    CTreeDocument& rOther = NewDocument();
    ASSERT_TRUE(Open(rOther));
    const CRuleScript* pRead = dynamic_cast<const CRuleScript*>(rOther.m_cTreeModel.m_pRuleScript);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_strScript, pRules->m_strScript);
    ASSERT_EQ(pRead->m_setMessages.size(), 1u);
    EXPECT_NE(pRead->m_setMessages.begin()->find("line 3:"), std::string::npos)
        << *pRead->m_setMessages.begin();
    EXPECT_NE(pRead->m_setMessages.begin()->find("pattern matching takes too long"), std::string::npos)
        << *pRead->m_setMessages.begin();
    bool bTrunk = false;
    for (const CGenerator* pGenerator : rOther.m_cTreeModel.m_vGenerators)
        bTrunk = bTrunk || pGenerator->GetName() == "Trunk";
    EXPECT_TRUE(bTrunk) << "the rest of the model is read";
}
