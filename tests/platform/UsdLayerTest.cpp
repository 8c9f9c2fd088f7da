// Our USD text-layer writer: small stages written and read back by the tests' own parser of the text
// format (prims, types, attributes with defaults, time samples and connections, relationships,
// metadata, primvars), numbers and strings that must survive the trip, prim paths the
// stage refuses, and files that cannot be written.

#include "platform/usd/UsdStage.h"
#include "support/UsdaReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>

namespace
{
// Turns the stage into text in memory and hands it to the tests' own parser, so writer and reader
// are checked without a file. A parse failure is recorded with the parser's message and the full
// text, but EXPECT does not stop the test: the caller then goes on with whatever part of the layer
// was filled.
SUsdaLayer ParseStage(const CUsdStage& rStage)
{
    SUsdaLayer sLayer;
    std::string strError;
    EXPECT_TRUE(ParseUsda(rStage.ToText(), sLayer, strError)) << strError << "\n" << rStage.ToText();
    return sLayer;
}
} // namespace

TEST(UsdLayer, PrimsAttributesAndRelationshipsReadBack)
{
    CUsdStage cStage;
    cStage.SetMetadata("upAxis", CUsdText::Quoted("Y"));
    cStage.SetMetadata("metersPerUnit", CUsdText::Number(0.3048));
    // The quotes and the line break would end or split a plain quoted string, so this value reads
    // back whole only if the writer escapes them.
    cStage.SetCustomLayerString("Names", "Oak \"Quercus\"\n2");
    CUsdPrim* pMesh = cStage.DefinePrim("/Tree/Trunk", "Mesh");
    ASSERT_NE(pMesh, nullptr);
    const float afPoints[9] = {0, 0, 0, 1, 0, 0, 0, 1.5f, 0};
    // The last argument is the sample time. The second call asks for "points" again and must reach
    // the same attribute, because both samples are later expected under one name. The second
    // sample takes the first two of the three points, so the sizes 3 and 2 also show that the
    // samples are kept apart.
    pMesh->CreateAttribute("points", "point3f[]").Set(CUsdText::FloatArray(afPoints, 3, 3), 0);
    pMesh->CreateAttribute("points", "point3f[]").Set(CUsdText::FloatArray(afPoints, 2, 3), 1);
    pMesh->CreateAttribute("faceVertexCounts", "int[]").Set(CUsdText::IntArray({3}));
    pMesh->CreateAttribute("doubleSided", "bool", true).Set(CUsdText::Bool(true));
    // Set takes ready-made text, so the tuples are written out by hand here. The primvar reads
    // back as "primvars:st" with its interpolation as metadata, and its indices as the separate
    // attribute "primvars:st:indices".
    pMesh->CreatePrimvar("st", "texCoord2f[]", "faceVarying").Set("[(0, 0), (1, 0), (0, 1)]");
    pMesh->PrimvarIndices("st").Set(CUsdText::IntArray({0, 1, 2}));
    // Applied twice on purpose: the schema must be listed once when it is read back.
    pMesh->ApplyApiSchema("MaterialBindingAPI");
    pMesh->ApplyApiSchema("MaterialBindingAPI");
    pMesh->CreateRelationship("material:binding").SetTargets({"/Tree/Materials/Bark"});
    CUsdPrim* pShader = cStage.DefinePrim("/Tree/Materials/Bark/Surface", "Shader");
    pShader->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdPreviewSurface"));
    // This input gets a connection and no value of its own; the target is a property path, with
    // the output's name after the dot.
    pShader->CreateAttribute("inputs:diffuseColor", "color3f")
        .ConnectTo("/Tree/Materials/Bark/Tex.outputs:rgb");
    CUsdPrim* pProto = cStage.DefinePrim("/Tree/Leaf", "Mesh");
    pProto->SetMetadata("instanceable", "true");
    CUsdPrim* pOver = cStage.DefinePrim("/Tree/Hidden", "Scope");
    // Replaces the specifier the prim was defined with, so it must be written as "over" and still
    // keep its place among the children.
    pOver->SetSpecifier("over");

    const SUsdaLayer s = ParseStage(cStage);
    EXPECT_EQ(s.m_mapMetadata.at("upAxis").m_strText, "Y");
    EXPECT_DOUBLE_EQ(s.m_mapMetadata.at("metersPerUnit").m_dNumber, 0.3048);
    EXPECT_EQ(s.m_mapMetadata.at("customLayerData").m_mapEntries.at("Names").m_strText, "Oak \"Quercus\"\n2");
    // Ancestors are defined typeless; children keep their order.
    ASSERT_NE(s.Prim("/Tree"), nullptr);
    EXPECT_EQ(s.Prim("/Tree")->m_strType, "");
    EXPECT_EQ(s.Prim("/Tree")->ChildNames(),
              (std::vector<std::string>{"Trunk", "Materials", "Leaf", "Hidden"}));
    const SUsdaPrim* pTrunk = s.Prim("/Tree/Trunk");
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->m_strType, "Mesh");
    const SUsdaAttribute* pPoints = pTrunk->Attribute("points");
    ASSERT_NE(pPoints, nullptr);
    EXPECT_EQ(pPoints->m_strType, "point3f[]");
    // Values set with a time must not leave a default behind as well.
    EXPECT_FALSE(pPoints->m_bHasDefault);
    ASSERT_EQ(pPoints->m_mapSamples.size(), 2u);
    EXPECT_EQ(pPoints->m_mapSamples.at(0).Size(), 3u);
    EXPECT_EQ(pPoints->m_mapSamples.at(1).Size(), 2u);
    // Size counts tuples, Numbers flattens them: three points give a size of 3 and nine numbers.
    EXPECT_EQ(pPoints->m_mapSamples.at(0).Numbers(), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1.5, 0}));
    EXPECT_TRUE(pTrunk->Attribute("doubleSided")->m_bUniform);
    EXPECT_EQ(pTrunk->Attribute("primvars:st")->m_mapMetadata.at("interpolation").m_strText, "faceVarying");
    EXPECT_EQ(pTrunk->Attribute("primvars:st:indices")->m_sDefault.Numbers(), (std::vector<double>{0, 1, 2}));
    // The parser keeps the list-editing word as part of the metadata key, hence "prepend
    // apiSchemas".
    EXPECT_EQ(pTrunk->m_mapMetadata.at("prepend apiSchemas").Texts(),
              (std::vector<std::string>{"MaterialBindingAPI"}));
    EXPECT_EQ(pTrunk->Relationship("material:binding")->m_vTargets,
              (std::vector<std::string>{"/Tree/Materials/Bark"}));
    const SUsdaAttribute* pInput = s.Prim("/Tree/Materials/Bark/Surface")->Attribute("inputs:diffuseColor");
    ASSERT_NE(pInput, nullptr);
    EXPECT_EQ(pInput->m_vConnections, (std::vector<std::string>{"/Tree/Materials/Bark/Tex.outputs:rgb"}));
    const SUsdaPrim* pLeaf = s.Prim("/Tree/Leaf");
    EXPECT_EQ(pLeaf->m_mapMetadata.at("instanceable").m_strText, "true");
    EXPECT_EQ(s.Prim("/Tree/Hidden")->m_strSpecifier, "over");
}

