// The mesh converter's property schema: the 37 records, their order in the bar, which generator rows are
// shown and enabled, the action buttons and the change pass that turns changed node values into
// recomputes.

#include "generators/conversion/ConversionToolsNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <cfloat>
#include <iterator>

namespace
{
// Describes the converter's properties in one table and serves them to the property bar. The first
// build turns the table into a schema, which the accessors then hand out by reference. Record
// numbers tie everything together: they index the table, the schema's records and the generator's
// property list, and the bar order is written in them. Row visibility and editability are worked
// out from the generator's current values, while the change pass looks at the node's own
// properties and invalidates node and parent.
constexpr float c_fMax = FLT_MAX;
using C = CConversionToolsNode;

// By record index. 'c' recompute, 'R' refresh the bar, 'P' Boolean kept at node level.
const SKindRecordRow c_aRows[] = {
    {C::eClearance, "Region:Clearance", 'R', 'p', 1.25f, 0.0f, 0.0f, c_fMax, nullptr, nullptr, -1, "c", {}},
    {C::eVScale, "Region:V scale", 'R', 'p', 1.0f, 0.0f, 0.1f, c_fMax, nullptr, nullptr, -1, "c", {}},
    {C::eMode,
     "Region:Mode",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Free", "Aspect ratio restricted"}},
    {C::eAspectRatio,
     "Region:Aspect ratio",
     'R',
     'p',
     0.5f,
     0.0f,
     0.1f,
     c_fMax,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eMaxIterations,
     "Region:Curve Capture:Max iterations",
     'I',
     'p',
     100.0f,
     0.0f,
     0.0f,
     30000.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eBlendSource,
     "Region:Tiling:Blend source",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     3.0f,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"From below", "From above", "Custom point", "disabled"}},
    {C::eTopBlendRange,
     "Region:Tiling:Top:Blend range",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     c_fMax,
     "Max",
     "Max",
     -1,
     "c",
     {}},
    {C::eTopMask, "Region:Tiling:Top:Mask", 'I', 'p', 0.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr, -1, "cP", {}},
    {C::eTopStretch,
     "Region:Tiling:Top:Stretch",
     'R',
     'p',
     0.5f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eTopShift,
     "Region:Tiling:Top:Shift",
     'R',
     'p',
     0.0f,
     0.0f,
     -c_fMax,
     c_fMax,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eTopRepeat,
     "Region:Tiling:Top:Repeat",
     'I',
     'p',
     1.0f,
     0.0f,
     1.0f,
     100000.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eBottomBlendRange,
     "Region:Tiling:Bottom:Blend range",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     c_fMax,
     "Max",
     "Max",
     -1,
     "c",
     {}},
    {C::eBottomMask,
     "Region:Tiling:Bottom:Mask",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     0.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eBottomStretch,
     "Region:Tiling:Bottom:Stretch",
     'R',
     'p',
     0.5f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eBottomShift,
     "Region:Tiling:Bottom:Shift",
     'R',
     'p',
     0.0f,
     0.0f,
     -c_fMax,
     c_fMax,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eBottomRepeat,
     "Region:Tiling:Bottom:Repeat",
     'I',
     'p',
     1.0f,
     0.0f,
     1.0f,
     100000.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eGeometryNormalCapture,
     "Region:Geometry normal capture",
     'R',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eFixedEnabled,
     "Region:Fixed:Enabled",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eFixedMode,
     "Region:Fixed:Mode",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Free", "Aspect ratio restricted"}},
    {C::eFixedAspectRatio,
     "Region:Fixed:Aspect ratio",
     'R',
     'p',
     0.5f,
     0.0f,
     0.1f,
     c_fMax,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::eFixedDistance,
     "Region:Fixed:Distance",
     'R',
     'p',
     1.0f,
     0.0f,
     0.0f,
     c_fMax,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
    {C::ePreviewSize, "Preview:Size", 'R', 'p', 1.0f, 0.0f, 0.1f, 3.0f, nullptr, nullptr, -1, "", {}},
    {C::ePreviewOptions,
     "Preview:Options",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     2.0f,
     nullptr,
     nullptr,
     -1,
     "",
     {"Background & Blends", "Blends only", "Background only"}},
    {C::ePreviewShowTiles,
     "Preview:Show tiles",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eResolution,
     "Actions:Settings:Resolution",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     4.0f,
     nullptr,
     nullptr,
     -1,
     "",
     {"512", "1024", "2048", "4096", "8192"}},
    {C::eSegmentStyle,
     "Actions:Settings:Segment style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "",
     {"Uniform", "Height based"}},
    {C::eTargetPolygons,
     "Actions:Settings:Target polygons",
     'I',
     'p',
     1000.0f,
     0.0f,
     6.0f,
     10000000.0f,
     nullptr,
     nullptr,
     -1,
     "",
     {}},
    {C::eExportMaps,
     "Actions:Export maps...",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eMakeMaterial,
     "Actions:Make new material...",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eConvertToBranch,
     "Actions:Convert to branch...",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eConvertToTrunk,
     "Actions:Convert to trunk...",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eConvertInPlace,
     "Actions:Convert in place...",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cP",
     {}},
    {C::eVertexHeightMap,
     "Actions:Settings:Vertex height map",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "",
     {"In the material's height channel", "In a displacement asset"}},
    {C::eCaptureStyle,
     "Region:Curve Capture:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Fast", "Thorough"}},
    {C::eExtraPoints,
     "Region:Curve Capture:Extra points",
     'I',
     'c',
     0.0f,
     0.0f,
     0.0f,
     30000.0f,
     "Max",
     "Max",
     -1,
     "c",
     {}},
    {C::eRelax,
     "Region:Curve Capture:Relax",
     'I',
     'c',
     0.0f,
     0.0f,
     0.0f,
     30000.0f,
     "Max",
     "Max",
     -1,
     "c",
     {}},
    {C::eHeightLocalization,
     "Region:Tiling:Height localization",
     'R',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {}},
};

// Checks only the number of rows, not their sequence; a row in the wrong place would still compile
// and give its settings to another record.
static_assert(std::size(c_aRows) == CConversionToolsNode::c_nRecordCount);

// Each entry is a record number and its position is the place in the bar. Later records are
// slotted in beside their group this way: 33, 34 and 35 stand before 4 in the curve capture group,
// and 32 follows 25 among the action settings. A new record must be added here too, as a missing
// entry is silently filled with 0 and would list record 0 again.
const int32_t c_anOrder[CConversionToolsNode::c_nRecordCount] = {
    0,  1,  16, 2,  3,  33, 34, 35, 4,  5,  36, 6,  7,  8,  9,  10, 11, 12, 13,
    14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 32, 26, 27, 28, 29, 30, 31};

// The one access point to the kind's schema, so the builder and the accessors work on the same
// object.
SKindSchema& Schema()
{
    return KindSchema<CConversionToolsNode>();
}

// The record of a generator property: its place in the generator's record list, -1 for none.
int32_t RecordOf(const EyeProperty* pProperty, const TGeneratorProperties& vProperties)
{
    // Compares pointers, not names; the position found is a record number only because the
    // generator lists its properties in record order.
    for (size_t i = 0; i < vProperties.size(); ++i)
        if (vProperties[i] == pProperty)
            return static_cast<int32_t>(i);
    return -1;
}

// Reads another row's current value by record number. A missing or null entry reads as 0, which is
// the first choice of a list, and a negative number turns into a huge index that fails the same
// bounds test.
int32_t GeneratorInt(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    const size_t i = static_cast<size_t>(nRecord);
    return i < vProperties.size() && vProperties[i] != nullptr ? vProperties[i]->GetInt() : 0;
}
} // namespace

const std::vector<std::string>& CConversionToolsNode::GetRandomSeedNames()
{
    return Schema().m_vSeedNames;
}

// The list is indexed by record number, so its order must stay that of the table; the order of the
// bar is kept apart from it.
TPropertyRecords& CConversionToolsNode::GetPropertyRecords()
{
    return Schema().m_vRecords;
}

const std::vector<int32_t>& CConversionToolsNode::GetPropertyOrder()
{
    return Schema().m_vOrder;
}

// The map is derived from the records when the schema is built and has to be rebuilt if they are
// ever rearranged.
TPropertyRecordMap& CConversionToolsNode::GetPropertyRecordMap()
{
    return Schema().m_mapRecords;
}

// Fills the schema in a fixed order: table rows, mask choices, bar order, index map, help texts,
// and last the check, which needs the finished schema.
void CConversionToolsNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = Schema();
    // A filled schema is left alone, so later calls cost nothing; the mask list is therefore the
    // one that existed at the first build.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.clear();
    // Has to come before the mask loop, which indexes into the records written here.
    WriteKindRecords(c_aRows, std::size(c_aRows), c_nRecordCount, rSchema.m_vRecords);
    // The two masks choose among the application's blend mask images; the choice is the mask number.
    const std::vector<std::string>& vMasks = CTreeModel::GetBlendMaskList();
    for (int32_t nRecord : {eTopMask, eBottomMask})
    {
        SPropertyRecord& rRecord = rSchema.m_vRecords[static_cast<size_t>(nRecord)];
        rRecord.m_vChoiceNames = vMasks;
        // The largest choice is the last index: five masks give 4. The empty list is handled apart
        // because subtracting 1 from an unsigned size of 0 would wrap round to a huge number.
        rRecord.m_fMax = vMasks.empty() ? 0.0f : static_cast<float>(vMasks.size() - 1);
    }
    rSchema.m_vOrder.assign(std::begin(c_anOrder), std::end(c_anOrder));
    BuildRecordIndexMap(rSchema.m_vRecords, rSchema.m_mapRecords);
    AddKindHelpTexts("ConversionToolsNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "ConversionToolsNode", GetName());
}

// ---- Property rows ----------------------------------------------------------------------------------

bool CConversionToolsNode::IsPropertyVisible(EyeProperty* /*pProperty*/)
{
    // The node shows no rows of its own; the settings appear as generator rows, decided by the
    // next method.
    return false;
}

// Decides whether a generator row is shown and, as a side effect, sets whether it can be edited.
// The answer depends on the values of other rows, which is why the mode and blend source records
// carry the flag that refreshes the bar.
bool CConversionToolsNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                                      const TGeneratorProperties& vGeneratorProperties,
                                                      bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    // Matched by part of the name, so the four rows under "Region:Fixed:" go together. They return
    // before the editable state is touched.
    if (strName.find("Random Seeds:") != std::string::npos || strName.find("Forces:") != std::string::npos ||
        strName.find("Fixed:") != std::string::npos)
        return false;
    // Starts from editable each time; otherwise a row greyed out under an earlier setting would
    // stay so after the setting is changed back.
    pProperty->SetEditable(true);
    const int32_t r = RecordOf(pProperty, vGeneratorProperties);
    // These three stay hidden whatever the other values are, yet they remain records with their
    // defaults, such as 1000 target polygons.
    if (r == eGeometryNormalCapture || r == eTargetPolygons || r == eCaptureStyle)
        return false;
    // The ratio can be edited only in mode 1, "Aspect ratio restricted".
    if (r == eAspectRatio)
        pProperty->SetEditable(GeneratorInt(vGeneratorProperties, eMode) == 1);
    const int32_t nSource = GeneratorInt(vGeneratorProperties, eBlendSource);
    // The source picks the end that is blended: from below leaves only the top rows editable, from
    // above only the bottom rows, a custom point both and disabled neither. The name match covers
    // the five rows of an end at once.
    if ((nSource == eFromBelow || nSource == eBlendDisabled) &&
        strName.find("Tiling:Bottom:") != std::string::npos)
        pProperty->SetEditable(false);
    if ((nSource == eFromAbove || nSource == eBlendDisabled) &&
        strName.find("Tiling:Top:") != std::string::npos)
        pProperty->SetEditable(false);
    // The fixed setting still counts here although its own row is hidden above.
    if (r == eConvertToBranch && GeneratorInt(vGeneratorProperties, eFixedEnabled) != 0)
        pProperty->SetEditable(false);
    return true;
}

