// Values no compute should trust: NaN, infinite and huge curve values on a branch generator (as a
// damaged or hostile model file carries them) are computed through the whole model and leave finite
// geometry of a bounded size; a model file with such values exports from the command line or ends with
// a message, never a crash.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <limits>
#include <string>

using namespace BranchTest;

namespace
{
constexpr float c_fNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float c_fInf = std::numeric_limits<float>::infinity();

struct SHostileCase
{
    const char* szProperty;
    float fValue;
};

// Every property whose value reaches a float-to-int conversion of the branch compute, with values that
// would give a NaN or out-of-range conversion. (Values that ask for unbounded geometry, such as an
// infinite radial segment count or a radius of the largest float, belong to the memory budget and are
// not listed here.)
const SHostileCase c_aHostileCases[] = {
    {"Spine:Noise:Early:Turbulence", c_fInf},
    {"Spine:Noise:Early:Turbulence", c_fNaN},
    {"Spine:Noise:Early:Turbulence", 1e30f},
    {"Spine:Noise:Late:Turbulence", c_fInf},
    {"Spine:Noise:Late:Turbulence", c_fNaN},
    {"Spine:Noise:Late:Turbulence", 3e38f},
    {"Spine:Noise:Early:Amount", c_fNaN},
    {"Spine:Noise:Late:Amount", c_fNaN},
    {"Spine:Jink:+ Relative", c_fInf},
    {"Spine:Jink:+ Relative", c_fNaN},
    {"Segments:Length: + Relative", c_fNaN},
    {"Segments:Radial: + Relative", c_fNaN},
    {"Dynamic LOD:Length segments", c_fNaN},
    {"Dynamic LOD:Radial segments", c_fNaN},
    {"Segments:Resolution:Length", c_fNaN},
    {"Vertex Color:Red:Value", c_fNaN},
    {"Vertex Color:Green:Value", c_fInf},
    {"Vertex Color:Blue:Value", -c_fInf},
    {"Physics:Bones", c_fNaN},
    {"Physics:Bones", c_fInf},
    {"Skin:Welding:Offset", c_fNaN},
    {"Skin:Welding:Offset", c_fInf},
    {"UV Mapping:U:Absolute", c_fNaN},
    {"UV Mapping:U:Absolute", c_fInf},
    {"UV Mapping:U:+ Relative", c_fInf},
    {"Spine:Length:Absolute", c_fNaN},
    {"Skin:Radius:Absolute", c_fNaN},
};

bool Finite(const EyeVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The colour channel a "Vertex Color:" row sets (red in the lowest byte), -1 for other rows.
int ColorChannel(const char* szProperty)
{
    const std::string strName(szProperty);
    if (strName.rfind("Vertex Color:", 0) != 0)
        return -1;
    return strName.find(":Red:") != std::string::npos     ? 0
           : strName.find(":Green:") != std::string::npos ? 1
                                                          : 2;
}

// The value under test on the limbs (and, for the spine values, on the trunk too), computed with the
// welded, tiled and coloured limbs that reach every conversion.
TEST(BranchHostileValues, ComputeGivesFiniteBoundedGeometry)
{
    for (const SHostileCase& c : c_aHostileCases)
    {
        SCOPED_TRACE(std::string(c.szProperty) + " = " + std::to_string(c.fValue));
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        SBranchModel::SetInt(pLimbs, "Vertex Color:Red:Style", 0);
        for (CGenerator* pGenerator : {tree.pTrunks, pLimbs})
        {
            ASSERT_NE(SBranchModel::Curve(pGenerator, c.szProperty), nullptr);
            SBranchModel::Curve(pGenerator, c.szProperty)->SetValue(c.fValue);
            pGenerator->EyePropertyContainer::Update();
        }
        tree.Compute();
        // A colour value that is not a number packs as a 0 channel; an infinite one is clamped to the
        // channel's range.
        const int nChannel = ColorChannel(c.szProperty);
        const uint32_t uiExpectedChannel = std::isnan(c.fValue) || c.fValue < 0.0f ? 0u : 255u;
        size_t nVertices = 0, nNotFinite = 0, nOutside = 0, nWrongColor = 0;
        for (CGenerator* pGenerator : {tree.pTrunks, pLimbs})
            for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
                for (const CSkin* pSkin : {&pNode->m_sLod0.m_cSkin0, &pNode->m_sLod0.m_cSkin1})
                {
                    nVertices += pSkin->m_uiNumVertices;
                    for (uint32_t i = 0; i < pSkin->m_uiNumIndices; ++i)
                        nOutside += pSkin->m_pIndices[i] < pSkin->m_uiNumVertices ? 0 : 1;
                    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    {
                        nNotFinite += Finite(pSkin->m_pVertices[i].m_vPosition) ? 0 : 1;
                        const uint32_t uiColor = pSkin->m_pVertices[i].m_uiColor;
                        if (nChannel >= 0 && ((uiColor >> (8 * nChannel)) & 0xFFu) != uiExpectedChannel)
                            ++nWrongColor;
                    }
                }
        EXPECT_EQ(nOutside, 0u);
        EXPECT_EQ(nNotFinite, 0u);
        EXPECT_EQ(nWrongColor, 0u);
        if (nChannel >= 0)
        {
            EXPECT_GT(nVertices, 0u);
        }
        EXPECT_LT(nVertices, 2000000u);
    }
}

class BranchHostileFile : public CTreeDocumentTestBase
{
};

// A model file written by the program, with the values of a curve replaced in its text: huge values a
// float cannot hold (they read as infinity) and the largest float. The command-line export ends normally,
// either with status 0 and a readable OBJ of finite vertices, or with a non-zero status and a tagged
// message naming the problem.
TEST_F(BranchHostileFile, CommandLineExportEndsWithAnExportOrAMessage)
{
    CGenerator* pTrunks = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunks, nullptr);
    CGenerator* pLimbs = AddGenerator("Branch", pTrunks, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    // A marker value that appears nowhere else in the file.
    const float fMarker = 0.8173828125f;
    const std::string strMarker = "0.8173828125";
    for (CGenerator* pGenerator : {pTrunks, pLimbs})
        for (const char* szName : {"Spine:Noise:Early:Turbulence", "Spine:Noise:Late:Turbulence"})
        {
            ASSERT_NE(SBranchModel::Curve(pGenerator, szName), nullptr);
            SBranchModel::Curve(pGenerator, szName)->SetValue(fMarker);
            pGenerator->EyePropertyContainer::Update();
        }
    const std::string strPath = Path("plain.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    ASSERT_NE(strText.find(strMarker), std::string::npos);

    for (const char* szValue : {"1e308", "-1e308", "3.4028235e38", "1e39"})
    {
        SCOPED_TRACE(szValue);
        std::string strHostile = strText;
        size_t nReplaced = 0;
        for (size_t n = strHostile.find(strMarker); n != std::string::npos; n = strHostile.find(strMarker, n))
        {
            strHostile.replace(n, strMarker.size(), szValue);
            n += std::strlen(szValue);
            ++nReplaced;
        }
        ASSERT_GE(nReplaced, 4u);
        const std::string strModel = Path("hostile.gxm");
        const std::string strOut = Path("hostile.obj");
        QFile::remove(QString::fromStdString(strOut));
        {
            QFile cFile(QString::fromStdString(strModel));
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cFile.write(strHostile.data(), static_cast<qint64>(strHostile.size()));
        }
        QProcess cProcess;
        QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
        cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
        cEnvironment.insert("XDG_CONFIG_HOME", QString::fromStdString(Path("settings")));
        cProcess.setProcessEnvironment(cEnvironment);
        cProcess.setProcessChannelMode(QProcess::MergedChannels);
        cProcess.start(QCoreApplication::applicationDirPath() + "/grovix",
                       {QString::fromStdString(strModel), "-export", QString::fromStdString(strOut)});
        ASSERT_TRUE(cProcess.waitForStarted(10000));
        const bool bFinished = cProcess.waitForFinished(240000);
        if (!bFinished)
            cProcess.kill();
        const std::string strOutput = cProcess.readAll().toStdString();
        ASSERT_TRUE(bFinished) << strOutput;
        ASSERT_EQ(cProcess.exitStatus(), QProcess::NormalExit) << strOutput;
        if (cProcess.exitCode() == 0)
        {
            // An export: a readable OBJ with vertices, every coordinate finite.
            QFile cObj(QString::fromStdString(strOut));
            ASSERT_TRUE(cObj.open(QIODevice::ReadOnly | QIODevice::Text)) << strOutput;
            size_t nVertices = 0, nNotFinite = 0;
            while (!cObj.atEnd())
            {
                const QByteArray aLine = cObj.readLine();
                if (!aLine.startsWith("v "))
                    continue;
                ++nVertices;
                const QList<QByteArray> vWords = aLine.simplified().split(' ');
                for (int i = 1; i < vWords.size(); ++i)
                {
                    bool bNumber = false;
                    const double d = vWords[i].toDouble(&bNumber);
                    nNotFinite += bNumber && std::isfinite(d) ? 0 : 1;
                }
            }
            EXPECT_GT(nVertices, 0u) << strOutput;
            EXPECT_EQ(nNotFinite, 0u) << strOutput;
        }
        else
        {
            // No export: a tagged message naming the problem (the damaged value or the property).
            bool bNamed = false;
            size_t nStart = 0;
            while (nStart < strOutput.size())
            {
                size_t nEnd = strOutput.find('\n', nStart);
                if (nEnd == std::string::npos)
                    nEnd = strOutput.size();
                const std::string strLine = strOutput.substr(nStart, nEnd - nStart);
                if ((strLine.find("<error>") != std::string::npos ||
                     strLine.find("<warning>") != std::string::npos) &&
                    (strLine.find("damaged value") != std::string::npos ||
                     strLine.find("Turbulence") != std::string::npos))
                    bNamed = true;
                nStart = nEnd + 1;
            }
            EXPECT_TRUE(bNamed) << strOutput;
        }
    }
}
} // namespace
