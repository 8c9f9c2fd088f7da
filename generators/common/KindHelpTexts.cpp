// The help texts of the common node kinds' properties: what each value does, with its unit where it
// has one (lengths are in the model's units). The tool tip adds the range from the record.

#include "generators/common/KindHelpTexts.h"

#include <cstring>
#include <iterator>

namespace
{
// Branch-like kinds: the spine, the segments and the skin.
const SPropertyHelp c_aSpineHelp[] = {
    {"Spine:Length:Absolute",
     "The length of each branch, in the model's units; the relative lengths below add to it."},
    {"Spine:Length:+ % of parent",
     "Adds this fraction of the parent's length to the branch's length (0.5 adds half the parent)."},
    {"Spine:Length:+ % of radius", "Adds this many times the parent's radius to the branch's length."},
    {"Spine:Orientation:Start angle",
     "The angle the branch leaves its parent at, as a fraction of half a turn: 0 along the parent, 0.5 "
     "square to it, 1 pointing back down."},
    {"Spine:Orientation:Start roll", "Turns the branch around its parent where it starts."},
    {"Spine:Orientation:Alignment",
     "How far the branch turns toward the world's up axis (0: not at all, 1: fully)."},
    {"Spine:Orientation:Roll", "Rolls the branch around its own axis."},
    {"Spine:Orientation:Weld start", "Starts the branch on its parent's surface instead of its centre line."},
    {"Spine:Shape:Gravity",
     "Bends the branch down (positive) or up (negative) along its length, like weight pulling on it."},
    {"Spine:Shape:Ancestor",
     "Bends the branch toward (positive) or away from (negative) the direction of its parent's base."},
    {"Spine:Shape:Straightness", "Keeps the branch straight against the other shape controls (1: straight)."},
    {"Spine:Shape:Twist", "Twists the branch's shape around its axis along its length."},
    {"Spine:Noise:Early:Amount", "Random wander of the branch near its base, in the model's units."},
    {"Spine:Noise:Late:Amount", "Random wander of the branch toward its tip, in the model's units."},
    {"Spine:Break:Chance", "The chance (0 to 1) that a branch is broken off."},
    {"Spine:Break:Spot", "Where along the branch a break happens, from its base (0) to its tip (1)."},
    {"Segments:Accuracy", "How closely the spine's segments follow its curve; more makes more segments."},
    {"Segments:Length:Absolute", "The number of segments along the branch."},
    {"Segments:Length: + Relative", "Scales the number of segments along the branch by its length."},
    {"Segments:Radial:Absolute", "The number of sides around the branch."},
    {"Segments:Radial: + Relative", "Scales the number of sides around the branch by its radius."},
    {"Skin:Type", "What the branch's surface is made of."},
    {"Skin:Radius:Absolute",
     "The branch's radius, in the model's units; the least radius it keeps where its parent tapers."},
    {"Skin:Radius:+ % of parent",
     "Adds this fraction of the parent's radius where the branch starts (0.5 gives half the parent)."},
    {"Skin:Radius:Clamp to parent", "Keeps the branch no thicker than its parent where it starts."},
    {"Skin:Radius:Length kill ratio",
     "Removes a branch whose length is more than this many times its radius (0: never)."},
    {"Skin:Roll", "Turns the skin and its texture around the branch."},
    {"Skin:Smooth", "Smooths the skin's normals along the branch (0 to 1)."},
};

// Leaf kinds: the leaf itself and its orientation.
const SPropertyHelp c_aLeafHelp[] = {
    {"Leaves:Size", "The size of each leaf, in the model's units (the leaf's mesh or card is scaled to it)."},
    {"Leaves:Use actual size", "Uses the size of the leaf's mesh as it is instead of Size."},
    {"Leaves:+ % of parent", "Adds this fraction of the parent's length to the leaf's size."},
    {"Leaves:Weld", "Moves each leaf onto its parent's surface instead of its centre line."},
    {"Leaves:Keep failed welds", "Keeps leaves whose weld onto the parent found no surface."},
    {"Leaves:Flip", "Mirrors the leaves."},
    {"Leaves:Type", "What each leaf is drawn as."},
    {"Local Orientation:Sky influence", "How much each leaf turns its face toward the sky (0 to 1)."},
    {"Local Orientation:Fold", "Folds the leaf along its middle."},
    {"Local Orientation:Align", "How much the leaf lines up with its parent's direction (0 to 1)."},
    {"Local Orientation:Face", "How much the leaf faces outward from its parent (0 to 1)."},
    {"Final Adjustments:Up", "Turns every leaf about its up axis."},
    {"Final Adjustments:Right", "Turns every leaf about its right axis."},
    {"Final Adjustments:Out", "Turns every leaf about its out axis."},
};

// Fronds: the shape and the segments of the blade.
const SPropertyHelp c_aFrondHelp[] = {
    {"Material:Frond", "The material the frond's blade is drawn with."},
    {"Material:Flip", "Mirrors the frond's texture."},
    {"Material:Two sided", "Draws the blade from both sides."},
    {"Shape:Gravity", "Bends the frond down (positive) or up (negative) along its length."},
    {"Shape:Fold", "Folds the blade along its middle."},
    {"Shape:Curl", "Curls the blade toward its tip."},
    {"Shape:Roll", "Rolls the blade around the frond's axis."},
    {"Shape:Boundary:Start", "Where along its parent the blade begins (0: the parent's base)."},
    {"Shape:Boundary:End", "Where along its parent the blade ends (1: the parent's tip)."},
    {"Shape:Scale:Width", "Scales the blade's width."},
    {"Shape:Scale:Height", "Scales the blade's height."},
    {"Segments:Accuracy", "How closely the blade's segments follow its curve; more makes more segments."},
    {"Segments:Width:Absolute", "The number of segments across the blade."},
    {"Segments:Width: + Relative", "Scales the number of segments across the blade by its width."},
};

struct SKindHelp
{
    const char* m_szKind;
    const SPropertyHelp* m_pHelp;
    size_t m_nCount;
};

const SKindHelp c_aKindHelp[] = {
    {"BranchNode", c_aSpineHelp, std::size(c_aSpineHelp)},
    {"SpineNode", c_aSpineHelp, std::size(c_aSpineHelp)},
    {"LeafMeshNode", c_aLeafHelp, std::size(c_aLeafHelp)},
    {"BatchedLeafNode", c_aLeafHelp, std::size(c_aLeafHelp)},
    {"LeafNode", c_aLeafHelp, std::size(c_aLeafHelp)},
    {"FrondNode", c_aFrondHelp, std::size(c_aFrondHelp)},
};
} // namespace

void AddKindHelpTexts(const char* szKindClass, TPropertyRecords& vRecords)
{
    for (const SKindHelp& rKind : c_aKindHelp)
        if (std::strcmp(rKind.m_szKind, szKindClass) == 0)
            AddRecordHelp(vRecords, rKind.m_pHelp, rKind.m_nCount);
}