TEST(UsdLayer, NumbersKeepTheirValueInAnyLocale)
{
    // A locale with a decimal comma must not change the text.
    const std::string strBefore = std::setlocale(LC_NUMERIC, nullptr);
    // The CUsdText calls below run under this locale. If the system does not have it, setlocale
    // changes nothing and the values are still checked in the locale already set.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Picked for the digits they need: fractions with no exact binary form, a tiny exponent, the
    // top of the float range and a negative zero.
    const float afValues[] = {0.1f, -2.5e-8f, 3.4028235e38f, 1.0f / 3.0f, 65504.0f, -0.0f, 123456.7f};
    CUsdStage cStage;
    CUsdPrim* pPrim = cStage.DefinePrim("/A", "Scope");
    pPrim->CreateAttribute("values", "float[]").Set(CUsdText::FloatArray(afValues, std::size(afValues), 1));
    pPrim->CreateAttribute("d", "double").Set(CUsdText::Number(0.1));
    // The locale belongs to the whole process, so it is put back before the text is parsed and
    // before other tests run. strBefore is a copy because a later setlocale call may overwrite the
    // string returned by an earlier one.
    std::setlocale(LC_NUMERIC, strBefore.c_str());
    const SUsdaLayer s = ParseStage(cStage);
    const std::vector<double> v = s.Prim("/A")->Attribute("values")->m_sDefault.Numbers();
    ASSERT_EQ(v.size(), std::size(afValues));
    // The parser yields doubles. Cast back to float they must equal the source exactly, so the
    // writer has to print enough digits; nine significant ones are enough for a float. Negative
    // zero compares equal to zero here.
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(static_cast<float>(v[i]), afValues[i]) << i;
    EXPECT_EQ(s.Prim("/A")->Attribute("d")->m_sDefault.m_dNumber, 0.1);
}

