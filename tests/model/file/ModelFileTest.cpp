// The model file: layout and order of the written document, value encodings, saving and opening again
// without change, and the refusal of missing, foreign and damaged files.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "generators/spine/StartNode.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/Node.h"
#include "model/graph/PlainNodeKind.h"
#include "model/tree/ModelServices.h"
#include "scene/Fan.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Replaces the first match of a literal text; the search knows no patterns. "a1a1" with "1" turned
// into "2" gives "a2a1", and an empty strTo cuts the match out. When strFrom is not in the text,
// the call records a non-fatal failure and returns the text as it came, so a damage case that no
// longer fits the written format shows up as a failure of its own and not as a file that opens
// unexpectedly.
std::string ReplaceFirst(const std::string& strText, const std::string& strFrom, const std::string& strTo)
{
    const size_t nAt = strText.find(strFrom);
    if (nAt == std::string::npos)
    {
        ADD_FAILURE() << "text to damage not found: " << strFrom;
        return strText;
    }
    return strText.substr(0, nAt) + strTo + strText.substr(nAt + strFrom.size());
}

// The text of the first <strElement> element after the first occurrence of strAfter replaced.
std::string ReplaceElementTextAfter(const std::string& strText, const std::string& strAfter,
                                    const std::string& strElement, const std::string& strTo)
{
    // The four positions form a chain: each step searches from the result of the one before, and
    // npos is handed on unchanged, so that one check of nClose at the end covers a missing marker,
    // a missing opening tag and a missing closing tag.
    const size_t nAfter = strText.find(strAfter);
    const size_t nOpen = nAfter == std::string::npos ? nAfter : strText.find("<" + strElement + ">", nAfter);
    // The + 2 counts the two angle brackets. For "GUID" the opening tag "<GUID>" has 4 + 2 = 6
    // characters, so nFrom is the first character of the element's text. The tag must stand
    // without attributes, because the search looks for the name followed directly by the closing
    // bracket.
    const size_t nFrom = nOpen == std::string::npos ? nOpen : nOpen + strElement.size() + 2;
    const size_t nClose = nFrom == std::string::npos ? nFrom : strText.find("</" + strElement + ">", nFrom);
    if (nClose == std::string::npos)
    {
        ADD_FAILURE() << "element to damage not found: " << strElement << " after " << strAfter;
        return strText;
    }
    return strText.substr(0, nFrom) + strTo + strText.substr(nClose);
}

// Here strTo is a regex format string, not literal text: $1 and $2 bring back the captured groups,
// so a case can change what stands between two tags and keep the tags. "$1x0.5$2" writes group 1,
// then x0.5, then group 2. A replacement that begins with a digit would clash with the group
// number, since $10 can be read as group ten.
std::string ReplaceRegex(const std::string& strText, const std::string& strPattern, const std::string& strTo)
{
    const std::regex cPattern(strPattern);
    if (!std::regex_search(strText, cPattern))
        ADD_FAILURE() << "pattern to damage not found: " << strPattern;
    // The flag limits the replacement to the first match. Without it, a damage meant for one
    // record would hit every record of the same form.
    return std::regex_replace(strText, cPattern, strTo, std::regex_constants::format_first_only);
}

// A node kind whose template notes the generators it converted the wind values of.
std::vector<std::string> s_vWindRecovered;
// The class adds just an identity and the recording hook to the plain node kind. Its record goes
// to a list at namespace scope that outlives single documents and cases, so a test has to clear
// the list before the read it wants to observe.
class CWindProbeNode : public TPlainNodeKind<CWindProbeNode>
{
  public:
    // Names are appended without a check for duplicates. A generator converted twice would
    // therefore stand in the list twice and fail a comparison with {"Probe"}.
    void ConfigureGeneratorProperties(CGenerator* pGenerator) override
    {
        s_vWindRecovered.push_back(pGenerator->GetName());
    }

  protected:
    // The identity is a function-local static, so the reference handed out stays valid for the
    // rest of the run. The name in it is the one the test passes to AddGenerator to get a
    // generator of this kind.
    const SNodeKindIdentity& GetIdentity() const override
    {
        static const SNodeKindIdentity s_sIdentity = {
            "WindProbe",
            {0x57, 0x1D, 0x9B, 0x0E, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
            {0x57, 0x1D, 0x9B, 0x0E, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
        return s_sIdentity;
    }
};

// Registers the probe kind with one model. The property records and the index map are built before
// the template is handed over. The writing and the reading model each need their own call, since a
// template is added to a single model. The pointer is not deleted here.
void AddWindProbeTemplate(CTreeModel& rModel)
{
    CNode* pTemplate = new CWindProbeNode;
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    rModel.AddNodeTemplate(pTemplate);
}

// The text with the own GUIDs of link and force records blanked out (their first GUID element; a
// link's ends are SourceGUID and TargetGUID).
std::string WithoutLinkAndForceGuids(const std::string& strText)
{
    // "[\s\S]*?" is used because a dot does not match line breaks, and it is lazy so that the
    // match ends at the record's first GUID element. The inner (Link|Force) is group 2, which
    // makes the closing tag group 3: writing back $1$3 keeps both tags and drops the text between
    // them. "<Links>" is no match, since the bracket has to follow the name directly.
    static const std::regex c_cRecordGuid("(<(Link|Force)>[\\s\\S]*?<GUID>)[^<]*(</GUID>)");
    return std::regex_replace(strText, c_cRecordGuid, "$1$3");
}

// The fixture's own document is the one under test, or the source of the file. Tests that need a
// second one take it from NewDocument and make it the application's current document before they
// open or save with it. Helpers that change the current document put one back before they return.
class ModelFileTest : public CTreeDocumentTestBase
{
  protected:
    // Saves the rich model twice (the second save carries the file's name as title) and answers the path.
    std::string SaveRichModel(const std::string& strName)
    {
        BuildRichModel(*m_pDocument);
        const std::string strPath = Path(strName);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that answers a string.
        EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
        EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
        return strPath;
    }

    // The document as an autosave writes it: file name, title and modified flag stay as they are.
    std::string Snapshot(CTreeDocument& rDocument)
    {
        // The document to write becomes the application's current one for the length of the save,
        // and the previous one is put back afterwards, so a snapshot can be taken in the middle of
        // a test whichever document is current.
        CTreeDocument* pPrevious = m_pApp->m_pDocument;
        m_pApp->m_pDocument = &rDocument;
        // The flag is what keeps the snapshot from changing what it observes: an ordinary save
        // would take over the file name and clear the modified state. The path is the same at each
        // call, so two snapshots differ by neither name nor folder, and the save date is cut from
        // the result because it differs between two saves.
        m_pApp->m_bAutosaving = true;
        const std::string strPath = Path("snapshot.gxb");
        EXPECT_TRUE(rDocument.Save(strPath, false, false));
        m_pApp->m_bAutosaving = false;
        m_pApp->m_pDocument = pPrevious;
        return WithoutSaveDate(ReadDocumentText(strPath));
    }

    // The text of a valid model file written by another document.
    std::string ValidFileText()
    {
        // The file is written by a document of its own, so the fixture's document stays untouched.
        // The compressed file remains on disk as source.gxm, where a test can fetch its raw bytes.
        // Unlike Snapshot, this helper makes the fixture's document current at the end, whatever
        // was current before the call.
        CTreeDocument& rSource = NewDocument();
        m_pApp->m_pDocument = &rSource;
        BuildRichModel(rSource);
        const std::string strPath = Path("source.gxm");
        EXPECT_TRUE(rSource.Save(strPath, false, false));
        m_pApp->m_pDocument = m_pDocument.get();
        return ReadDocumentText(strPath);
    }
};

// The check has two halves. Comparing the two written texts finds values that change on the way,
// but a value that neither the writer nor the reader handles would be missing from both texts and
// compare equal. The field checks further down compare the opened objects with the model in memory
// and cover that gap.
TEST_F(ModelFileTest, SaveOpenSaveGivesTheSameDocument)
{
    const std::string strFirst = SaveRichModel("oak.gxm");
    const std::string strFirstText = ReadDocumentText(strFirst);
    ASSERT_FALSE(strFirstText.empty());

    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strFirst, false));
    EXPECT_FALSE(rOther.m_bModified);
    EXPECT_EQ(rOther.GetFileName(), strFirst);
    // A modified document carries a trailing asterisk in its name, so the plain name also confirms
    // that opening left the document unmodified.
    EXPECT_EQ(rOther.GetName(), "oak.gxm");
    const std::string strSecond = Path("copy.gxm");
    // The copy has another file name and still has to give the same text. The title a save writes
    // is the name the document had before it: "oak.gxm" here, and also "oak.gxm" at the second
    // save of the first file.
    ASSERT_TRUE(rOther.Save(strSecond, false, false));
    // Links and forces are made anew by the read, with GUIDs of their own; everything else is the same.
    const std::string strDifference =
        FirstDifference(WithoutLinkAndForceGuids(WithoutSaveDate(ReadDocumentText(strSecond))),
                        WithoutLinkAndForceGuids(WithoutSaveDate(strFirstText)));
    EXPECT_TRUE(strDifference.empty()) << strDifference;

    // The objects came back with their identities and links.
    CTreeModel& rModel = rOther.m_cTreeModel;
    // The sizes are asserted before the loop, because the loop uses one index for both vectors. It
    // also makes the order of the generators part of the check: the same position must hold the
    // same GUID, name and level.
    ASSERT_EQ(rModel.m_vGenerators.size(), Model().m_vGenerators.size());
    for (size_t i = 0; i < rModel.m_vGenerators.size(); ++i)
    {
        EXPECT_EQ(rModel.m_vGenerators[i]->m_guid, Model().m_vGenerators[i]->m_guid);
        EXPECT_EQ(rModel.m_vGenerators[i]->GetName(), Model().m_vGenerators[i]->GetName());
        EXPECT_EQ(rModel.m_vGenerators[i]->GetLevel(), Model().m_vGenerators[i]->GetLevel());
    }
    // Three links connect the four generators of the rich model. The link at index 1 is followed
    // to both ends, which shows that the stored end GUIDs were resolved to generator objects of
    // the reading model.
    ASSERT_EQ(rModel.m_vLinks.size(), 3u);
    EXPECT_EQ(rModel.m_vLinks[1]->GetParent()->GetName(), "Trunk");
    EXPECT_EQ(rModel.m_vLinks[1]->GetChild()->GetName(), "Limbs");
    // The new link GUIDs are asserted and not just tolerated. They are the reason for blanking
    // these GUIDs before the texts are compared.
    for (size_t i = 0; i < rModel.m_vLinks.size(); ++i)
        EXPECT_NE(rModel.m_vLinks[i]->m_guid, Model().m_vLinks[i]->m_guid) << i;
    EXPECT_TRUE(FindGeneratorByName(rOther, "Twigs")->IsHidden());
    ASSERT_EQ(rModel.m_vForces.size(), 1u);
    EXPECT_EQ(rModel.m_vForces[0]->GetName(), "Wind Gust");
    EXPECT_NE(rModel.m_vForces[0]->m_guid, Model().m_vForces[0]->m_guid);
    EXPECT_EQ(rModel.m_sTimelineData.m_uiCurrentFrame, 17u);
    EXPECT_EQ(rModel.m_sTimelineData.m_strPlaybackFPS, "24");
    // The file holds this value in decimal: 0x1234 is 4096 + 512 + 48 + 4 = 4660, the number the
    // damage test looks for in the DrawFlags element.
    EXPECT_EQ(rModel.m_uiDrawFlags, 0x1234u);
    EXPECT_EQ(rOther.m_mapQuickSaveSettings.at("gx"), "options=1");
    EXPECT_EQ(rOther.FindProperty("Test:Tint")->GetColor(), 0x00FF00FFu);
    EXPECT_EQ(rOther.FindProperty("Test:Note")->GetString(), "bark & <moss>");
    // The file stores this path relative to its folder, as "maps/bark.png". The absolute path
    // expected here is the result of joining it to the folder of the opened file.
    EXPECT_EQ(rOther.FindProperty("Test:Texture")->GetString(), m_cFolder.path().toStdString() + "/maps/bark.png");
    EXPECT_EQ(FindGeneratorByName(rOther, "Limbs")->m_pGenerationSeedProperty->GetInt(), 4242);
    ASSERT_NE(rModel.m_pRootNode, nullptr);
    EXPECT_EQ(rModel.m_pRootNode->m_guid, Model().m_pRootNode->m_guid);
    // The root node's edits.
    ASSERT_EQ(rModel.m_pRootNode->m_vEdits.size(), 2u);
    EXPECT_EQ(rModel.m_pRootNode->m_vEdits[0].GetOffsetFloat(), 1.5f);
    // The edits are reached by index: the position edit is entry 0, and derived value 0 refers to
    // entry 1, the edit with the profile. If the read changed the order of the edits, the counts
    // would still match while these indexes pointed at the wrong entries.
    EXPECT_EQ(rModel.m_pRootNode->m_anEditIndex[CNode::eEditPosition], 0);
    ASSERT_NE(rModel.m_pRootNode->m_vEdits[1].m_pProfile, nullptr);
    EXPECT_EQ(rModel.m_pRootNode->m_vEdits[1].m_pProfile->GetControlPoints().size(), 2u);
    EXPECT_EQ(rModel.m_pRootNode->m_pDerivedValues[0].m_nEditIndex, 1);
    // The pointers are compared, so the root node has to belong to the tree generator of the model
    // just read. An equal generator in another document would not pass.
    EXPECT_EQ(rModel.m_pRootNode->GetGenerator(), rModel.FindTreeGenerator());
}

// A model of many generators whose curve properties carry every kind of curve edit: values and
// variances, several parent levels, single parent curves, profile curves and drawn curves. Its file
// opens to the same model: saved again, it gives the same file.
TEST_F(ModelFileTest, ManyGeneratorsWithCurvesSaveOpenSaveGivesTheSameDocument)
{
    CTreeModel& rModel = Model();
    // The tree generator comes first and each pass of the loop appends one, so at step i the list
    // holds i + 1 entries and the modulo below can neither divide by zero nor run past the end.
    std::vector<CGenerator*> vGenerators = {rModel.FindTreeGenerator()};
    int nEdited = 0;
    for (int i = 0; i < 60; ++i)
    {
        // Spreads the branches over several depths without random numbers. Step 0 gives 0 % 1 = 0,
        // the tree; step 1 gives 7 % 2 = 1, Branch 0; step 3 gives 21 % 4 = 1, Branch 0 again;
        // step 6 gives 42 % 7 = 0, the tree. From there on the index is i - 6, so step 59 hangs
        // its branch below entry 53, Branch 52.
        CGenerator* pParent = vGenerators[static_cast<size_t>(i * 7) % vGenerators.size()];
        CGenerator* pGenerator = AddGenerator("Branch", pParent, "Branch " + std::to_string(i));
        ASSERT_NE(pGenerator, nullptr);
        vGenerators.push_back(pGenerator);
        std::vector<EyeProperty*> vProperties;
        pGenerator->GetProperties(vProperties, false);
        int k = 0;
        for (EyeProperty* pProperty : vProperties)
        {
            // k counts curve properties and nothing else: the || stops before ++k for other kinds.
            // Starting from 1, generator 0 edits curves 5, 10, 15 and so on, generator 1 edits
            // curves 4, 9, 14. Over five generators in a row each curve position gets its turn,
            // while the file stays far smaller than with edits everywhere.
            if (!pProperty->IsSplineProperty() || (++k + i) % 5 != 0)
                continue;
            CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
            // The values depend on both k and i, so a value that lands in the wrong property or
            // generator shows in the comparison. Curve 5 of generator 0 gets 0.125 * 5 = 0.625;
            // the largest possible value is 1.0 + 0.059 = 1.059.
            pCurve->m_fValue = 0.125f * static_cast<float>(k % 9) + 0.001f * static_cast<float>(i);
            if (pCurve->m_bUseVariance)
                pCurve->m_fVariance = 0.1f + 0.01f * static_cast<float>(i % 7);
            pCurve->m_fCohesion = 0.05f * static_cast<float>(k % 3);
            if (pCurve->m_bUseParentCurves)
            {
                // Between one and three levels are asked for. i + k is a multiple of 5 here: a sum
                // of 5 gives 1 + 2 = 3 levels, 10 gives 2 and 15 gives 1. The presets below run
                // from 2 to 4 and differ from level to level, so swapped levels would show.
                pCurve->EnsureParentCurveCount(1 + (i + k) % 3);
                for (size_t nLevel = 0; nLevel < pCurve->m_vParentCurves.size(); ++nLevel)
                    pCurve->m_vParentCurves[nLevel].SetPreset(2 + static_cast<int>(nLevel + k) % 3);
                if ((i + k) % 4 == 0)
                {
                    // Reached when i + k is a multiple of both 5 and 4, thus at 20, 40, 60. The
                    // last level alone is turned into a drawn curve, so at a sum of 20 the first
                    // two levels stay presets and both forms stand in one record. The heights stay
                    // between 0.1 and 0.9, and i shifts the wave so that the curves of different
                    // generators are not the same.
                    std::vector<float> vHeights;
                    // A drawn curve holds 1000 heights.
                    for (int h = 0; h < 1000; ++h)
                        vHeights.push_back(0.5f + 0.4f * std::sin(0.01f * static_cast<float>(h + i)));
                    EXPECT_TRUE(pCurve->m_vParentCurves.back().SetDrawnSamples(vHeights));
                }
            }
            if (pCurve->m_bUseProfileCurve)
                pCurve->GetProfileSpline().SetPreset(2 + (i + k) % 3);
            // The fields above were assigned directly and not through setters, so the change has
            // to be announced by hand once the whole edit is done.
            pCurve->NotifyChanged();
            ++nEdited;
        }
    }
    // Keeps the test from passing with nothing in it: if the curve properties or their flags went
    // away, the loops would edit little and the files would still agree. More than 200 edits over
    // 60 generators means more than three curves per generator on average.
    ASSERT_GT(nEdited, 200);
    // The derived graph flags as the next compute leaves them.
    rModel.RebuildGeneratorOrder();
    const std::string strFirst = Path("many.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    const std::string strFirstText = ReadDocumentText(strFirst);
    // These three checks make sure that drawn curves, parent curves and profile curves reached the
    // file. Without them a writer that left one of these forms out could still give two equal
    // texts.
    ASSERT_NE(strFirstText.find("DrawnCurve"), std::string::npos);
    ASSERT_NE(strFirstText.find("CompoundParentSpline"), std::string::npos);
    ASSERT_NE(strFirstText.find("ProfileSpline"), std::string::npos);

    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strFirst, false));
    // Compared first, so that lost generators are reported by their number and not as a difference
    // somewhere in a very long text.
    ASSERT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), rModel.m_vGenerators.size());
    const std::string strSecond = Path("many-again.gxm");
    ASSERT_TRUE(rOther.Save(strSecond, false, false));
    const std::string strDifference =
        FirstDifference(WithoutLinkAndForceGuids(WithoutSaveDate(ReadDocumentText(strSecond))),
                        WithoutLinkAndForceGuids(WithoutSaveDate(strFirstText)));
    EXPECT_TRUE(strDifference.empty()) << strDifference;
}

