// What a branch tells about itself besides its identity: the generator icon's background colour, the
// names of its two skins and the tabs of the property bar.

#include "generators/branch/BranchNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/SplineProperty.h"

namespace
{
// A generator row's value by record (0 without the row).
int32_t IdentityRowInt(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    // The range is checked before the element is read; a null entry counts as a missing row.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size() || vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return 0;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    // A spline row gives its plain value cut toward zero, so 2.9 reads as 2. Other rows are
    // refreshed first and then read as integers.
    if (pProperty->IsSplineProperty())
        return EyeTruncToInt(static_cast<CSplineProperty*>(pProperty)->m_fValue);
    pProperty->Refresh();
    return pProperty->GetValue().GetInt();
}
} // namespace

// Works from a property list alone and reads no node state. Without a list both choices stay 0 and
// the default colour results.
void CBranchNode::GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties)
{
    int32_t nDecorator = 0;
    int32_t nSkinType = 0;
    if (pGeneratorProperties != nullptr)
    {
        nDecorator = IdentityRowInt(*pGeneratorProperties, eDecoratorEnabled);
        nSkinType = IdentityRowInt(*pGeneratorProperties, eSkinType);
    }
    float r = 133.0f, g = 35.0f, b = 7.0f;
    // The decorator test comes first, so a decorator keeps its own colour whatever its skin type
    // is.
    if (nDecorator != 0)
    {
        r = 170.0f;
        g = 70.0f;
        b = 35.0f;
    }
    else if (nSkinType == 1 || nSkinType == 2)
    {
        r = 7.0f;
        g = 104.0f;
        b = 133.0f;
    }
    else if (nSkinType == 3)
        r = g = b = 0.0f;
    // The colours are written as 0 to 255 and handed out as 0 to 1, so 133 becomes about 0.52.
    // Alpha is fixed at opaque.
    afColor[0] = r / 255.0f;
    afColor[1] = g / 255.0f;
    afColor[2] = b / 255.0f;
    afColor[3] = 1.0f;
}

std::string CBranchNode::GetVertexEditSkinName(int32_t nSkin)
{
    // Indices other than 0 and 1 give "Error" rather than an empty name.
    return nSkin == 0 ? "Branch" : nSkin == 1 ? "Blend" : "Error";
}

// Replaces the list with the branch's tabs, in the order they are pushed. A decorator returns
// before the clear, so whatever the caller had in vTabs stays.
void CBranchNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext)
{
    // A given context decides in place of the node's own value, so the answer can follow
    // properties other than this node's.
    const bool bDecorator =
        pContext != nullptr ? IdentityRowInt(*pContext, eDecoratorEnabled) != 0 : GetValueBool(eDecoratorEnabled);
    if (bDecorator)
        return;
    vTabs.clear();
    // The generation tab needs a running application with an edit mode below 1; the tabs after it
    // are added regardless.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", "Sets how many nodes are made and where they start on their parent"});
    vTabs.push_back({"Spine", "Spine:", "", "Control the shape of the \"center line\" of the branch"});
    // The second text can name several property groups, separated by bars.
    vTabs.push_back({"Forces", "Forces:|Crawling:", "", "Use forces to influence the \"center line\" of the branch"});
    vTabs.push_back(
        {"Shape", "Shape Control:", "", "Change how descendants are computed to achieve structured looks"});
    vTabs.push_back({"Skin", "Skin:", "", "Places geometry around the \"center line\"."});
    vTabs.push_back({"UV", "UV Mapping|Lightmap", "",
                     "Set how UV coordinates are computed for texture mapping and light mapping"});
    vTabs.push_back({"Displacement", "Displacement", "", "Use noise, maps, or both to rough up the shape of the skin"});
    vTabs.push_back({"Material", "Materials:|Season:|Vertex Color:|Lightmap", "",
                     "Apply materials and influence season transitions"});
    vTabs.push_back({"Animation", "Wind:|Growth:", "", "Control wind and growth animations"});
    vTabs.push_back({"Segments", "Segments:", "", "Control the polygon count"});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", "Influence how LOD transitions are computed"});
    vTabs.push_back({"Hand Drawn", "Hand Drawn:", "", "Hand drawn branch properties"});
}
