// A model file whose data passes the load limit (a small gzip stream that expands into far more text
// than any model holds) is refused as invalid or corrupt before it is parsed; the open model stays.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/file/ModelFile.h"

#include <QFileInfo>

namespace
{
class ModelFileLoadLimitTest : public CTreeDocumentTestBase
{
  protected:
    void TearDown() override
    {
        EyeXMLInterface::SetLoadLimit(EyeXMLInterface::c_nDefaultLoadLimit);
        CTreeDocumentTestBase::TearDown();
    }
};

TEST_F(ModelFileLoadLimitTest, FileExpandingBeyondTheLimitIsInvalidOrCorrupt)
{
    BuildRichModel(*m_pDocument);
    const std::string strPath = Path("rich.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const size_t nGeneratorCount = Model().m_vGenerators.size();

    // The other document holds a model of its own that every refused read must leave as it is.
    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_NE(AddGenerator(rOther, "Branch", rOther.m_cTreeModel.FindTreeGenerator(), "Mine"), nullptr);
    const size_t nOtherCount = rOther.m_cTreeModel.m_vGenerators.size();

    // The compressed size is below the text it expands into.
    const size_t nLimit = static_cast<size_t>(QFileInfo(QString::fromStdString(strPath)).size());
    EyeXMLInterface::SetLoadLimit(nLimit);
    {
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(rOther.Open(strPath, false));
        EXPECT_EQ(cOutput.Text(), "<error>XML file '" + strPath + "' holds more than " +
                                      std::to_string(nLimit) +
                                      " bytes of data and was not read.\n<alert>File [" + strPath +
                                      "] is invalid or corrupt.\n");
        EXPECT_FALSE(rOther.ImportFile(strPath, STreeImportOptions()));
    }
    EXPECT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), nOtherCount);
    EXPECT_NE(FindGeneratorByName(rOther, "Mine"), nullptr);

    EyeXMLInterface::SetLoadLimit(EyeXMLInterface::c_nDefaultLoadLimit);
    ASSERT_TRUE(rOther.Open(strPath, false));
    EXPECT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), nGeneratorCount);
    EXPECT_EQ(FindGeneratorByName(rOther, "Mine"), nullptr);
}
} // namespace