// The records of the Properties element found after each marker in turn: the text up to the first
// record, each record (its lines), and the text from the element's closing line on.
struct SPropertyRecordLines
{
    // Ends with the opening line of the Properties element, its line break included.
    std::string m_strBefore;
    // Each record keeps the line breaks of its lines, so records can be reversed, inserted or
    // erased as whole strings and be put together again without separators.
    std::vector<std::string> m_vRecords;
    std::string m_strAfter;

    // Undoes the split: with no edit in between it gives back the original text character for
    // character. That also holds after a failed split, where the whole text stands in m_strBefore
    // and the other two parts are empty.
    std::string Join() const
    {
        std::string strText = m_strBefore;
        for (const std::string& strRecord : m_vRecords)
            strText += strRecord;
        return strText + m_strAfter;
    }
};

// Each marker is searched from the place of the one before, which narrows the search step by step:
// "<Generators>" passes over the earlier sections, then "<Name>Limbs</Name>" finds the generator,
// and the next Properties element is taken. The object must have written such an element of its
// own. When a marker or the element is missing, a failure is recorded and the text comes back
// whole, without records.
SPropertyRecordLines SplitPropertyRecords(const std::string& strText,
                                          const std::vector<std::string>& vMarkers)
{
    SPropertyRecordLines s;
    size_t nAt = 0;
    for (const std::string& strMarker : vMarkers)
        nAt = nAt == std::string::npos ? nAt : strText.find(strMarker, nAt);
    const std::string strOpen = "<Properties>\n";
    const size_t nOpen = nAt == std::string::npos ? nAt : strText.find(strOpen, nAt);
    const size_t nClose = nOpen == std::string::npos ? nOpen : strText.find("</Properties>", nOpen);
    if (nClose == std::string::npos)
    {
        ADD_FAILURE() << "no Properties element after the markers";
        s.m_strBefore = strText;
        return s;
    }
    const size_t nFrom = nOpen + strOpen.size();
    // Goes back from the closing tag to the start of its line, so that the tabs before the tag
    // belong to m_strAfter. For an element without records this is the same place as nFrom, and
    // the body is empty.
    const size_t nTo = strText.rfind('\n', nClose) + 1;
    s.m_strBefore = strText.substr(0, nFrom);
    s.m_strAfter = strText.substr(nTo);
    // A record starts at a line of the first line's indentation that opens an element.
    const std::string strBody = strText.substr(nFrom, nTo - nFrom);
    // The first line of the body sets the depth at which records begin. An empty body gives npos
    // here, but then the loop below does not run.
    const size_t nIndent = strBody.find_first_not_of('\t');
    for (size_t nLine = 0; nLine < strBody.size();)
    {
        const size_t nNewline = strBody.find('\n', nLine);
        const size_t nEnd = nNewline == std::string::npos ? strBody.size() : nNewline + 1;
        // True for a line with exactly nIndent tabs followed by an opening tag. With nIndent = 3,
        // a Property line with three tabs starts a record, its Name line with four tabs does not,
        // and neither does the closing tag with three tabs, because of the slash. The length is
        // compared first, so that the two character reads stay inside the body.
        const bool bStart = nLine + nIndent + 1 < strBody.size() &&
                            strBody.find_first_not_of('\t', nLine) == nLine + nIndent &&
                            strBody[nLine + nIndent] == '<' && strBody[nLine + nIndent + 1] != '/';
        // The second condition opens a record for the first line in every case, so that back()
        // below has an entry to append to.
        if (bStart || s.m_vRecords.empty())
            s.m_vRecords.emplace_back();
        s.m_vRecords.back() += strBody.substr(nLine, nEnd - nLine);
        nLine = nEnd;
    }
    return s;
}