TEST(UsdLayer, InvalidPrimPathsAreRefused)
{
    // A valid path starts with a slash, and each name in it starts with a letter or underscore and
    // goes on with letters, digits or underscores. The refused ones include a relative path, the
    // bare root, empty names, a space, a leading digit, a property path and a letter outside
    // ASCII.
    const std::pair<const char*, bool> aCases[] = {
        {"/Tree", true},     {"/Tree/Leaves_2", true}, {"/_1", true},  {"Tree", false},
        {"/", false},        {"/Tree/", false},        {"//a", false}, {"/Bark Dark", false},
        {"/2Leaves", false}, {"/a/b.c", false},        {"", false},    {"/Tr\xc3\xa9", false}};
    for (const auto& [szPath, bValid] : aCases)
    {
        // A new stage for each path keeps prims of earlier cases from affecting the result. The
        // static check and DefinePrim must agree, with null as the refusal.
        CUsdStage cStage;
        EXPECT_EQ(CUsdStage::IsValidPrimPath(szPath), bValid) << szPath;
        EXPECT_EQ(cStage.DefinePrim(szPath, "Scope") != nullptr, bValid) << szPath;
    }
}

TEST(UsdLayer, SavedFilesAndFilesThatCannotBeWritten)
{
    QTemporaryDir cFolder;
    // A missing folder cannot hold the stage.
    EXPECT_EQ(CUsdStage::CreateNew(cFolder.filePath("none/x.usda").toStdString()), nullptr);
    EXPECT_EQ(CUsdStage::CreateNew(""), nullptr);

    // An earlier file stays whole until the stage is saved, and a discarded stage leaves it.
    const QString strOld = cFolder.filePath("old.usd");
    {
        // The inner block closes the file, so its bytes are on disk before the stage is created on
        // the same path.
        QFile cFile(strOld);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("previous\n");
    }
    std::unique_ptr<CUsdStage> pOld = CUsdStage::CreateNew(strOld.toStdString());
    ASSERT_NE(pOld, nullptr);
    pOld->DefinePrim("/A", "Scope");
    // The prim defined above exists in memory alone, and discarding must drop it without touching
    // the file on disk.
    pOld->Discard();
    QFile cOld(strOld);
    ASSERT_TRUE(cOld.open(QIODevice::ReadOnly));
    EXPECT_EQ(cOld.readAll().toStdString(), "previous\n");

    // A new stage that is discarded leaves no file; a saved one reads back.
    const std::string strNew = cFolder.filePath("new.usda").toStdString();
    std::unique_ptr<CUsdStage> pNew = CUsdStage::CreateNew(strNew);
    ASSERT_NE(pNew, nullptr);
    pNew->Discard();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(strNew)));
    // A discarded stage must not block its path: the same name is taken again, and this time Save
    // creates the file.
    pNew = CUsdStage::CreateNew(strNew);
    pNew->DefinePrim("/Root/Child", "Xform");
    ASSERT_TRUE(pNew->Save());
    SUsdaLayer s;
    std::string strError;
    ASSERT_TRUE(ReadUsdaFile(strNew, s, strError)) << strError;
    EXPECT_EQ(s.Prim("/Root/Child")->m_strType, "Xform");
    // Lists the folder by name and so also catches leftovers: neither the refused "none/x.usda"
    // nor a temporary file of the writer may remain.
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files), (QStringList{"new.usda", "old.usd"}));
}

TEST(UsdLayer, TheParserRejectsDamagedText)
{
    // One kind of damage per text: a wrong version, an unclosed prim, an unclosed array, an
    // attribute given twice, a prim given twice, an unclosed string, a sample time that is no
    // number and an unknown specifier.
    const char* aszTexts[] = {
        "#usda 0.9\n",
        "#usda 1.0\ndef Mesh \"A\"\n{\n",
        "#usda 1.0\ndef Mesh \"A\" {\n int[] a = [1, 2\n}\n",
        "#usda 1.0\ndef \"A\" { float a = 1 float a = 2 }\n",
        "#usda 1.0\ndef \"A\" { }\ndef \"A\" { }\n",
        "#usda 1.0\ndef \"A\" { string s = \"open }\n",
        "#usda 1.0\ndef \"A\" { float a.timeSamples = { x: 1 } }\n",
        "#usda 1.0\nprim \"A\" { }\n",
    };
    for (const char* sz : aszTexts)
    {
        SUsdaLayer s;
        std::string strError;
        EXPECT_FALSE(ParseUsda(sz, s, strError)) << sz;
        // The message must name a line for each kind of damage, including the wrong version in the
        // header.
        EXPECT_NE(strError.find("line "), std::string::npos) << sz;
    }
}