bool CConversionToolsNode::IsStructuralProperty(EyeProperty* pProperty)
{
    // Asked of the kind's template too (it has no generator): the buttons are known by their names.
    if (pProperty == nullptr)
        return false;
    // Reads the names from the schema, which exists without any generator.
    const TPropertyRecords& vRecords = GetPropertyRecords();
    // Relies on the five action buttons having consecutive record numbers from export maps to
    // convert in place; a record inserted between them would become structural as well.
    for (int32_t r = eExportMaps; r <= eConvertInPlace; ++r)
        if (static_cast<size_t>(r) < vRecords.size() &&
            vRecords[static_cast<size_t>(r)].m_strName == pProperty->GetName())
            return true;
    return false;
}

// ---- The change pass ----------------------------------------------------------------------------------

void CConversionToolsNode::Compute()
{
    // While the properties are being refreshed the whole pass is skipped, the base class's part
    // included, so values written by the refresh do not start a recompute from here.
    if (m_bRefreshingProperties)
        return;
    CNode::Compute();
    // Without properties of its own the node has nothing to compare.
    if (!m_bHasNodeProperties)
        return;
    const TPropertyRecords& vRecords = GetPropertyRecords();
    bool bRefreshBar = false;
    CNode* pParent = GetParentNode();
    // Bounded by the list as well as the record count, so a schema not built yet simply yields no
    // records.
    for (size_t i = 0; i < vRecords.size() && i < static_cast<size_t>(c_nRecordCount); ++i)
    {
        EyeProperty* pProperty = GetRecordProperty(vRecords[i]);
        // Records without a property on this node are passed over along with the unchanged ones.
        if (pProperty == nullptr || !RecordPropertyChanged(pProperty))
            continue;
        // Collected over the whole loop so that several changed records lead to a single bar
        // update.
        bRefreshBar = bRefreshBar || vRecords[i].m_bRefreshWhenSelected;
        if (vRecords[i].m_bRecomputeNode)
        {
            Invalidate();
            // The parent supplies the mesh that is unwrapped, so it is marked for recomputing
            // together with this node.
            if (pParent != nullptr)
                pParent->Invalidate();
        }
    }
    // The update is asked for after all records are handled, and only for a selected node in a
    // running application. Changing the mode, for example, gets the aspect ratio row enabled or
    // greyed out this way.
    if (bRefreshBar && IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}