// An object's property records are matched to its properties by name wherever they stand in the file:
// in reverse order they open to the same model, a second record of a name goes to the same property
// (the later value stays), and a record of a name the object has not got is passed over.
TEST_F(ModelFileTest, PropertyRecordsFindTheirPropertiesWhereverTheyStand)
{
    // The wind object's two quality settings (older files named both "Main:Quality") are set apart
    // before the save.
    ASSERT_NE(Model().m_pFan, nullptr);
    const std::vector<std::string> vQualityNames = {"Main:Quality", "Main:Games quality"};
    for (size_t n = 0; n < vQualityNames.size(); ++n)
    {
        EyeProperty* pQuality = Model().m_pFan->FindProperty(vQualityNames[n]);
        ASSERT_NE(pQuality, nullptr) << vQualityNames[n];
        // The two settings get different values, 1 and 0, so that an exchange of the two at the
        // end of the test can be told from a correct assignment.
        pQuality->SetInt(n == 0 ? 1 : 0);
    }
    const std::string strText = ReadDocumentText(SaveRichModel("records-source.gxm"));
    const std::vector<std::string> vLimbs = {"<Generators>", "<Name>Limbs</Name>"};
    const SPropertyRecordLines sLimbs = SplitPropertyRecords(strText, vLimbs);
    // A generator has far more than 50 properties, so a smaller number would mean that the split
    // took the wrong element. It also makes the insertion at the fourth place further down valid.
    ASSERT_GT(sLimbs.m_vRecords.size(), 50u);
    const auto itSeed =
        std::find_if(sLimbs.m_vRecords.begin(), sLimbs.m_vRecords.end(),
                     [](const std::string& strRecord)
                     { return strRecord.find("<Name>Random Seeds:Generation</Name>") != std::string::npos; });
    ASSERT_NE(itSeed, sLimbs.m_vRecords.end());
    ASSERT_NE(itSeed->find("<Value>4242</Value>"), std::string::npos);
    // The unedited record is kept as a text of its own. It is the pattern for the extra records of
    // the cases and is looked for again when the expected file is put together.
    const std::string strSeedRecord = *itSeed;

    struct SCase
    {
        const char* m_szName;
        std::function<void(std::vector<std::string>&)> m_fnEdit;
        int32_t m_nSeed; // the Limbs generation seed after the open
    };
    // Where the two values meet, the position decides. Appended at the end, 77 is read after 4242
    // and stays. Put in front of the reversed records, 77 is read first and is then overwritten by
    // 4242. The lambdas edit a copy of the records, so one case does not see the edits of another.
    const SCase asCases[] = {
        {"records in reverse order", [](std::vector<std::string>& v) { std::reverse(v.begin(), v.end()); },
         4242},
        {"a second record of a name, last",
         [&](std::vector<std::string>& v) { v.push_back(ReplaceFirst(strSeedRecord, "4242", "77")); }, 77},
        {"a second record of a name, first and in reverse order",
         [&](std::vector<std::string>& v)
         {
             std::reverse(v.begin(), v.end());
             v.insert(v.begin(), ReplaceFirst(strSeedRecord, "4242", "77"));
         },
         4242},
        {"a record of a name the generator has not got",
         [&](std::vector<std::string>& v) {
             // The unknown record stands among the known ones and not at the end, so a reader that
             // matched by position, or that stopped at the first unknown name, would get the
             // records after it wrong.
             v.insert(v.begin() + 3,
                      ReplaceFirst(strSeedRecord, "Random Seeds:Generation", "Random Seeds:Nowhere"));
         },
         4242},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        SPropertyRecordLines sEdited = sLimbs;
        sCase.m_fnEdit(sEdited.m_vRecords);
        // The edited file has the name of the first (the document records its file name).
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("edited"))));
        // Written to a folder of its own, so that the file can keep the name "records-source.gxm"
        // without replacing the first file.
        const std::string strEdited = Path("edited/records-source.gxm");
        WriteFileBytes(strEdited, sEdited.Join());
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        ASSERT_TRUE(rOther.Open(strEdited, false));
        CGenerator* pLimbs = FindGeneratorByName(rOther, "Limbs");
        ASSERT_NE(pLimbs, nullptr);
        EXPECT_EQ(pLimbs->m_pGenerationSeedProperty->GetInt(), sCase.m_nSeed);
        // Saved again, the file is the one written first, but for the seed the case changes.
        const std::string strAgain = Path("edited/records-again.gxm");
        // Saved into the folder the file was opened from. The stored relative paths were resolved
        // against that folder, so they are written as the same relative texts as in the first
        // file.
        ASSERT_TRUE(rOther.Save(strAgain, false, false));
        m_pApp->m_pDocument = m_pDocument.get();
        std::string strExpected = strText;
        // When the seed stays 4242, the saved file has to equal the first one in full: the records
        // are back in their own order, and neither a second nor an unknown record was written out.
        // With 77 the original is split once more and the number is changed in the seed record
        // alone.
        if (sCase.m_nSeed != 4242)
        {
            SPropertyRecordLines sExpected = SplitPropertyRecords(strText, vLimbs);
            for (std::string& strRecord : sExpected.m_vRecords)
                if (strRecord == strSeedRecord)
                    strRecord = ReplaceFirst(strRecord, "4242", std::to_string(sCase.m_nSeed));
            strExpected = sExpected.Join();
        }
        const std::string strDifference =
            FirstDifference(WithoutLinkAndForceGuids(WithoutSaveDate(ReadDocumentText(strAgain))),
                            WithoutLinkAndForceGuids(WithoutSaveDate(strExpected)));
        EXPECT_TRUE(strDifference.empty()) << strDifference;
    }
    // The n-th record of a name goes to the n-th property of that name, wherever it stands: with the
    // games quality under the older shared name "Main:Quality" and the wind object's records in
    // reverse order, the two quality settings get each other's values.
    SPropertyRecordLines sFan = SplitPropertyRecords(strText, {"<Fan>"});
    ASSERT_GT(sFan.m_vRecords.size(), 10u);
    std::reverse(sFan.m_vRecords.begin(), sFan.m_vRecords.end());
    // Looked up after the reversal: an iterator taken before it would now point at whichever
    // record has moved to that place.
    const auto itGamesQuality =
        std::find_if(sFan.m_vRecords.begin(), sFan.m_vRecords.end(),
                     [](const std::string& strRecord)
                     { return strRecord.find("<Name>Main:Games quality</Name>") != std::string::npos; });
    ASSERT_NE(itGamesQuality, sFan.m_vRecords.end());
    *itGamesQuality = ReplaceFirst(*itGamesQuality, "Main:Games quality", "Main:Quality");
    const std::string strReversed = Path("edited/records-source.gxm");
    WriteFileBytes(strReversed, sFan.Join());
    CTreeDocument& rReversed = NewDocument();
    m_pApp->m_pDocument = &rReversed;
    ASSERT_TRUE(rReversed.Open(strReversed, false));
    m_pApp->m_pDocument = m_pDocument.get();
    ASSERT_NE(rReversed.m_cTreeModel.m_pFan, nullptr);
    std::vector<int32_t> vReadQualities;
    for (const std::string& strName : vQualityNames)
        vReadQualities.push_back(rReversed.m_cTreeModel.m_pFan->FindProperty(strName)->GetInt());
    // Saved were Main:Quality = 1 and Main:Games quality = 0. In reverse order the games record
    // stands first, now named Main:Quality, and its 0 goes to the first property of that shared
    // name. The record with 1 comes second and goes to the games quality. Hence 0 and 1.
    EXPECT_EQ(vReadQualities, (std::vector<int32_t>{0, 1}));
}

// A table's row count in the file is bound by the records of its Properties element, also when the
// table's record comes first and the records after it are not read yet: as many rows as records open,
// one more is damage.
TEST_F(ModelFileTest, TableRowCountsAreBoundByTheRecordsOfTheirBlock)
{
    const std::string strText = ReadDocumentText(SaveRichModel("rows-source.gxm"));
    const SPropertyRecordLines sLimbs = SplitPropertyRecords(strText, {"<Generators>", "<Name>Limbs</Name>"});
    ASSERT_GT(sLimbs.m_vRecords.size(), 50u);
    const auto itMasks =
        std::find_if(sLimbs.m_vRecords.begin(), sLimbs.m_vRecords.end(),
                     [](const std::string& strRecord)
                     { return strRecord.find("<Name>Generation:Masks</Name>") != std::string::npos; });
    ASSERT_NE(itMasks, sLimbs.m_vRecords.end());
    const std::string strMasks = *itMasks;
    const size_t nRecords = sLimbs.m_vRecords.size();
    // The two values lie on either side of the limit. With 60 records in the element, 60 rows
    // would open and 61 would be refused.
    for (const size_t nRows : {nRecords, nRecords + 1})
    {
        SCOPED_TRACE(nRows);
        SPropertyRecordLines sEdited = sLimbs;
        // itMasks points into sLimbs and must not be used on the copy, so its distance from the
        // start is applied to the copy's own begin(). Erasing before inserting keeps the number of
        // records unchanged, which the limit tested here depends on.
        sEdited.m_vRecords.erase(sEdited.m_vRecords.begin() + (itMasks - sLimbs.m_vRecords.begin()));
        sEdited.m_vRecords.insert(sEdited.m_vRecords.begin(),
                                  ReplaceRegex(strMasks, "<MultiPropertyChildren>[0-9]+</MultiPropertyChildren>",
                                               "<MultiPropertyChildren>" + std::to_string(nRows) +
                                                   "</MultiPropertyChildren>"));
        const std::string strEdited = Path("rows-edited.gxm");
        WriteFileBytes(strEdited, sEdited.Join());
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        const bool bOpened = rOther.Open(strEdited, false);
        // The fixture's document is made current again before the assertion, which would end the
        // test at this point if it failed.
        m_pApp->m_pDocument = m_pDocument.get();
        ASSERT_EQ(bOpened, nRows == nRecords);
        if (bOpened)
        {
            CGenerator* pLimbs = FindGeneratorByName(rOther, "Limbs");
            ASSERT_NE(pLimbs, nullptr);
            ASSERT_NE(pLimbs->m_pMasksProperty, nullptr);
            // The reader has to take over the count it accepted in full, and not cut it down to
            // the number of rows it finds records for.
            EXPECT_EQ(pLimbs->m_pMasksProperty->GetRowCount(), nRows);
        }
    }
}

TEST_F(ModelFileTest, ElementsFollowTheLayoutOrder)
{
    // A new model.
    const std::string strNew = Path("new.gxm");
    ASSERT_TRUE(m_pDocument->Save(strNew, false, false));
    // The names are compared as a vector, so a missing, an additional and a misplaced element all
    // fail. This model has no forces and no links and is no engine file, and the elements for
    // these are absent, not empty.
    const std::vector<std::string> vNewOutline = {"ThumbnailSize",
                                                  "Thumbnail",
                                                  "RecoverWindFromV8",
                                                  "SceneUnitScale",
                                                  "Statistics",
                                                  "TreeInfo",
                                                  "CoreCollisionObjects",
                                                  "GenerateCollisionDialog8",
                                                  "DrawFlags8",
                                                  "QuickSaveSettings2",
                                                  "Window",
                                                  "Light",
                                                  "Fan",
                                                  "Assets",
                                                  "RuleScript",
                                                  "Generators",
                                                  "Nodes"};
    EXPECT_EQ(ChildNames(strNew), vNewOutline);

    // With forces and links, and as an engine file with its block.
    BuildRichModel(*m_pDocument);
    const std::string strRich = Path("rich.gxe");
    // The last argument asks for the engine form, which adds the GXE element. The other saves in
    // these tests pass false. Compared with the 17 elements of the new model, this outline has
    // three more: Forces, Links and GXE.
    ASSERT_TRUE(m_pDocument->Save(strRich, false, true));
    const std::vector<std::string> vRichOutline = {"ThumbnailSize",
                                                   "Thumbnail",
                                                   "RecoverWindFromV8",
                                                   "SceneUnitScale",
                                                   "Statistics",
                                                   "TreeInfo",
                                                   "CoreCollisionObjects",
                                                   "GenerateCollisionDialog8",
                                                   "DrawFlags8",
                                                   "QuickSaveSettings2",
                                                   "Window",
                                                   "Light",
                                                   "Fan",
                                                   "Assets",
                                                   "RuleScript",
                                                   "Forces",
                                                   "Generators",
                                                   "Links",
                                                   "GXE",
                                                   "Nodes"};
    EXPECT_EQ(ChildNames(strRich), vRichOutline);

    // Object records.
    const std::vector<std::string> vGenerator = {"Level", "Name", "GUID", "Hidden", "IsolateHidden", "Extra",
                                                 "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Generators", "Generator"}), vGenerator);
    const std::vector<std::string> vLink = {"SourceGUID", "TargetGUID", "Name",  "GUID",
                                            "Hidden",     "IsolateHidden", "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Links", "Link"}), vLink);
    const std::vector<std::string> vNode = {"GeneratorGUID", "ParentGUID", "Name",  "GUID",
                                            "Hidden",        "IsolateHidden", "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Nodes", "Node"}), vNode);
    const std::vector<std::string> vWindow = {"Name", "GUID", "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Window"}), vWindow);
    EXPECT_EQ(ChildNames(strRich, {"RuleScript"}), vWindow);
    EXPECT_EQ(ChildNames(strRich, {"RuleScript", "Extra"}), (std::vector<std::string>{"Script", "Enabled"}));
    const std::vector<std::string> vLight = {"Name", "GUID", "Hidden", "IsolateHidden", "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Light"}), vLight);
    const std::vector<std::string> vLightExtra = {"UpdatedTo9", "PresetHDRI"};
    EXPECT_EQ(ChildNames(strRich, {"Light", "Extra"}), vLightExtra);
    // The asset library's own record (a new library holds the mask "Terrain") stands before Name, with no Extra.
    const std::vector<std::string> vAssets = {"Mask", "Name", "GUID", "Hidden", "IsolateHidden", "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Assets"}), vAssets);
    const std::vector<std::string> vFan = {"Name", "GUID", "Hidden", "IsolateHidden", "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strRich, {"Fan"}), vFan);
    // An Extra element without children is written for the wind object, as the list above shows.
    // That differs from the asset library, which has no Extra element.
    EXPECT_TRUE(ChildNames(strRich, {"Fan", "Extra"}).empty());
    const std::vector<std::string> vStatistics = {"TotalTriangles", "Bounds"};
    EXPECT_EQ(ChildNames(strRich, {"Statistics"}), vStatistics);
    const std::vector<std::string> vCollision = {"ClearExisting", "Capsules",     "BranchCapsules", "EncompassPercentage",
                                                 "Spheres",       "LeafSpheres",  "LeafEncompassPercentage",
                                                 "SphereLeaves",  "SphereForces", "SphereZones"};
    EXPECT_EQ(ChildNames(strRich, {"GenerateCollisionDialog8"}), vCollision);
    // An entry such as "m_sTimelineData.m_uiEndFrame" is the full name of one element, dot
    // included, and not a path through two. These texts are part of the file format, so they
    // cannot simply follow a renamed member.
    const std::vector<std::string> vModel = {
        "m_sTimelineData.m_bGrowth",        "m_sTimelineData.m_fBranchRate",
        "m_sTimelineData.m_fLeafRate",      "m_sTimelineData.m_fBranchRateGUI",
        "m_sTimelineData.m_fLeafRateGUI",   "m_sTimelineData.m_uiEndFrame",
        "m_sTimelineData.m_uiCurrentFrame", "m_sTimelineData.m_fSeason",
        "m_sTimelineData.m_bSeasonShowDroppedLeaves", "m_sTimelineData.m_bForces",
        "m_sTimelineData.m_nForceIterations", "m_sTimelineData.m_bWind",
        "m_sTimelineData.m_strPlaybackFPS", "SeasonLabels",
        "m_eCollisionQuality",              "GrowthCurve",
        "WindCurve",                        "resolution",
        "clusterplanescale",                "m_bSphericalTests",
        "m_bComputeVertexColors",           "m_eComputeStyle",
        "AtlasAdjustments"};
    EXPECT_EQ(ChildNames(strRich, {"Window", "Extra", "TreeModel"}), vModel);

    // The root element and its attributes; the file is gzip-compressed.
    EyeMasterXMLInterface xml;
    // Reading through the XML class takes care of the compression; the raw bytes are looked at
    // separately below.
    ASSERT_TRUE(xml.Load(strRich));
    EXPECT_EQ(xml.GetName(), "Grovix");
    EXPECT_EQ(xml.ReadStringAttribute("Version", ""), "8");
    // The trailing space belongs to the value. The version test looks for the attribute in exactly
    // this form in order to replace it.
    EXPECT_EQ(xml.ReadStringAttribute("VersionString", ""), "9.3.0 ");
    EXPECT_EQ(xml.ReadStringAttribute("Title", ""), "Grovix Vurudiz 9.3.0 ");
    EXPECT_EQ(xml.ReadStringAttribute("BuildInfo", ""), "Grovix");
    EXPECT_EQ(xml.ReadStringAttribute("OS", ""), "Linux");
    EXPECT_EQ(xml.ReadString("RecoverWindFromV8", ""), "false");
    // Entering a child moves the reader's position, and the reads that follow look below it. The
    // values of the root are therefore read first.
    ASSERT_TRUE(xml.EnterChild("GXE"));
    EXPECT_EQ(xml.ReadString("TextureSaveFormat", ""), "PNG");
    const std::string strBytes = ReadFileBytes(strRich);
    ASSERT_GE(strBytes.size(), 2u);
    // 0x1F 0x8B is the signature of a gzip stream. The casts are needed where char is signed: the
    // byte 0x8B would then be -117 and not equal to 139.
    EXPECT_EQ(static_cast<unsigned char>(strBytes[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(strBytes[1]), 0x8B);
}

TEST_F(ModelFileTest, ThumbnailIsAJpegOfTheStatedSize)
{
    const std::string strPath = Path("thumb.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    // The default of -1 makes a missing element fail the check below just as a size of zero would.
    const int nSize = xml.ReadInt("ThumbnailSize", -1);
    ASSERT_GT(nSize, 0);
    ASSERT_EQ(xml.GetBinaryLength("Thumbnail"), nSize);
    std::vector<unsigned char> vJpeg(static_cast<size_t>(nSize));
    ASSERT_TRUE(xml.ReadBinary("Thumbnail", vJpeg.data(), nSize));
    QImage cImage;
    // The format is named, so a picture in another encoding is refused here even if Qt could read
    // it by looking at its content.
    ASSERT_TRUE(cImage.loadFromData(vJpeg.data(), nSize, "JPG"));
    EXPECT_EQ(cImage.width(), 512);
    EXPECT_EQ(cImage.height(), 512);
}

// A browsed file's picture is read only when its stated size is the size of the data it holds: a file
// that claims more (damaged or made up) is not given a buffer of the size it claims.
TEST_F(ModelFileTest, AStoredThumbnailIsReadOnlyAtTheSizeOfItsData)
{
    const std::string strPath = Path("thumb.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    EyeMasterXMLInterface xmlSaved;
    ASSERT_TRUE(xmlSaved.Load(strPath));
    std::vector<unsigned char> vJpeg;
    ASSERT_TRUE(ReadStoredThumbnail(xmlSaved, vJpeg));
    // Ties the helper to a real file first. The small documents below then show when it refuses.
    EXPECT_EQ(static_cast<int>(vJpeg.size()), xmlSaved.ReadInt("ThumbnailSize", -1));

    // A null pointer leaves the element out altogether, which is not the same as writing it empty.
    // The large size still fits into a 32-bit integer (the limit is 2147483647), so it has to be
    // refused for not matching the four stored bytes and not because the number cannot be parsed.
    const struct
    {
        const char* m_szCase;
        const char* m_szSize;
        const char* m_szData;
    } c_aCases[] = {
        {"size claims more than the data", "2000000000", "AAECAw=="},
        {"size claims less than the data", "2", "AAECAw=="},
        {"no size", nullptr, "AAECAw=="},
        {"no data", "4", nullptr},
        {"negative size", "-4", "AAECAw=="},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        std::string strText = "<Tree>";
        if (c.m_szSize != nullptr)
            strText += std::string("<ThumbnailSize>") + c.m_szSize + "</ThumbnailSize>";
        if (c.m_szData != nullptr)
            strText += std::string("<Thumbnail>") + c.m_szData + "</Thumbnail>";
        strText += "</Tree>";
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(strText));
        xml.GoToBase();
        // The buffer is filled beforehand, so that an empty one afterwards shows that the refused
        // read emptied it. With an empty buffer the check would pass even if nothing touched it.
        vJpeg.assign(3, 1);
        EXPECT_FALSE(ReadStoredThumbnail(xml, vJpeg));
        EXPECT_TRUE(vJpeg.empty());
    }
    // The same four bytes with their size are read.
    EyeMasterXMLInterface xmlRight;
    ASSERT_TRUE(xmlRight.LoadFromString(
        "<Tree><ThumbnailSize>4</ThumbnailSize><Thumbnail>AAECAw==</Thumbnail></Tree>"));
    xmlRight.GoToBase();
    ASSERT_TRUE(ReadStoredThumbnail(xmlRight, vJpeg));
    // The four bytes are the text used in the refused cases, so those were turned down because of
    // the size or a missing element and not because of data that cannot be decoded.
    EXPECT_EQ(vJpeg, (std::vector<unsigned char>{0, 1, 2, 3}));
}

TEST_F(ModelFileTest, AutosaveWritesNoThumbnailAndKeepsTheDocumentState)
{
    // Name, modified flag and title are set by hand, without a save. That gives the state of a
    // document with unsaved changes, whose title is "oak.gxm*".
    m_pDocument->SetFileName(Path("oak.gxm"));
    m_pDocument->m_bModified = true;
    m_pDocument->UpdateTitle();
    m_pApp->m_bAutosaving = true;
    const std::string strBackup = Path("~oak.gxb");
    ASSERT_TRUE(m_pDocument->Save(strBackup, false, false));
    // Taken back straight after the save, because the flag belongs to the application and would
    // turn later saves into autosaves.
    m_pApp->m_bAutosaving = false;
    const std::vector<std::string> vNames = ChildNames(strBackup);
    ASSERT_FALSE(vNames.empty());
    // In an ordinary file ThumbnailSize and Thumbnail stand before this element. Finding it first
    // shows that both are absent.
    EXPECT_EQ(vNames.front(), "RecoverWindFromV8");
    EXPECT_EQ(m_pDocument->GetFileName(), Path("oak.gxm"));
    EXPECT_TRUE(m_pDocument->m_bModified);
    EXPECT_EQ(m_pDocument->GetName(), "oak.gxm*");
}

TEST_F(ModelFileTest, ValuesAreWrittenInTheirEncodings)
{
    BuildRichModel(*m_pDocument);
    // A negative number, so that the sign is part of the check.
    m_pDocument->FindProperty("Test:Count")->SetInt(-7);
    const std::string strPath = Path("values.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    // Returns what stands between the name of a property and the end of its record, taken from the
    // first record of that name. "(missing)" here and "(none)" in the next helper cannot be
    // mistaken for a written value, so a failed comparison tells whether the record or just its
    // value was absent.
    auto Record = [&](const std::string& strName)
    {
        const std::string strOpen = "<Name>" + strName + "</Name>";
        const size_t nAt = strText.find(strOpen);
        if (nAt == std::string::npos)
            return std::string("(missing)");
        const size_t nEnd = strText.find("</Property>", nAt);
        return strText.substr(nAt + strOpen.size(), nEnd - nAt - strOpen.size());
    };
    auto Value = [&](const std::string& strName)
    {
        const std::string strRecord = Record(strName);
        const size_t nAt = strRecord.find("<Value>");
        if (nAt == std::string::npos)
            return std::string("(none)");
        // 7 is the length of "<Value>". The text is returned as it stands in the file, with its
        // escapes, because the encoding is what the test is about.
        return strRecord.substr(nAt + 7, strRecord.find("</Value>") - nAt - 7);
    };
    // Reals as doubles with seventeen digits, colours as "%x", paths relative to the file's folder.
    EXPECT_EQ(Value("Test:Real"), "0.10000000149011612");
    // The colour 0x00FF00FF is written in lower case and without its leading zeros, so six digits
    // remain of eight.
    EXPECT_EQ(Value("Test:Tint"), "ff00ff");
    EXPECT_EQ(Value("Test:Flag"), "true");
    EXPECT_EQ(Value("Test:Count"), "-7");
    EXPECT_EQ(Value("Test:Texture"), "maps/bark.png");
    EXPECT_EQ(Value("Test:Folder"), "maps");
    EXPECT_EQ(Value("Test:Note"), "bark &amp; &lt;moss&gt;");
    // Floats of records with nine digits.
    EXPECT_NE(strText.find("<m_sTimelineData.m_fSeason>0.400000006</m_sTimelineData.m_fSeason>"), std::string::npos);

    // An all-zero colour is one digit; an empty path writes no value and reads back empty.
    m_pDocument->FindProperty("Test:Tint")->SetColor(0);
    m_pDocument->FindProperty("Test:Texture")->SetString(std::string());
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strSecond = ReadDocumentText(strPath);
    // The line break and the tabs are part of the expected text. For the empty path, the closing
    // tag following directly after the Name element is what proves that there is no Value element.
    EXPECT_NE(strSecond.find("<Name>Test:Tint</Name>\n\t\t\t\t<Value>0</Value>"), std::string::npos);
    EXPECT_NE(strSecond.find("<Name>Test:Texture</Name>\n\t\t\t</Property>"), std::string::npos);
    CTreeDocument& rOther = NewDocument();
    // The reading document gets another path first. The empty result then shows that a record
    // without a value resets the property, which a property that was empty from the start could
    // not show.
    rOther.FindProperty("Test:Texture")->SetString("/somewhere/else.png");
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strPath, false));
    EXPECT_EQ(rOther.FindProperty("Test:Texture")->GetString(), "");
}

TEST_F(ModelFileTest, StoredPathsAreResolvedAgainstTheModelsFolder)
{
    struct SCase
    {
        const char* m_szStored;
        std::string m_strExpected;
    };
    const std::string strFolder = m_cFolder.path().toStdString();
    // Relative paths are joined to the model's folder and their "." and ".." parts are worked out,
    // so "maps/../maps/./y.png" becomes "maps/y.png" below it. A drive letter, a leading double
    // slash and a leading slash mark a path as complete, and it stays as stored. A leading
    // asterisk is taken off and the rest is kept, relative as it is.
    const SCase asCases[] = {
        {"maps/x.png", strFolder + "/maps/x.png"},
        {"maps/../maps/./y.png", strFolder + "/maps/y.png"},
        {"C:/trees/z.png", "C:/trees/z.png"},
        {"//server/share/w.png", "//server/share/w.png"},
        {"/absolute/v.png", "/absolute/v.png"},
        {"*kept/as/is.png", "kept/as/is.png"},
    };
    const std::string strValid = Path("paths.gxm");
    ASSERT_TRUE(m_pDocument->Save(strValid, false, false));
    const std::string strText = ReadDocumentText(strValid);
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szStored);
        const std::string strPath = Path("stored.gxm");
        // The value can be inserted right after the name because this document has an empty
        // texture path, for which no Value element is written. With a path set, the record would
        // end up with two.
        WriteFileBytes(strPath, ReplaceFirst(strText, "<Name>Test:Texture</Name>",
                                             std::string("<Name>Test:Texture</Name><Value>") + sCase.m_szStored +
                                                 "</Value>"));
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        ASSERT_TRUE(rOther.Open(strPath, false));
        EXPECT_EQ(rOther.FindProperty("Test:Texture")->GetString(), sCase.m_strExpected);
    }
}

TEST_F(ModelFileTest, ColoursAreReadAsHexadecimal)
{
    struct SCase
    {
        const char* m_szStored;
        uint32_t m_uExpected;
    };
    // A leading "#" is accepted, an empty text means 0, and upper and lower case may be mixed.
    // Eight digits fill the 32 bits exactly; the damage test covers a colour that is longer than
    // that.
    const SCase asCases[] = {{"#ff", 0xFFu}, {"", 0u}, {"FF00ff", 0xFF00FFu}, {"ffffffff", 0xFFFFFFFFu}};
    const std::string strValid = Path("colours.gxm");
    ASSERT_TRUE(m_pDocument->Save(strValid, false, false));
    const std::string strText = ReadDocumentText(strValid);
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szStored);
        const std::string strPath = Path("colour.gxm");
        // A pattern is needed here because a line break and tabs stand between the two elements.
        // The existing Value element is replaced, since a colour is written even when it is 0.
        WriteFileBytes(strPath, ReplaceRegex(strText, "<Name>Test:Tint</Name>\\s*<Value>[^<]*</Value>",
                                             std::string("<Name>Test:Tint</Name><Value>") + sCase.m_szStored +
                                                 "</Value>"));
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        ASSERT_TRUE(rOther.Open(strPath, false));
        EXPECT_EQ(rOther.FindProperty("Test:Tint")->GetColor(), sCase.m_uExpected);
    }
}

TEST_F(ModelFileTest, PlainTextFilesOpenToo)
{
    const std::string strPath = SaveRichModel("oak.gxm");
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    const std::string strPlain = Path("plain.gxm");
    // Passing false writes the XML without compression. The content was loaded from the compressed
    // file, so the two files differ in their packing.
    ASSERT_TRUE(xml.Save(strPlain, false));
    // rfind with position 0 can match at the very start and nowhere else, which makes this a test
    // for how the file begins. It confirms that a plain file is tested before it is opened.
    ASSERT_EQ(ReadFileBytes(strPlain).rfind("<?xml", 0), 0u);
    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strPlain, false));
    EXPECT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), 4u);
}

// Every damaged file is refused with its message, and the open document stays exactly as it was.
TEST_F(ModelFileTest, DamagedFilesAreRefusedAndLeaveTheModelUnchanged)
{
    struct SCase
    {
        const char* m_szName;
        // Gets the uncompressed text and the raw bytes of the same valid file and returns the
        // whole content of the damaged one. The truncation case works on the bytes; cases that
        // edit the text produce an uncompressed file, which opens as well as a compressed one, so
        // the damage is what gets it refused.
        std::function<std::string(const std::string& strText, const std::string& strBytes)> m_fnDamage;
        const char* m_szMessage;
    };
    // Two messages are told apart. "Corrupt" stands for content that cannot be read or holds a
    // damaged value, "not a valid file" for readable XML that has another root element or lacks
    // the window record.
    const char* const c_szCorrupt = "is invalid or corrupt.";
    const char* const c_szForeign = "is not a valid Grovix file.";
    // The damaged numbers are chosen so that a lenient reader would accept them: "1x" would pass
    // as 1, "0,5" as 0, and -120 frames would wrap to 4294967176 in an unsigned field. A row count
    // of 1000000 and a curve count of 4000 are proper numbers and have to be refused because of
    // their size.
    const SCase asCases[] = {
        {"truncated gzip", [](const std::string&, const std::string& b) { return b.substr(0, b.size() / 2); }, c_szCorrupt},
        {"no XML", [](const std::string&, const std::string&) { return std::string("twigs and leaves"); }, c_szCorrupt},
        {"empty file", [](const std::string&, const std::string&) { return std::string(); }, c_szCorrupt},
        {"other root element",
         [](const std::string& t, const std::string&)
         { return ReplaceFirst(ReplaceFirst(t, "<Grovix ", "<Forest "), "</Grovix>", "</Forest>"); },
         c_szForeign},
        {"no window record",
         [](const std::string& t, const std::string&)
         { return ReplaceFirst(ReplaceFirst(t, "<Window>", "<Windex>"), "</Window>", "</Windex>"); },
         c_szForeign},
        {"garbage in a level", [](const std::string& t, const std::string&) { return ReplaceFirst(t, "<Level>1</Level>", "<Level>1x</Level>"); }, c_szCorrupt},
        {"garbage in a real", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Value>0.10000000149011612</Value>", "<Value>0.1.0</Value>"); }, c_szCorrupt},
        {"garbage in an integer", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Value>4242</Value>", "<Value>42z42</Value>"); }, c_szCorrupt},
        {"garbage in a curve point", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<X>0</X>", "<X>zero</X>"); }, c_szCorrupt},
        {"garbage in the last number of a curve point", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Length>0</Length>", "<Length>0..</Length>"); }, c_szCorrupt},
        {"garbage in a curve's variance", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Variance>0</Variance>", "<Variance>0,5</Variance>"); }, c_szCorrupt},
        {"garbage in a curve's integer", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<ForceBehaviorID>-1</ForceBehaviorID>", "<ForceBehaviorID>-1q</ForceBehaviorID>"); }, c_szCorrupt},
        {"garbage in the scene unit", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<SceneUnitScale>6</SceneUnitScale>", "<SceneUnitScale>six</SceneUnitScale>"); }, c_szCorrupt},
        {"garbage in the draw flags", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<DrawFlags>4660</DrawFlags>", "<DrawFlags>0x</DrawFlags>"); }, c_szCorrupt},
        {"garbage in a timeline value", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<m_sTimelineData.m_fSeason>0.400000006<", "<m_sTimelineData.m_fSeason>nan<"); }, c_szCorrupt},
        {"damaged colour", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Value>ff00ff</Value>", "<Value>ff00zz</Value>"); }, c_szCorrupt},
        {"colour of more than 32 bits", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Value>ff00ff</Value>", "<Value>ff00ff00ff</Value>"); }, c_szCorrupt},
        {"absurd row count", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<MultiPropertyChildren>0</MultiPropertyChildren>", "<MultiPropertyChildren>1000000</MultiPropertyChildren>"); }, c_szCorrupt},
        {"negative row count", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<MultiPropertyChildren>0</MultiPropertyChildren>", "<MultiPropertyChildren>-3</MultiPropertyChildren>"); }, c_szCorrupt},
        {"absurd curve count", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<CompoundParentSpline Count=\"1\">", "<CompoundParentSpline Count=\"4000\">"); }, c_szCorrupt},
        {"damaged control point", [](const std::string& t, const std::string&)
         { return ReplaceRegex(t, "(<ControlPoint>\\s*<X>)[^<]*(</X>)", "$1x0.5$2"); }, c_szCorrupt},
        {"damaged number of a curve record", [](const std::string& t, const std::string&)
         { return ReplaceRegex(t, "(<SplineProperty>[^]*?<Distribution>)[^<]*(</Distribution>)", "$1uniform$2"); }, c_szCorrupt},
        {"negative frame count", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<m_sTimelineData.m_uiEndFrame>120<", "<m_sTimelineData.m_uiEndFrame>-120<"); }, c_szCorrupt},
        {"thumbnail size beyond its data", [](const std::string& t, const std::string&)
         { return ReplaceRegex(t, "<ThumbnailSize>[0-9]+</ThumbnailSize>", "<ThumbnailSize>99999999</ThumbnailSize>"); }, c_szCorrupt},
        {"damaged GUID", [](const std::string& t, const std::string&)
         { return ReplaceRegex(t, "(<Generator Type=\"Tree\">[^]*?<GUID>)[^<]*(</GUID>)", "$1not-a-guid$2"); }, c_szCorrupt},
        {"no Tree generator", [](const std::string& t, const std::string&)
         { return ReplaceFirst(t, "<Generator Type=\"Tree\">", "<Generator Type=\"NoSuchKind\">"); }, c_szCorrupt},
    };

    const std::string strValid = ValidFileText();
    ASSERT_FALSE(strValid.empty());
    // Available because ValidFileText leaves its compressed file in the test folder under this
    // name.
    const std::string strValidBytes = ReadFileBytes(Path("source.gxm"));
    // The open document: a model of its own with a file name.
    BuildRichModel(*m_pDocument);
    // A generator the file does not have. If a refused open left the content of the file in the
    // document, this name would be gone from the snapshot.
    AddGenerator("Branch", Model().FindTreeGenerator(), "Only here");
    const std::string strCurrent = Path("current.gxm");
    ASSERT_TRUE(m_pDocument->Save(strCurrent, false, false));
    // Set after the save, which would clear it. The test needs a document with both a file name
    // and unsaved changes, in order to see that a refusal keeps both.
    m_pDocument->m_bModified = true;
    m_pDocument->UpdateTitle();
    const std::string strBefore = Snapshot(*m_pDocument);

    // The same open document goes through all the cases in turn, so something left behind by one
    // refusal would also show in the cases after it.
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const std::string strDamaged = Path("damaged.gxm");
        WriteFileBytes(strDamaged, sCase.m_fnDamage(strValid, strValidBytes));
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(strDamaged, true));
        const std::string strMessages = cOutput.Text();
        EXPECT_NE(strMessages.find("<alert>File [" + strDamaged + "] " + sCase.m_szMessage), std::string::npos)
            << strMessages;
        // The GUIDs of links and forces are compared here, not blanked. A read makes them anew, so
        // equal texts show that the former links and forces are still there and were not rebuilt
        // from a copy.
        EXPECT_EQ(Snapshot(*m_pDocument), strBefore);
        EXPECT_EQ(m_pDocument->GetFileName(), strCurrent);
        EXPECT_EQ(m_pDocument->GetName(), "current.gxm*");
        EXPECT_TRUE(m_pDocument->m_bModified);
        // Opening switches computing off and marks the document as loading. A way out of Open that
        // skipped putting these back would leave a model that looks right but no longer updates.
        EXPECT_FALSE(Model().m_bComputeDisabled);
        EXPECT_FALSE(m_pDocument->IsLoading());
        EXPECT_FALSE(m_pDocument->IsLoadingFile());
    }
}

// The damage message of a refused open counts every damaged value once, the header's first: the scene
// unit Open reads before the body, and the thumbnail size checked with the body.
TEST_F(ModelFileTest, RefusedOpensCountEachDamagedValueOnce)
{
    struct SCase
    {
        const char* m_szName;
        // Pairs of old and new text, applied in this order. The order has no influence on the
        // expected message, as the case that names the level first shows.
        std::vector<std::pair<std::string, std::string>> m_vReplacements;
        const char* m_szDamage;
    };
    const std::pair<std::string, std::string> sScale = {"<SceneUnitScale>6</SceneUnitScale>",
                                                        "<SceneUnitScale>six</SceneUnitScale>"};
    const std::pair<std::string, std::string> sLevel = {"<Level>1</Level>", "<Level>1x</Level>"};
    // With both values damaged the message counts 2 and names the scene unit, although the level
    // was replaced first. A count of 3 would mean that the scene unit was counted once by the
    // early read and again with the body. An empty SceneUnitScale element counts as damage, while
    // a file without the element opens.
    const SCase asCases[] = {
        {"scene unit", {sScale}, "1 damaged value(s), the first: SceneUnitScale = \"six\"."},
        {"scene unit and a level",
         {sLevel, sScale},
         "2 damaged value(s), the first: SceneUnitScale = \"six\"."},
        {"a level", {sLevel}, "1 damaged value(s), the first: Level = \"1x\"."},
        {"empty scene unit",
         {{"<SceneUnitScale>6</SceneUnitScale>", "<SceneUnitScale></SceneUnitScale>"}},
         "1 damaged value(s), the first: SceneUnitScale = \"\"."},
    };
    const std::string strValid = ValidFileText();
    ASSERT_FALSE(strValid.empty());
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        std::string strText = strValid;
        for (const auto& [strFrom, strTo] : sCase.m_vReplacements)
        {
            // Stops the test right away, where ReplaceFirst by itself would record a failure and
            // go on to open a file without the damage.
            ASSERT_NE(strText.find(strFrom), std::string::npos) << strFrom;
            strText = ReplaceFirst(strText, strFrom, strTo);
        }
        const std::string strDamaged = Path("damaged.gxm");
        WriteFileBytes(strDamaged, strText);
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(strDamaged, true));
        const std::string strMessages = cOutput.Text();
        EXPECT_NE(strMessages.find(std::string("<error>") + sCase.m_szDamage +
                                   " The open model was left unchanged.\n"),
                  std::string::npos)
            << strMessages;
    }
}

// A file found damaged only in its last records was read into the document up to there: its header
// settings, single objects and generators. The open model comes back as it was, with the very same
// objects, its undo steps and its selection history; a good file then opens over it as into a new
// document.
TEST_F(ModelFileTest, DamageFoundLateInTheReadPutsTheFormerModelBack)
{
    // The file: a model whose header settings, document values and single objects differ from the
    // open document's, with a generator of its own.
    CTreeDocument& rSource = NewDocument();
    m_pApp->m_pDocument = &rSource;
    BuildRichModel(rSource);
    CTreeModel& rSourceModel = rSource.m_cTreeModel;
    AddGenerator(rSource, "Branch", rSourceModel.FindTreeGenerator(), "Only in the file");
    // Each value set from here on differs from the one in the open document: 300 end frames
    // against 120, draw flags 0x4321 against 0x1234, and additional entries in the maps. A setting
    // read before the damage was found and not put back would therefore show in the snapshot.
    rSource.FindProperty("Test:Note")->SetString("from the file");
    rSource.FindProperty("Test:Count")->SetInt(77);
    rSource.FindProperty("Test:Tint")->SetColor(0x123456u);
    rSourceModel.m_sTimelineData.m_uiEndFrame = 300;
    rSourceModel.m_sTimelineData.m_vSeasonLabels = {{"Cold", 0.3f}};
    rSourceModel.m_uiDrawFlags = 0x4321;
    rSourceModel.m_sCollisionGenerationSettings.m_nBranchCapsules = 9;
    rSourceModel.m_mapAtlasAdjustments["leaf"] = SAtlasAdjustment{0.1f, 0.2f, 1.0f, 1.0f, 45.0f, true};
    rSourceModel.m_sModelStatistics.m_cBounds.vMax.z = 12.0f;
    rSource.m_mapQuickSaveSettings["fbx"] = "options=2";
    // The wind object switched the other way.
    EyeDisplayObject* pSourceFan = GetFanObject(rSourceModel.m_pFan);
    ASSERT_NE(pSourceFan, nullptr);
    EyeProperty* pSourceEnabled = pSourceFan->FindProperty("Settings:Enabled");
    ASSERT_NE(pSourceEnabled, nullptr);
    // The switch is turned over relative to its present state, so the difference from the open
    // document does not depend on what the default is.
    pSourceEnabled->SetBool(!pSourceEnabled->GetBool());
    const std::string strSource = Path("late.gxm");
    ASSERT_TRUE(rSource.Save(strSource, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    const std::string strText = ReadDocumentText(strSource);
    ASSERT_FALSE(strText.empty());

    // The open document: its own computed model (nodes below the root) with one undo step and a
    // selection history.
    BuildRichModel(*m_pDocument);
    CGenerator* pOwn = AddGenerator("Branch", Model().FindTreeGenerator(), "Only here");
    ASSERT_NE(pOwn, nullptr);
    // Computing creates the nodes below the root. Without them there would be no descendants whose
    // return could be checked.
    Model().ComputeModel();
    std::vector<EyeDisplayObject*> vNodes;
    Model().m_pRootNode->CollectDescendants(vNodes, false);
    ASSERT_GT(vNodes.size(), 1u);
    // The step is added before the name changes, since it has to hold the former state. Flushing
    // then turns the pending step into one that can be undone. The Undo near the end relies on
    // this order.
    m_pDocument->AddUndo(pOwn, "rename", false);
    pOwn->SetName("Only here, renamed");
    m_pDocument->FlushPendingUndo();
    pOwn->SetSelected(true);
    m_pDocument->UpdateSelectionHistory();
    const std::string strCurrent = Path("current.gxm");
    ASSERT_TRUE(m_pDocument->Save(strCurrent, false, false));
    const std::string strBefore = Snapshot(*m_pDocument);
    // The vectors hold pointers, so comparing them later asks for the very same objects in the
    // same order. A model rebuilt with equal content would pass the snapshot comparison but fail
    // here.
    const std::vector<CGenerator*> vGenerators = Model().m_vGenerators;
    const std::vector<CLink*> vLinks = Model().m_vLinks;
    const std::vector<CForceObject*> vForces = Model().m_vForces;
    CNode* pRoot = Model().m_pRootNode;
    const std::vector<EyeDisplayObject*> vModelChildren = Model().GetChildren();
    const EyeGuid guidModel = Model().m_guid;
    const uint64_t nUndoState = m_pDocument->GetUndoState();
    const size_t nUndoSteps = m_pDocument->m_vUndo.size();
    const size_t nSelectionSteps = m_pDocument->m_vSelectionUndo.size();
    // One step each is asserted, so that the later comparison of sizes has something to lose; with
    // empty lists it would hold even if the read had emptied them.
    ASSERT_EQ(nUndoSteps, 1u);
    ASSERT_EQ(nSelectionSteps, 1u);

    struct SCase
    {
        const char* m_szName;
        std::function<std::string(const std::string&)> m_fnDamage;
    };
    // The places of the damage follow the order of the file: generators, then links, then nodes.
    // The later the damage, the more of the document has been replaced when it is found. The last
    // case damages no value: the read gets to the end, and the missing root node alone leads to
    // the refusal.
    const SCase asCases[] = {
        // The root node's record is the file's last.
        {"GUID of the last node", [](const std::string& t)
         { return ReplaceElementTextAfter(t, "<Node Type=\"Tree\">", "GUID", "not-a-guid"); }},
        {"end of a link", [](const std::string& t) { return ReplaceElementTextAfter(t, "<Link>", "SourceGUID", "%%%"); }},
        {"GUID of the file's own generator", [](const std::string& t)
         { return ReplaceElementTextAfter(t, "<Name>Only in the file</Name>", "GUID", "not-a-guid"); }},
        // Nothing damaged, but no root node: no working model.
        {"no root node", [](const std::string& t)
         {
             const size_t nFrom = t.find("<Nodes>");
             const size_t nTo = t.find("</Nodes>");
             EXPECT_TRUE(nFrom != std::string::npos && nTo != std::string::npos);
             // 8 is the length of "</Nodes>", so the element is cut out with both its tags and
             // what follows stays. When it was not found, the text is returned unchanged, after
             // the expectation above has recorded the failure.
             return nTo == std::string::npos ? t : t.substr(0, nFrom) + t.substr(nTo + 8);
         }},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const std::string strDamaged = Path("damaged-late.gxm");
        WriteFileBytes(strDamaged, sCase.m_fnDamage(strText));
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(strDamaged, false));
        EXPECT_NE(cOutput.Text().find("<alert>File [" + strDamaged + "] is invalid or corrupt."), std::string::npos)
            << cOutput.Text();
        // The snapshot covers what is written to a file. The checks after it cover what is not:
        // the identity of the objects, the parent of the root node, the undo state and the
        // selection history.
        const std::string strDifference = FirstDifference(Snapshot(*m_pDocument), strBefore);
        EXPECT_TRUE(strDifference.empty()) << strDifference;
        EXPECT_EQ(Model().m_vGenerators, vGenerators);
        EXPECT_EQ(Model().m_vLinks, vLinks);
        EXPECT_EQ(Model().m_vForces, vForces);
        EXPECT_EQ(Model().m_pRootNode, pRoot);
        std::vector<EyeDisplayObject*> vNodesAfter;
        pRoot->CollectDescendants(vNodesAfter, false);
        // The nodes are the result of the computation, and the same pointers show that the former
        // ones were kept and not computed again.
        EXPECT_EQ(vNodesAfter, vNodes);
        EXPECT_EQ(Model().GetChildren(), vModelChildren);
        EXPECT_EQ(pRoot->GetParent(), &Model());
        EXPECT_EQ(Model().m_guid, guidModel);
        // 0x1234 is the open document's own value. The file brings 0x4321 in its header part,
        // which is read before the damage is reached.
        EXPECT_EQ(Model().m_uiDrawFlags, 0x1234u);
        EXPECT_EQ(m_pDocument->GetUndoState(), nUndoState);
        EXPECT_EQ(m_pDocument->m_vUndo.size(), nUndoSteps);
        EXPECT_EQ(m_pDocument->m_vSelectionUndo.size(), nSelectionSteps);
        EXPECT_EQ(m_pDocument->GetFileName(), strCurrent);
        EXPECT_FALSE(m_pDocument->IsLoading());
    }

    // The former model's undo step still leads back to its former state.
    m_pDocument->Undo();
    EXPECT_EQ(pOwn->GetName(), "Only here");
    // Leads back to the name "Only here, renamed", the one that must be gone once the good file
    // has been opened.
    m_pDocument->Redo();

    // The good file opens over the document as into a new one.
    ASSERT_TRUE(m_pDocument->Open(strSource, false));
    // An untouched document opens the same file and serves as the measure. Whatever the former
    // model or the refused opens left behind in the used document would show as a difference
    // between the two snapshots.
    CTreeDocument& rFresh = NewDocument();
    m_pApp->m_pDocument = &rFresh;
    ASSERT_TRUE(rFresh.Open(strSource, false));
    // Each read gives links and forces GUIDs of their own, so two opens of one file differ in them
    // and they are blanked in both texts.
    const std::string strFresh = WithoutLinkAndForceGuids(Snapshot(rFresh));
    m_pApp->m_pDocument = m_pDocument.get();
    const std::string strOver = WithoutLinkAndForceGuids(Snapshot(*m_pDocument));
    const std::string strDifference = FirstDifference(strOver, strFresh);
    EXPECT_TRUE(strDifference.empty()) << strDifference;
    EXPECT_NE(FindGeneratorByName(*m_pDocument, "Only in the file"), nullptr);
    EXPECT_EQ(FindGeneratorByName(*m_pDocument, "Only here, renamed"), nullptr);
    EXPECT_EQ(Model().m_uiDrawFlags, 0x4321u);
    // After a successful open the former steps must be gone, since they belong to objects that
    // were replaced.
    EXPECT_TRUE(m_pDocument->m_vUndo.empty());
    EXPECT_TRUE(m_pDocument->m_vSelectionUndo.empty());
    EXPECT_EQ(m_pDocument->FindProperty("Test:Note")->GetString(), "from the file");
    EXPECT_EQ(Model().m_sTimelineData.m_uiEndFrame, 300u);
    EXPECT_EQ(Model().m_sCollisionGenerationSettings.m_nBranchCapsules, 9);
    EXPECT_EQ(m_pDocument->m_mapQuickSaveSettings.count("fbx"), 1u);
}

// Opening stops the leaf-collision pass of the open model (the read replaces the objects it works on),
// and the stop finishes the pass early. A refused file leaves the model as it was: no compute is asked
// for, a pass that was running or due starts again at the next idle step, and the counts of the last
// finished pass stay.
TEST_F(ModelFileTest, RefusedFileLeavesTheStoppedCollisionPassDue)
{
    // The model's thread as the real one behaves: waiting for it finishes its pass.
    class CFinishingCollisionThread : public CModelCollisionThread
    {
      public:
        explicit CFinishingCollisionThread(CTreeModel& rModel) : m_rModel(rModel) {}
        // Starts no real thread, it just sets the flag and counts. The test thus decides when a
        // pass is running, and nothing depends on timing.
        void Start() override
        {
            m_bRunning = true;
            ++m_nStarts;
        }
        bool IsRunning() const override { return m_bRunning; }
        // Returns at once when nothing runs, so that a wait without a pass neither counts as a
        // stop nor finishes anything. The flag is cleared before FinishCollisionPass is called, so
        // the model sees a thread that has ended while it takes over the results.
        void Wait() override
        {
            if (!m_bRunning)
                return;
            m_bRunning = false;
            ++m_nStops;
            m_rModel.FinishCollisionPass();
        }
        CTreeModel& m_rModel;
        bool m_bRunning = false;
        int m_nStarts = 0;
        int m_nStops = 0;
    };

    const std::string strDamaged = Path("damaged-collision.gxm");
    // The damage lies in the node records at the end of the file, so the read has already replaced
    // the model's objects when it is refused.
    WriteFileBytes(strDamaged,
                   ReplaceElementTextAfter(ValidFileText(), "<Node Type=\"Tree\">", "GUID", "not-a-guid"));
    // The open model is computed, with leaf collision on.
    BuildRichModel(*m_pDocument);
    Model().m_eCollisionQuality = 1;
    // The model must be computed and up to date here. Otherwise the later check that no compute is
    // asked for would fail for a reason that has nothing to do with the open.
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_FALSE(Model().m_bNeedsCompute);
    // The model's own thread object is deleted and the test's one put in its place. The test does
    // not delete the new one; from here on the model holds it.
    delete Model().m_pCollisionThread;
    auto* pThread = new CFinishingCollisionThread(Model());
    Model().m_pCollisionThread = pThread;
    // The stop happens only outside batch mode.
    m_pApp->SetBatchMode(false);

    struct SCase
    {
        const char* m_szName;
        bool m_bRunning;
        bool m_bDue;
    };
    // A running pass is stopped and has to be due again. A pass that is due but not started has
    // nothing to stop and has to stay due. A finished one must not be started a second time.
    const SCase asCases[] = {
        {"running", true, true}, {"due, not started", false, true}, {"done", false, false}};
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        pThread->m_bRunning = sCase.m_bRunning;
        pThread->m_nStarts = 0;
        pThread->m_nStops = 0;
        Model().m_bCollisionPassDue = sCase.m_bDue;
        Model().m_bPostComputeDue = true;
        // Two pairs of counts are set to different numbers: 12 and 3 from the last finished pass,
        // 5 and 1 from the pass in progress. Finishing the stopped pass early would put the
        // partial 5 and 1 in place of 12 and 3, so the checks below can tell whether the former
        // counts were put back.
        Model().m_nCollisionRemovedLeafFaces = 12;
        Model().m_nCollisionRemovedFrondFaces = 3;
        // What the stopped pass had counted so far.
        Model().m_nCollisionCullingLeafFaces = 5;
        Model().m_nCollisionCullingFrondFaces = 1;
        {
            CCapturedOutput cOutput(false);
            EXPECT_FALSE(m_pDocument->Open(strDamaged, true));
        }
        // The stop is asked for once when the pass runs and not at all otherwise. Together with
        // the due flag this shows that the pass was interrupted and not just overlooked.
        EXPECT_EQ(pThread->m_nStops, sCase.m_bRunning ? 1 : 0);
        EXPECT_FALSE(pThread->IsRunning());
        EXPECT_FALSE(Model().m_bNeedsCompute);
        EXPECT_EQ(Model().m_bCollisionPassDue, sCase.m_bDue);
        EXPECT_EQ(Model().m_nCollisionRemovedLeafFaces, 12);
        EXPECT_EQ(Model().m_nCollisionRemovedFrondFaces, 3);
        // The next idle step starts the pass again when it was due.
        Model().IdleStep(false);
        // The counter was set to 0 before the open, so a pass started again during the open itself
        // would be counted too and give 2.
        EXPECT_EQ(pThread->m_nStarts, sCase.m_bDue ? 1 : 0);
        // Marks the pass that the idle step started as ended, so that no running pass is left over
        // when the loop and then the test are done.
        pThread->m_bRunning = false;
    }
    // Puts back the mode in which these tests otherwise run.
    m_pApp->SetBatchMode(true);
}

TEST_F(ModelFileTest, MissingAndCompiledFilesAreRefused)
{
    {
        // Each part has a block of its own, so that its capture ends with it and the texts of the
        // parts do not mix.
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(Path("nowhere.gxm"), false));
        EXPECT_NE(cOutput.Text().find("<alert>File [" + Path("nowhere.gxm") + "] cannot be found.\n"), std::string::npos);
    }
    {
        CCapturedOutput cOutput(false);
        // No file of this name was written, and still the message speaks of a compiled model. The
        // extension is therefore judged before the file is looked for.
        EXPECT_FALSE(m_pDocument->Open(Path("oak.gxr"), false));
        const std::string strText = cOutput.Text();
        EXPECT_EQ(strText.rfind("<alert> WARNING:  You have attempted to open a compiled Grovix Model ('.gxr' file).\n", 0), 0u);
        EXPECT_NE(strText.find("'The Grovix Pipeline' for more information."), std::string::npos);
    }
    {
        // The extension test is case-sensitive: the file is looked for and not found.
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(Path("oak.GXR"), false));
        EXPECT_NE(cOutput.Text().find("cannot be found"), std::string::npos);
    }
}

TEST_F(ModelFileTest, VersionsAndSceneUnitsOfOpenedFiles)
{
    struct SCase
    {
        const char* m_szName;
        std::string m_strFrom;
        std::string m_strTo;
        bool m_bNewerAlert;
        bool m_bUnitWarning;
    };
    // The versions are compared as numbers: as texts, "10.0.0" would sort before "9.3.0". The
    // scene units may differ slightly: 6.00005 is off by 0.00005 and passes, 6.0002 is off by
    // 0.0002 and warns. A file that lacks the version or the unit opens without a message.
    const SCase asCases[] = {
        {"newer version", "VersionString=\"9.3.0 \"", "VersionString=\"9.3.1\"", true, false},
        {"much newer version", "VersionString=\"9.3.0 \"", "VersionString=\"10.0.0\"", true, false},
        {"own version", "VersionString=\"9.3.0 \"", "VersionString=\"9.3.0 \"", false, false},
        {"older version", "VersionString=\"9.3.0 \"", "VersionString=\"8.2.0\"", false, false},
        {"no version", "VersionString=\"9.3.0 \"", "", false, false},
        {"scene unit almost equal", "<SceneUnitScale>6</SceneUnitScale>", "<SceneUnitScale>6.00005</SceneUnitScale>", false, false},
        {"scene unit differs", "<SceneUnitScale>6</SceneUnitScale>", "<SceneUnitScale>6.0002</SceneUnitScale>", false, true},
        {"no scene unit", "<SceneUnitScale>6</SceneUnitScale>", "", false, false},
    };
    const std::string strValid = ValidFileText();
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const std::string strPath = Path("version.gxm");
        // An empty replacement takes the attribute or element out. The "own version" case replaces
        // a text by itself, which still checks that the attribute stands in the file in this form.
        WriteFileBytes(strPath, ReplaceFirst(strValid, sCase.m_strFrom, sCase.m_strTo));
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        CCapturedOutput cOutput(false);
        // A newer file loads after the alert.
        EXPECT_TRUE(rOther.Open(strPath, false));
        const std::string strText = cOutput.Text();
        // The search result is compared with the expected flag, so that one statement covers both
        // directions: the alert must appear where it is due and must be absent elsewhere.
        EXPECT_EQ(strText.find("<alert>File [" + strPath + "] was created in a newer version of Grovix and may not load "
                               "correctly.\n") != std::string::npos,
                  sCase.m_bNewerAlert)
            << strText;
        // In batch runs the scene-unit box is a console warning.
        EXPECT_EQ(strText.find("<warning>This file was created with the scene unit [Foot], which is different from the "
                               "current scene unit [Foot].") != std::string::npos,
                  sCase.m_bUnitWarning)
            << strText;
        // Holds for all the cases: a newer version or another unit brings a message, but the model
        // is read in full.
        EXPECT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), 4u);
    }
}

TEST_F(ModelFileTest, SavesWithoutATargetOrDuringAnotherSaveFail)
{
    {
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Save(std::string(), false, false));
        EXPECT_NE(cOutput.Text().find("<alert>There was an error saving to the file []\n"), std::string::npos);
    }
    {
        // Set by hand to stand for a serialization in progress, and taken back below so that the
        // later part of the test fails for its own reason.
        m_pDocument->m_bSerializerBusy = true;
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Save(Path("busy.gxm"), false, false));
        m_pDocument->m_bSerializerBusy = false;
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("<error>Serializer should not be used during another serialization.\n"), std::string::npos);
        EXPECT_NE(strText.find("<alert>There was an error saving to the file [" + Path("busy.gxm") + "]\n"),
                  std::string::npos);
        // The busy check comes before the target is touched, so no empty or partial file is left
        // behind. The next line makes sure the refused save does not leave the document marked as
        // serializing.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("busy.gxm"))));
        EXPECT_FALSE(m_pDocument->IsSerializing());
    }
    {
        // A failed autosave says nothing.
        m_pApp->m_bAutosaving = true;
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Save(std::string(), false, false));
        m_pApp->m_bAutosaving = false;
        EXPECT_EQ(cOutput.Text(), "");
    }
}

TEST_F(ModelFileTest, BackslashesInTheTargetAreWrittenAsSlashes)
{
    ASSERT_TRUE(QDir(m_cFolder.path()).mkdir("sub"));
    // On Linux a backslash is an ordinary character in a file name. Without the conversion a file
    // named "sub\oak.gxm" would appear in the test folder and sub would stay empty.
    const std::string strTarget = m_cFolder.path().toStdString() + "/sub\\oak.gxm";
    ASSERT_TRUE(m_pDocument->Save(strTarget, false, false));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("sub/oak.gxm"))));
    // The conversion concerns the path that is written to. The document keeps the name as it was
    // given, backslash included.
    EXPECT_EQ(m_pDocument->GetFileName(), strTarget);
}

TEST_F(ModelFileTest, SmartSaveLeavesOutNodeNames)
{
    EyeProperty* pEmbed = Model().FindTreeGenerator()->FindProperty("File:Embed geometry");
    ASSERT_NE(pEmbed, nullptr);
    // This property of the tree generator decides the form of the file: when it is off, the save
    // writes the SmartSave element and nodes without names.
    pEmbed->SetBool(false);
    const std::string strPath = Path("smart.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    EXPECT_EQ(xml.ReadString("SmartSave", ""), "true");
    const std::vector<std::string> vNode = {"GeneratorGUID", "ParentGUID", "GUID", "Hidden", "IsolateHidden",
                                            "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strPath, {"Nodes", "Node"}), vNode);
    // The full form names its nodes and has no SmartSave element.
    pEmbed->SetBool(true);
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    ASSERT_TRUE(xml.Load(strPath));
    // The default "(none)" tells an absent element from an empty one, for which the read would not
    // give the default text.
    EXPECT_EQ(xml.ReadString("SmartSave", "(none)"), "(none)");
}

TEST_F(ModelFileTest, TheRuleScriptTravelsWithTheFile)
{
    CModelRuleScript* pRules = Model().m_pRuleScript;
    ASSERT_NE(pRules, nullptr);
    // 2.5 has an exact binary form, so the value read back can be compared without rounding
    // getting in the way.
    pRules->CreateProperty("Rules:height", EyeProperty::eReal, true)->SetReal(2.5);
    // The script contains both kinds of quotes, a line break and angle brackets, which have to
    // come through the XML unchanged.
    pRules->SetScript("rule('height', 1)\nprint(\"<tall>\")");
    pRules->m_bEnabled = false;
    const std::string strPath = Path("rules.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    ASSERT_TRUE(xml.EnterChild("RuleScript"));
    EXPECT_EQ(xml.ReadString("Name", ""), "Rules");
    ASSERT_TRUE(xml.EnterChild("Properties"));
    ASSERT_TRUE(xml.EnterChild("Property"));
    EXPECT_EQ(xml.ReadString("Name", ""), "Rules:height");

    // The reading model's script declares the rule before its value is read.
    CTreeDocument& rOther = NewDocument();
    // Without this declaration the record would be passed over, because a record is matched to the
    // properties that the object already has. The pointer is used again after the open, so the
    // read has to set this property and not replace it.
    EyeProperty* pHeight =
        rOther.m_cTreeModel.m_pRuleScript->CreateProperty("Rules:height", EyeProperty::eReal, true);
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strPath, true));
    m_pApp->m_pDocument = m_pDocument.get();
    const CModelRuleScript* pRead = rOther.m_cTreeModel.m_pRuleScript;
    EXPECT_EQ(pRead->m_strScript, pRules->m_strScript);
    EXPECT_FALSE(pRead->m_bEnabled);
    EXPECT_EQ(pRead->m_guid, pRules->m_guid);
    EXPECT_DOUBLE_EQ(pHeight->GetReal(), 2.5);
}

TEST_F(ModelFileTest, WindOfOldFilesIsRecoveredAfterOpening)
{
    // The kind has to be known here before a generator of it can be added, and once more in each
    // reading model before the file names it.
    AddWindProbeTemplate(Model());
    ASSERT_NE(AddGenerator("WindProbe", Model().FindTreeGenerator(), "Probe"), nullptr);
    // The wind object of an older file keeps its family in "Settings:Algorithm" (4 is the games
    // family, mode 1); its "Settings:Mode" is left at visual effects (0).
    EyeDisplayObject* pWind = GetFanObject(Model().m_pFan);
    ASSERT_NE(pWind, nullptr);
    pWind->FindProperty("Settings:Mode")->SetInt(0);
    EyePropertyValue cAlgorithm;
    cAlgorithm.SetInt(4);
    pWind->FindProperty("Settings:Algorithm")->SetValue(cAlgorithm);
    const std::string strSaved = Path("probe.gxm");
    ASSERT_TRUE(m_pDocument->Save(strSaved, false, false));
    const std::string strText = ReadDocumentText(strSaved);
    // The element as a file of this version holds it. The cases replace it to turn one saved file
    // into an older one.
    const std::string strElement = "<RecoverWindFromV8>false</RecoverWindFromV8>";

    struct SCase
    {
        const char* m_szName;
        std::string m_strReplacement;
        std::vector<std::string> m_vRecovered;
        int m_nWindMode;
    };
    // A missing element is taken the same way as true: the file is older and its wind values are
    // converted. With false nothing is converted, and the mode stays at the stored 0 although the
    // algorithm value 4 is in the file.
    const SCase asCases[] = {
        {"older file without the element", "", {"Probe"}, 1},
        {"marked for recovery", "<RecoverWindFromV8>true</RecoverWindFromV8>", {"Probe"}, 1},
        {"written by this version", strElement, {}, 0},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const std::string strPath = Path("wind.gxm");
        WriteFileBytes(strPath, ReplaceFirst(strText, strElement, sCase.m_strReplacement));
        CTreeDocument& rOther = NewDocument();
        AddWindProbeTemplate(rOther.m_cTreeModel);
        m_pApp->m_pDocument = &rOther;
        // The list is shared by the cases, so without clearing it the names of one case would be
        // found in the next.
        s_vWindRecovered.clear();
        ASSERT_TRUE(rOther.Open(strPath, true));
        EXPECT_EQ(s_vWindRecovered, sCase.m_vRecovered);
        EyeProperty* pMode = GetFanObject(rOther.m_cTreeModel.m_pFan)->FindProperty("Settings:Mode");
        EXPECT_EQ(pMode->GetInt(), sCase.m_nWindMode);
        // An import converts nothing.
        s_vWindRecovered.clear();
        // 3 is neither the stored mode 0 nor the converted mode 1. If the import read the wind
        // object from the file or converted it, the value would change either way.
        pMode->SetInt(3);
        ASSERT_TRUE(rOther.ImportFile(strPath, STreeImportOptions()));
        EXPECT_TRUE(s_vWindRecovered.empty());
        EXPECT_EQ(pMode->GetInt(), 3);
        m_pApp->m_pDocument = m_pDocument.get();
    }
}

TEST_F(ModelFileTest, LegacyCollectionsAreRemovedAfterOpenAndImport)
{
    CAssets* pAssets = Model().GetAssets();
    // AddMesh returns the index of the new mesh, which is used directly to set its flag. "Grove"
    // is a collection and has to disappear on reading; "Rock" is an ordinary embedded mesh and has
    // to stay, which shows that the removal goes by the flag.
    pAssets->GetMeshes()[pAssets->AddMesh("Grove", -1)].m_bCollection = true;
    pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)].m_bEmbedded = true;
    const std::string strPath = Path("collections.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strNote =
        "<note> Legacy Collections have been automatically converted to Geometry Forces. You "
        "may notice differences in the model due to algorithm improvements.\n"
        "<note> Save the model to remove this notice in the future.\n";

    struct SCase
    {
        const char* m_szName;
        std::function<bool(CTreeDocument&)> m_fnRead;
    };
    // Both ways of reading go through the same checks, since the conversion has to follow an
    // import as well as an open.
    const SCase asCases[] = {
        {"open", [&](CTreeDocument& rDocument) { return rDocument.Open(strPath, true); }},
        {"import",
         [&](CTreeDocument& rDocument) { return rDocument.ImportFile(strPath, STreeImportOptions()); }},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(sCase.m_fnRead(rOther));
        const std::vector<std::string> vMeshes = MeshNames(rOther.m_cTreeModel);
        EXPECT_EQ(std::count(vMeshes.begin(), vMeshes.end(), "Grove"), 0);
        EXPECT_EQ(std::count(vMeshes.begin(), vMeshes.end(), "Rock"), 1);
        EXPECT_NE(cOutput.Text().find(strNote), std::string::npos) << cOutput.Text();

        // A model without collections reads without the note.
        const std::string strClean = Path("clean.gxm");
        // The converted model is saved and opened again, which holds the note to its word: after a
        // save it does not appear any more.
        ASSERT_TRUE(rOther.Save(strClean, false, false));
        CCapturedOutput cCleanOutput(false);
        ASSERT_TRUE(rOther.Open(strClean, true));
        EXPECT_EQ(cCleanOutput.Text().find("<note>"), std::string::npos) << cCleanOutput.Text();
        m_pApp->m_pDocument = m_pDocument.get();
    }
}

namespace
{
// A force kind built from a legacy mesh collection: its conversion notes how many collection meshes its
// model's library still holds, and reports that it converted.
std::vector<long> s_vCollectionMeshesAtConversion;
// Stands in for a real force kind and changes nothing. It looks at the library at the moment the
// conversion runs, which makes the order of the two steps after a read visible from outside.
class CLegacyCollectionForce : public CForceObject
{
  public:
    explicit CLegacyCollectionForce(CTreeModel* pModel) : CForceObject(pModel), m_pModel(pModel) {}
    // Returns true whatever it finds, so the note about converted collections has to appear even
    // when the library holds no collection mesh.
    bool ConvertLegacyCollection() override
    {
        const std::vector<CAssets::SMesh>& vMeshes = m_pModel->GetAssets()->GetMeshes();
        s_vCollectionMeshesAtConversion.push_back(std::count_if(
            vMeshes.begin(), vMeshes.end(), [](const CAssets::SMesh& s) { return s.m_bCollection; }));
        return true;
    }

  private:
    CTreeModel* m_pModel;
};

// Puts the scene's force constructor back when the test ends.
class CForceFactoryScope
{
  public:
    // The initializer list saves the present constructor before the body overwrites it. The lambda
    // captures nothing, which is what allows it to be stored as a plain function pointer.
    CForceFactoryScope() : m_pfnPrevious(GetSceneObjectFactories().m_pfnCreateForce)
    {
        GetSceneObjectFactories().m_pfnCreateForce = [](CTreeModel* pModel) -> CForceObject*
        { return new CLegacyCollectionForce(pModel); };
    }
    ~CForceFactoryScope() { GetSceneObjectFactories().m_pfnCreateForce = m_pfnPrevious; }
    // Copying is ruled out because the destructor writes the saved pointer back: a copy would do
    // so a second time, at a moment of its own.
    CForceFactoryScope(const CForceFactoryScope&) = delete;
    CForceFactoryScope& operator=(const CForceFactoryScope&) = delete;

  private:
    CForceObject* (*m_pfnPrevious)(CTreeModel* pModel);
};
} // namespace

TEST_F(ModelFileTest, ForcesConvertTheirCollectionsBeforeTheLibraryDropsItsMeshes)
{
    // Has to exist before the first force is created and until the last file is opened, because
    // the reading document creates its forces through the same constructor.
    CForceFactoryScope cScope;
    const std::string strNote =
        "<note> Legacy Collections have been automatically converted to Geometry Forces. You "
        "may notice differences in the model due to algorithm improvements.\n"
        "<note> Save the model to remove this notice in the future.\n";
    struct SCase
    {
        const char* m_szName;
        bool m_bCollectionMesh;
    };
    const SCase asCases[] = {{"a force converts, the library has no collection mesh", false},
                             {"a force converts and the library has a collection mesh", true}};
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        CTreeDocument& rSource = NewDocument();
        // The cast confirms that the replaced constructor was used. With another kind of force the
        // list of conversions would stay empty for a reason that is hard to see later.
        ASSERT_NE(dynamic_cast<CLegacyCollectionForce*>(rSource.m_cTreeModel.CreateForce(0)), nullptr);
        CAssets* pAssets = rSource.m_cTreeModel.GetAssets();
        CAssets::SMesh& rGrove = pAssets->GetMeshes()[pAssets->AddMesh("Grove", -1)];
        rGrove.m_bCollection = sCase.m_bCollectionMesh;
        // Without the collection flag the mesh is marked as embedded, so both cases save the same
        // mesh name and differ in what kind of mesh it is.
        rGrove.m_bEmbedded = !sCase.m_bCollectionMesh;
        const std::string strPath = Path("legacy.gxm");
        m_pApp->m_pDocument = &rSource;
        ASSERT_TRUE(rSource.Save(strPath, false, false));

        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        // Cleared right before the open, so that the entries checked below come from this read and
        // not from the source document or an earlier case.
        s_vCollectionMeshesAtConversion.clear();
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(rOther.Open(strPath, true));
        // Asserted because back() on an empty vector is undefined.
        ASSERT_FALSE(s_vCollectionMeshesAtConversion.empty());
        // The force saw the library as the file had it: the meshes go only after every force converted.
        EXPECT_EQ(s_vCollectionMeshesAtConversion.back(), sCase.m_bCollectionMesh ? 1 : 0);
        EXPECT_NE(cOutput.Text().find(strNote), std::string::npos) << cOutput.Text();
        const std::vector<std::string> vMeshes = MeshNames(rOther.m_cTreeModel);
        // The result is the reverse of the count seen during the conversion: the collection mesh
        // was still there (1) and is gone afterwards (0), while the embedded mesh was not counted
        // (0) and stays (1).
        EXPECT_EQ(std::count(vMeshes.begin(), vMeshes.end(), "Grove"), sCase.m_bCollectionMesh ? 0 : 1);
        m_pApp->m_pDocument = m_pDocument.get();
    }
}

TEST_F(ModelFileTest, SavingWarnsOfMeshesWhoseFilesAreMissing)
{
    CAssets* pAssets = Model().GetAssets();
    // The reference points into the library's vector of meshes. Adding another mesh can move that
    // vector's content, so the fields of this one are set before "Pebble" is added, and the
    // reference is not used after that.
    CAssets::SMesh& rRock = pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)];
    const std::string strMissing = Path("meshes/rock.obj");
    // A mesh kept in a file of its own that could not be loaded.
    rRock.m_vLods[0].m_strFilename = strMissing;
    rRock.m_vLods[0].m_bLoaded = false;
    pAssets->GetMeshes()[pAssets->AddMesh("Pebble", -1)].m_bEmbedded = true;
    // The warning names the mesh and the path of its file. "Pebble" is embedded, has no file to
    // miss and must not be mentioned.
    const std::string strWarning = "<warning>Unembedded mesh data detected: Rock: " + strMissing + "\n";
    {
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(m_pDocument->Save(Path("rocks.gxm"), false, false));
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find(strWarning), std::string::npos) << strText;
        EXPECT_EQ(strText.find("Pebble"), std::string::npos) << strText;
    }
    CCapturedOutput cOutput(false);
    m_pApp->m_bAutosaving = true;
    // EXPECT and not ASSERT, so that the flag is taken back in the next line even if the save
    // fails. The model still has its missing mesh, so the silence checked below comes from the
    // autosave and not from a lack of anything to report.
    EXPECT_TRUE(m_pDocument->Save(Path("rocks.gxb"), false, false));
    m_pApp->m_bAutosaving = false;
    EXPECT_EQ(cOutput.Text().find("Unembedded"), std::string::npos) << cOutput.Text();
}
} // namespace
