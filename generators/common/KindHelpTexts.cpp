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

// Caps: the surface that closes a branch's end and the lip that leads up to it (lengths in multiples
// of the branch's end radius).
const SPropertyHelp c_aCapHelp[] = {
    {"Cap:Material",
     "The materials the cap's surface is drawn with, one picked per cap by the rows' weights."},
    {"Cap:Angle",
     "Turns the side the cap slopes toward, and its texture, around the branch, in turns (1: a full turn)."},
    {"Cap:Scale", "Scales the cap's texture about its centre (1: the texture spans the cap)."},
    {"Cap:Offset", "Moves the cap along the branch's axis, in multiples of the branch's end radius."},
    {"Cap:Slope", "Tilts the cap: one side of its rim rises by this many end radii; a negative value tilts "
                  "it the other way."},
    {"Cap:Spread",
     "Widens the cap and its lip along their height above the branch's end (negative: narrows them)."},
    {"Cap:Lip:Thickness", "How far the lip bulges, with Height: Height times Thickness end radii."},
    {"Cap:Lip:Height",
     "How high the lip rises from the branch's end to the cap's rim; its curve shapes the lip."},
    {"Segments:Rings", "The number of rings across the cap (0: one flat fan)."},
    {"Segments:Lip", "The number of segments of the lip from the branch's end up to the cap's rim."},
    {"Displacement:Source", "Where the displacement comes from: the built-in noise, the material's height "
                            "map or a displacement asset."},
    {"Displacement:Amount", "How far the displacement raises the cap along the branch's axis."},
    {"Displacement:U offset", "Moves the displacement map across the cap (U direction)."},
    {"Displacement:V offset", "Moves the displacement map across the cap (V direction)."},
    {"Displacement:UV tile", "How many times the displacement map repeats across the cap."},
    {"Displacement:Angle", "Turns the displacement map on the cap, in radians."},
    {"Lightmap:Branch weight", "Scales the area the cap's lip gets in the exported lightmap."},
    {"Lightmap:Cap weight", "Scales the area the cap's surface gets in the exported lightmap."},
};

// Targets: where on the parent's surface the node's children attach, and how their frame turns there.
const SPropertyHelp c_aTargetHelp[] = {
    {"Settings:Style",
     "How the target is found: Laser casts a ray along the node's Z axis onto the parent, Closest "
     "point takes the nearest point of the parent's surface, Manual takes the node's own place, Target "
     "locked keeps the target found before, Disabled gives none."},
    {"Settings:Size", "The size the target's marker is drawn at; it changes nothing of the tree."},
    {"Settings:Point:Axis", "The axis of the target's frame that is pointed in the Towards direction."},
    {"Settings:Point:Towards",
     "The direction the Point axis turns to: the surface's normal, tangent or binormal at the target, "
     "an axis of the parent or of the world, or back from the target to the node."},
    {"Settings:Align:Axis", "The axis of the target's frame that is then rolled toward the With direction."},
    {"Settings:Align:With", "The direction the Align axis is rolled toward, around the pointed direction."},
};

// Proxies: stand-in spikes or meshes with collision spheres, for placement and world building.
const SPropertyHelp c_aProxyHelp[] = {
    {"Geometry:Spike height", "The height of the spike a proxy shows, scaled by the node's size."},
    {"Geometry:Spike radius", "The radius of the spike a proxy shows, scaled by the node's size."},
    {"Geometry:Mesh",
     "What each proxy shows: the spike or one of the model's meshes, picked per proxy by the rows' weights."},
    {"Rotation:Up", "Turns the proxy about its up axis, in turns (1: a full turn)."},
    {"Rotation:Out", "Turns the proxy about its out axis, in turns (1: a full turn)."},
    {"Rotation:Right", "Turns the proxy about its right axis, in turns (1: a full turn)."},
    {"Collision:Allow", "Lets proxy collision remove this proxy where it overlaps a heavier one."},
    {"Collision:Global scale", "Scales the proxy's collision sphere (1: it encloses the proxy's geometry)."},
    {"Collision:Weight scale",
     "The proxy's weight in collision: of two overlapping proxies the heavier one is kept."},
};

// Rows several kinds share with one meaning.
const SPropertyHelp c_aLodWeightHelp[] = {
    {"Dynamic LOD:Weight",
     "Multiplies each node's importance when the levels of detail are made (higher: kept in more of them)."},
};
// These six rows, a style and a value for each of red, green and blue, are used by CardNode,
// FinNode and BranchMeshNode, so a change of wording here shows in all three. The wording
// therefore speaks of the vertex colour in general and names no card, fin or mesh. Colour rows
// that only one kind has stay in that kind's own table, such as the mesh contribution of the fins
// or the hidden green value of the branch meshes.
const SPropertyHelp c_aVertexColorHelp[] = {
    {"Vertex Color:Red:Style",
     "Set: the red vertex colour is the value. Offset from parent: the value is added to the parent's red."},
    {"Vertex Color:Red:Value", "The red vertex colour (or its offset from the parent's), along its curve."},
    {"Vertex Color:Green:Style", "Set: the green vertex colour is the value. Offset from parent: the value "
                                 "is added to the parent's green."},
    {"Vertex Color:Green:Value",
     "The green vertex colour (or its offset from the parent's), along its curve."},
    {"Vertex Color:Blue:Style", "Set: the blue vertex colour is the value. Offset from parent: the value is "
                                "added to the parent's blue."},
    {"Vertex Color:Blue:Value", "The blue vertex colour (or its offset from the parent's), along its curve."},
};

// Cards: flat leaf cards or card meshes placed along their parents.
const SPropertyHelp c_aCardHelp[] = {
    {"Leaves:Size", "The size of each card, scaled by the size of its place."},
    {"Leaves:Flip", "On: each card is mirrored or not at random. Off: no card is mirrored."},
    {"Leaves:Weld",
     "Moves each card onto the parent's surface below it, where it takes the parent's vertex colour."},
    {"Leaves:Type", "The materials the cards are drawn with, one picked per card by the rows' weights."},
    {"Final Adjustments:Up", "Turns every card about its up axis, in half turns (1: 180 degrees)."},
    {"Final Adjustments:Right", "Turns every card about its right axis, in half turns (1: 180 degrees)."},
    {"Final Adjustments:Out", "Turns every card about its out axis, in half turns (1: 180 degrees)."},
    {"Deformation:Scale:X", "Stretches each card along its X axis (1: as it is)."},
    {"Deformation:Scale:Y", "Stretches each card along its Y axis (1: as it is)."},
    {"Deformation:Scale:Z", "Stretches each card along its Z axis (1: as it is)."},
    {"Deformation:Vertex:Amount",
     "How far noise moves the card's points along their normals, scaled by the card's size (0: flat)."},
    {"Deformation:Vertex:Noise", "The scale of the deforming noise: higher values give finer ripples."},
    {"Deformation:Vertex:Seed", "Picks another pattern of the deforming noise."},
    {"Lighting:Puffiness",
     "Turns each card's normals away from the card's centre, for rounder lighting (0 to 1)."},
    {"Lighting:Parent Puffiness:Amount", "Turns the cards' normals away from a point of an ancestor, for "
                                         "rounder lighting of the crown (0 to 1)."},
    {"Wind:Scalar", "Scales how much the wind moves the cards; its curve runs along each card."},
    {"Season:Start offset", "Moves each card's season earlier (negative) or later (positive)."},
    {"Season:Time scale", "How fast each card goes through the season (1: with the timeline's season)."},
    {"Season:Drop time", "The point of the card's season at which it drops off (1: it never drops)."},
    {"Lightmap:Weight", "Scales the area each card gets in the exported lightmap."},
    {"Collision:Style",
     "What the cards take part in during leaf collision: everything, all but their siblings, only knocking "
     "out others, or nothing."},
    {"Dynamic LOD:Mesh index",
     "Which level of the card's mesh each level of detail uses, from the finest (1) to the coarsest (0)."},
    {"Dynamic LOD:Scale factor",
     "How much the cards grow or shrink from one level of detail to the next (0: they keep their size)."},
    {"Vertex Color:Mesh Asset:Contribution",
     "How much of the card mesh's own vertex colours mixes in (0 to 1)."},
    {"Vertex Color:Mesh Asset:Style",
     "Interpolate: the colour moves toward the mesh's own colour. Add: the mesh's colour is added to it."},
};

// Fins: meshes set on the surface of their parents.
const SPropertyHelp c_aFinHelp[] = {
    {"Fins:Flip", "On: each fin is mirrored or not at random. Off: no fin is mirrored."},
    {"Deformation:Scale:X", "Stretches each fin across (its mesh's X axis; 1: as it is)."},
    {"Deformation:Scale:Y", "Stretches each fin along (its mesh's Y axis; 1: as it is)."},
    {"Deformation:Scale:Z", "Stretches each fin along its mesh's Z axis (1: as it is)."},
    {"Lighting:Puffiness",
     "Turns each fin's normals away from the fin's centre, for rounder lighting (0 to 1)."},
    {"Lighting:Match surface", "Blends the fins' normals toward their parent's surface normal (0 to 1)."},
    {"Lightmap:Weight", "Scales the area each fin gets in the exported lightmap."},
    {"Vertex Color:Mesh contribution", "How much of the fin mesh's own vertex colours mixes in (0 to 1)."},
};

// Mesh details: meshes attached to their parent's surface and blended into it.
const SPropertyHelp c_aMeshDetailHelp[] = {
    {"Mesh:Scale:Absolute", "Scales each mesh, together with the size of its place."},
    {"Mesh:Scale:+ % of parent",
     "Adds this many times the parent's radius where the mesh attaches (a branch parent's; otherwise its "
     "length) to the mesh's scale."},
    {"Placement:Rotation:X", "Turns the mesh about its X axis, in turns (1: a full turn)."},
    {"Placement:Rotation:Y", "Turns the mesh about its Y axis, in turns (1: a full turn)."},
    {"Placement:Rotation:Z", "Turns the mesh about its Z axis, in turns (1: a full turn)."},
    {"Placement:Attach:Style",
     "None: the mesh is placed as it is. Sink edges until hidden: its edges are sunk into the parent until "
     "they are hidden, and a mesh that cannot be is dropped (discard failures) or kept (keep failures)."},
    {"Placement:Attach:Offset",
     "Moves the mesh out of (positive) or into the parent's surface, in multiples of the mesh's scale."},
    {"Mesh:Material", "The material and mesh of each detail, picked per detail from the rows."},
    {"Blend:Normals",
     "Within this distance of the parent's surface (times the mesh's scale) the mesh's normals blend toward "
     "the surface's; its curve shapes the blend."},
    {"Blend:Vertex:Distance",
     "Within this distance of the parent's surface (times the mesh's scale) the mesh fades out through its "
     "vertex alpha, with a vertex blend style."},
    {"Blend:Vertex:Style",
     "None, Vertex alpha (the mesh fades near the surface), or Vertex alpha with interior strips added along "
     "the attached edges."},
    {"Blend:Flatten", "Pulls the mesh's points onto the parent's surface (0: not at all, 1: fully)."},
};

// A view of one help array: where it starts and how many rows it has. The arrays differ in length
// and so in type, which means they cannot be stored side by side as they are; this common form
// lets a kind list several of them. It owns nothing and copies nothing. A default one is empty,
// and the lookup relies on that for the slots a kind leaves unused.
struct STable
{
    // Points at the first row of an array with static storage, so it stays valid for as long as
    // the program runs. A table made from a local array would dangle. Null occurs together with a
    // count of 0, and then it is not read.
    const SPropertyHelp* m_pHelp = nullptr;
    // The number of rows, not of bytes. The lookup adds it to the pointer to get the end of the
    // range, so a count that is too high would read past the array and one that is too low would
    // silently drop the last texts. It is 1 for the shared LOD weight row and 6 for the shared
    // vertex colours.
    size_t m_nCount = 0;
};

// Zones: discs or meshes on their parents that the zone generator's children are placed in.
const SPropertyHelp c_aZoneHelp[] = {
    {"Meshes:Enable", "Covers the zone with a mesh from the list (off: the zone shows as an outline disc)."},
    {"Meshes:Include in model", "Makes the zone's mesh part of the tree, drawn and exported with it (off: it "
                                "only places the children)."},
    {"Meshes:Meshes", "The meshes the zones are covered with, one picked per zone from the rows."},
    {"Meshes:Size", "The size of the zone's mesh, scaled by the size of its place."},
    {"Meshes:Use actual size", "Uses the mesh's own scale instead of Size."},
    {"Meshes:Place at origin",
     "Puts the zone at the model's origin (moved by the node's X, Y and Z edits), unturned, whatever its "
     "parent."},
    {"Meshes:Apply wind", "Lets the wind move the zone's mesh as it moves the branches."},
    {"Meshes:Growth:Influence of forces",
     "How strongly the forces steer the children to the parts of the mesh that face them (1: only the part "
     "that faces them best)."},
    {"Meshes:Growth:Area influence", "Places more children on the mesh's larger triangles."},
    {"Meshes:Growth:Adapt to masks", "Places the children only where their generators' masks allow."},
    {"Meshes:Growth:Iteration scale",
     "Scales the number of tries a child gets to find a spot its masks allow (with Adapt to masks)."},
    {"Meshes:Growth:Constant sink", "Sinks every child into the zone's mesh by this much."},
    {"Meshes:Growth:Slope based sink",
     "Sinks the children deeper where the mesh's surface slopes away from the zone's axis."},
    {"Placement:Radius", "The radius of the zone's disc."},
    {"Placement:Min distance", "The nearest the zone's centre is placed (Distance chooses between the two)."},
    {"Placement:Max distance",
     "The farthest the zone's centre is placed (Distance chooses between the two)."},
    {"Placement:Exponent",
     "Shapes how the zones spread between Min distance and Max distance (0: all at Max distance)."},
    {"Placement:Angle", "Turns the zone about its X axis, in half turns (1: 180 degrees)."},
    {"Placement:Orientation:Out rotation",
     "Turns the zone about its X axis, in half turns (1: 180 degrees)."},
    {"Placement:Orientation:Up rotation", "Turns the zone about its Z axis, in half turns (1: 180 degrees)."},
    {"Placement:Orientation:Right rotation",
     "Turns the zone about its Y axis, in half turns (1: 180 degrees)."},
    {"Placement:Fan out children", "Turns every child of the zone a further quarter turn."},
    {"Lightmap:Weight", "Scales the area each zone's mesh gets in the exported lightmap."},
};

// Knots: a raised outer ring, an inner part and a core set into their parent's surface.
const SPropertyHelp c_aKnotHelp[] = {
    {"Material:Inner", "The materials of the knot's inner part, one picked per knot by the rows' weights."},
    {"Material:Core", "The materials of the knot's core, one picked per knot by the rows' weights."},
    {"Outer:Size", "The size of the knot's outer part (0: no knot)."},
    {"Outer:Offset",
     "How far the knot's outer part stands out of the parent's surface, in multiples of its size; its curve "
     "shapes the rise."},
    {"Outer:Lip", "Pushes the outer part's rim outward and up into a lip (0: no lip)."},
    {"Outer:Noise:Seed", "Picks another pattern of the knot's noise."},
    {"Inner:Size %", "The size of the inner part, as a fraction of the outer part (0: only the outer part)."},
    {"Inner:Curvature", "Bows the inner part's middle rings out (0: not bent)."},
    {"Inner:UV:Style", "Ring: the inner part's texture runs in rings. Match trunk: it follows the trunk's."},
    {"Inner:UV:Scale", "How many times the texture repeats around the inner part."},
    {"Core:Offset",
     "How far the core stands out, in multiples of the outer part's size, added to the outer part's offset."},
    {"Core:UV:Style", "Ring: the core's texture is a disc. Match trunk: it follows the trunk's."},
    {"Segments:Rings:Outer", "The number of rings of the outer part."},
    {"Segments:Rings:Inner", "The number of rings of the inner part."},
    {"Segments:Rings:Core", "The number of rings of the core."},
    {"Segments:Slices", "The number of slices around the knot (4 at least)."},
    {"Lightmap:Outer weight", "Scales the area the knot's outer part gets in the exported lightmap."},
    {"Lightmap:Inner weight", "Scales the area the knot's inner part gets in the exported lightmap."},
    {"Lightmap:Core weight", "Scales the area the knot's core gets in the exported lightmap."},
};

// Branch meshes: a mesh asset set on the parent or bent along the branch it follows, optionally welded on.
const SPropertyHelp c_aBranchMeshHelp[] = {
    {"Mesh:Material", "The material and mesh of each node, picked per node from the rows by their weights."},
    {"Mesh:Scale", "Scales the mesh, together with the size of its place (1: the mesh's own size)."},
    {"Mesh:Use actual size",
     "On: the mesh keeps the size of the level it is built from, times Scale. Off: its levels are scaled "
     "alike."},
    {"Mesh:+ % of parent", "Adds this many times the parent's length to the mesh's scale."},
    {"Mesh:Adjust size for group",
     "Sizes each mesh of the material's group by its height against the tallest (through Group size scale)."},
    {"Mesh:Group size scale",
     "The scale a mesh gets by its height against the group's tallest mesh (with Adjust size for group)."},
    {"Mesh:Render Material",
     "The material the mesh is drawn and exported with, picked per node from the rows."},
    {"Mesh:Resolution:Mesh LOD offset",
     "Uses a coarser level of the mesh by this many steps (negative: finer); -2 to 2."},
    {"Mesh:Resolution:Mesh LOD",
     "Which level of the mesh the tree's full detail uses, from the finest (1) to the coarsest (0)."},
    {"Deformation:Start:Absolute",
     "Where the mesh starts along the branch it follows, in the model's units from the branch's base."},
    {"Deformation:Start:+ % of parent",
     "Moves the mesh's start along the branch it follows by this fraction of that branch's length."},
    {"Deformation:Radial scale",
     "Scales the mesh across the branch it follows (1: as it is), leaving its length alone."},
    {"Deformation:Lock to parent",
     "Stretches a mesh that follows a branch over the branch's whole length, whatever its Scale."},
    {"Orientation:Rotate:X", "Turns the mesh about its X axis, in turns (1: a full turn)."},
    {"Orientation:Rotate:Y", "Turns the mesh about its Y axis, in turns (1: a full turn)."},
    {"Orientation:Rotate:Z", "Turns the mesh about its Z axis, in turns (1: a full turn)."},
    {"Weld:Enabled", "Welds the mesh's base onto its parent's surface, cutting away what lies inside it."},
    {"Weld:Start", "How far into the mesh the weld begins, from its base, in tenths of the mesh's scale."},
    {"Weld:Distance", "How far the welded band reaches beyond its start, in tenths of the mesh's scale (at "
                      "most nine tenths of "
                      "Start)."},
    {"Weld:Clearance",
     "The radius around the mesh's base inside which the weld works, in multiples of the mesh's scale."},
    {"Weld:Geometry:Segments", "The number of rings the welded band is cut into (1: none added); 1 to 15."},
    {"Weld:Geometry:Spacing", "Kept with the model for files that set it; the welded band does not use it."},
    {"Weld:Geometry:Stretch", "Kept with the model for files that set it; the welded band does not use it."},
    {"Weld:Geometry:Shift", "Kept with the model for files that set it; the welded band does not use it."},
    {"Vertex Color:Hidden Green:Value",
     "Kept with the model for files that set it; the mesh's vertex colours do not use it."},
    {"Weld:Geometry:Spread",
     "How far the welded band spreads out onto the parent; its curve shapes how closely it snaps on."},
    {"Weld:Keep", "Keeps the mesh, with a warning, where the weld fails (off: the mesh is removed)."},
    {"Dynamic LOD:Treat as", "Which kind of geometry the levels of detail and the wind treat the mesh as."},
    {"Dynamic LOD:Mesh index",
     "Which level of the mesh each level of detail uses, from the finest (1) to the coarsest (0)."},
    {"Lightmap:Weight", "Scales the area each mesh gets in the exported lightmap."},
    {"Bake Stitch Tools:Export maps only...",
     "Bakes the maps of the stitches on this mesh into image files, without a new material."},
    {"Bake Stitch Tools:Create and assign new material...",
     "Bakes the maps of the stitches on this mesh and gives the mesh a new material made of them."},
    {"Tools:Resolution",
     "The size of the baked maps against the material's largest map: the original, a half, a quarter or an "
     "eighth."},
    {"Wind:Apply",
     "Whether the wind moves the mesh like a branch: Auto (when it follows a branch or is welded), Yes or "
     "No."},
};

// Cages: the control mesh of the subdivision surfaces below them.
const SPropertyHelp c_aCageHelp[] = {
    {"Subdivision:Level",
     "How many times the cage's control mesh is subdivided (0: the control quads as they are); 0 to 12."},
    {"Subdivision:Relax",
     "How strongly the control points are smoothed before subdivision (0 to 1); its curve spreads the amount "
     "over the points by their relax weight."},
};

// Decals: a small mesh laid flat onto the parent's surface.
const SPropertyHelp c_aDecalHelp[] = {
    {"Mesh:Use actual size",
     "On: the decal keeps the size of its mesh's level, times Scale. Off: every level is scaled alike."},
    {"Mesh:Scale:Absolute", "Scales the decal's mesh, together with the size of its place."},
    {"Mesh:Scale:+ % of parent", "Adds this many times the parent's size to the decal's scale."},
    {"Mesh:Mesh LOD offset",
     "Uses a coarser level of the mesh by this many steps (negative: finer); -2 to 2."},
    {"Mesh:Resolution",
     "Which level of the mesh the tree's full detail uses, from the finest (1) to the coarsest (0)."},
    {"Decal:Orientation", "Spins the decal about the parent's surface normal, in turns (1: a full turn)."},
    {"Decal:Offset",
     "How far the decal floats above the parent's surface, in tenths of its scale (0.1: a hundredth)."},
    {"Decal:Height:Amount",
     "How far the material's height map lifts or sinks the decal, in multiples of its scale (0: flat)."},
    {"Decal:Height:Zero",
     "The height-map value that leaves the decal on its surface (0 to 1): higher heights lift it, lower ones "
     "sink it."},
    {"Mesh:Material",
     "The material and mesh of each decal, picked per decal from the rows by their weights."},
    {"Dynamic LOD:Mesh index",
     "Which level of the mesh each level of detail uses, from the finest (1) to the coarsest (0)."},
};

// The mesh converter: a region of a mesh captured along its length, tiled and baked into a branch.
const SPropertyHelp c_aConversionHelp[] = {
    {"Region:Clearance",
     "How far around the captured curve the region reaches, in multiples of the curve's radius."},
    {"Region:Mode", "Free: the region takes the shape the capture finds. Aspect ratio restricted: its "
                    "height against its width is held at Aspect ratio."},
    {"Region:Aspect ratio",
     "The region's height against its width, with the mode Aspect ratio restricted (0.1 at least)."},
    {"Region:Curve Capture:Max iterations",
     "The most steps the capture takes to fit the region's frame along the mesh; 0 to 30000."},
    {"Region:Curve Capture:Extra points", "Adds this many slices between the captured ones."},
    {"Region:Curve Capture:Relax", "How many passes smooth the captured slices."},
    {"Region:Tiling:Blend source",
     "Where the blend regions are taken from: below the region, above it, a custom point, or none."},
    {"Region:Tiling:Top:Blend range",
     "The length of the top blend region, in multiples of the region's radius."},
    {"Region:Tiling:Top:Mask", "The blend mask the top blend region fades in with."},
    {"Region:Tiling:Bottom:Blend range",
     "The length of the bottom blend region, in multiples of the region's radius."},
    {"Region:Tiling:Bottom:Mask", "The blend mask the bottom blend region fades in with."},
    {"Region:Fixed:Enabled",
     "Kept with the model for files that set it: the conversion does not build a fixed part, so the "
     "results are the same either way; while it is on, Convert to branch cannot be edited."},
    {"Region:Fixed:Mode",
     "The fixed part's shape mode (Free or Aspect ratio restricted); kept with the model, the conversion "
     "does not build the fixed part."},
    {"Region:Fixed:Aspect ratio",
     "The fixed part's height against its width (0.1 at least); kept with the model, the conversion does "
     "not build the fixed part."},
    {"Preview:Size", "The size the preview of the unwrapped region is drawn at (0.1 to 3)."},
    {"Preview:Options", "What the preview shows: the background and the blends, the blends only, or the "
                        "background only."},
    {"Preview:Show tiles", "Shows the region's tiles on the mesh."},
    {"Actions:Settings:Resolution", "The size of the baked maps, in pixels."},
    {"Actions:Settings:Segment style",
     "Uniform: the converted branch's segments are spaced evenly. Height based: they follow the region's "
     "heights."},
    {"Actions:Settings:Vertex height map",
     "Where the baked vertex height map goes: into the new material's height channel or into a displacement "
     "asset."},
    {"Actions:Export maps...", "Bakes the region's maps into image files."},
    {"Actions:Make new material...", "Bakes the region's maps and makes a new material of them."},
    {"Actions:Convert to branch...", "Makes a branch generator whose skin repeats the region's tiles."},
    {"Actions:Convert to trunk...", "Makes a trunk generator whose skin repeats the region's tiles."},
    {"Actions:Convert in place...", "Converts the region where it is, in the mesh itself."},
    {"Region:V scale",
     "Scales the region's measured radius, which sets how long a tile is against its width (and the "
     "region's length with Aspect ratio restricted); more makes longer tiles. 1: the measured radius."},
    {"Region:Geometry normal capture",
     "Kept with the model for files that set it; the baked normals do not use it (0 to 1)."},
    {"Region:Curve Capture:Style",
     "Fast or Thorough capture of the region's curve; kept with the model, the capture is the same for "
     "both."},
    {"Region:Tiling:Height localization",
     "How far each point's baked height is measured against its own slice's thinnest and widest points "
     "instead of its plain distance from the curve (0: plain distance, 1: 0 at the thinnest, 1 at the "
     "widest)."},
    {"Region:Tiling:Top:Stretch",
     "Draws the blend mask out along the top blend region: 0 runs the whole mask over the region, toward 1 "
     "only its first part spreads over it (0 to 1)."},
    {"Region:Tiling:Top:Shift",
     "Turns the blend mask around the top blend region, in turns (1: one whole turn)."},
    {"Region:Tiling:Top:Repeat", "How many times the blend mask repeats around the top blend region."},
    {"Region:Tiling:Bottom:Stretch",
     "Draws the blend mask out along the bottom blend region: 0 runs the whole mask over the region, "
     "toward 1 only its first part spreads over it (0 to 1)."},
    {"Region:Tiling:Bottom:Shift",
     "Turns the blend mask around the bottom blend region, in turns (1: one whole turn)."},
    {"Region:Tiling:Bottom:Repeat", "How many times the blend mask repeats around the bottom blend region."},
    {"Region:Fixed:Distance",
     "The length of the fixed part below the region; kept with the model, the conversion does not build "
     "the fixed part."},
    {"Actions:Settings:Target polygons",
     "The number of polygons the branch made by Convert in place aims for: it sets how finely that "
     "branch is divided."},
};

// Subdivision branches: a spine, a cage of rings around it and a cap, smoothed by subdivision.
const SPropertyHelp c_aSubDivHelp[] = {
    {"Segments:Accuracy",
     "Points of the spine (at least 2); more points follow perturbance and forces closer."},
    {"Segments:Length Style", "Relative: the ring count follows the branch length; Absolute: a fixed count."},
    {"Segments:Relative length", "Ring density along the branch when the length style is Relative."},
    {"Segments:Absolute length", "Number of cage rings along the branch when the length style is Absolute."},
    {"Segments:Radial", "Cage vertices around each ring, rounded up to an even count (3 or more)."},
    {"Segments:Cap rings", "Rings of the end cap (1 or more)."},
    {"Spine:Length style",
     "Absolute: the length below in model units; Relative: a share of the parent's length."},
    {"Spine:Length", "Spine length in model units, before the size scalar."},
    {"Spine:Length %", "Spine length as a fraction of the parent's length."},
    {"Spine:Start angle", "Tilt away from the parent at the start: 0 to 1 is 0 to 180 degrees."},
    {"Spine:Roll", "Roll of the spine frame along the branch, -1 to 1 of a half turn."},
    {"Spine:Perturbance:Enabled", "Off: the spine grows without disturbance and jinks."},
    {"Spine:Perturbance:Disturbance", "Random turn per spine point, times 45 degrees."},
    {"Spine:Perturbance:Seed", "Seed of the disturbance and jink streams."},
    {"Spine:Perturbance:Jink frequency",
     "Chance of a sudden turn at each spine point, 0 to 1; a grown spine raises it to the fourth power "
     "(0.5 gives about 6%), a drawn spine uses it as it is."},
    {"Spine:Perturbance:Jink amount", "Size of a sudden turn, times 90 degrees."},
    {"Spine:Perturbance:Return", "How strongly the spine turns back to its first direction."},
    {"Branch:Radius style", "Absolute: the radius in model units; Relative: a share of the parent's radius."},
    {"Branch:Absolute radius", "Start radius in model units; the profile shapes it along the branch."},
    {"Branch:Relative radius", "Start radius as a share of the parent's radius at the start."},
    {"Branch:Intersection:Smooth", "Extra rings that ease the branch out of a subdivision parent."},
    {"Branch:Intersection:Upper spread", "Widens the hole in a subdivision parent above the branch."},
    {"Branch:Intersection:Lower spread", "Widens the hole in a subdivision parent below the branch."},
    {"Branch:Intersection:Relax scale", "How far the cage smoothing may move the cage vertices, 0 to 1."},
    {"Branch:Intersection:Texture pull",
     "Kept with the model for files that set it (0 to 2); the branch surface does not use it."},
    {"Branch:Intersection:Texture density",
     "Scales how fast texture V climbs across the hole a subdivision parent cuts for the branch (1: as "
     "along the branch); the rest of the branch is not changed."},
    {"Branch:Flares:Style",
     "Standard pushes the flares outward; Internal pulls the surface in between them."},
    {"Branch:Flares:Seed", "Seed of the flare placement."},
    {"Branch:Flares:Number", "Number of flares around the base (0: none)."},
    {"Branch:Flares:Balance", "1 spaces the flares evenly, 0 places them at random."},
    {"Branch:Flares:Length", "How far a flare reaches out from the surface."},
    {"Branch:Flares:Width",
     "Width of a flare around the branch, as a fraction of the spacing between flares."},
    {"Branch:Flares:Height", "How far a flare reaches along the branch."},
    {"Branch:Flares:Pinch", "Narrowing of each flare."},
    {"Branch:Flares:Twist", "Twist of the flares along the branch."},
    {"Branch:Flares:Contribution", "Share of the flares in the cage shape along the branch, 0 to 1."},
    {"Branch:Collision radius scale",
     "Radius used against collision forces, as a share of the radius (0 to 2)."},
    {"Branch:Squeeze:Amount", "Flattens the rings, 0 to 1."},
    {"Branch:Squeeze:Vertical dampening", "Eases the squeeze where the branch points up or down, 0 to 1."},
    {"Branch:Contribute to collections",
     "Kept with the model for files that set it; the branch surface does not use it."},
    {"Cap:Border",
     "Width of the ring where the cap meets the branch, as a share of the way to the centre; the effect "
     "stops at 1."},
    {"Cap:Offset", "Moves the cap's centre along the branch end, in multiples of the tip radius."},
    {"Cap:Lip", "Size of the lip around the cap, in multiples of the tip radius (times the border)."},
    {"Cap:Lip sharpness", "Sharpness of the lip, 0 to 1."},
    {"Cap:Angle",
     "Which way round the branch the cap's slope faces, in turns (0 to 1 is once round); Slope sets "
     "the tilt."},
    {"Cap:Slope", "Tilt of the cap: how far its high side rises, in multiples of the tip radius."},
    {"Texture Coordinates:Base:Style", "How the base texture U and V follow the branch size."},
    {"Texture Coordinates:Base:U tile", "Base texture repetitions around the branch."},
    {"Texture Coordinates:Base:V tile", "Base texture repetitions along the branch."},
    {"Texture Coordinates:Base:U offset", "Base texture offset around the branch."},
    {"Texture Coordinates:Base:V offset", "Base texture offset along the branch."},
    {"Texture Coordinates:Base:Twist", "Twist of the base texture along the branch."},
    {"Texture Coordinates:Base:Flip twist", "Turns the base texture twist the other way."},
    {"Texture Coordinates:Detail:Style", "How the detail texture U and V follow the branch size."},
    {"Texture Coordinates:Detail:U tile", "Detail texture repetitions around the branch."},
    {"Texture Coordinates:Detail:V tile", "Detail texture repetitions along the branch."},
    {"Texture Coordinates:Detail:U offset", "Detail texture offset around the branch."},
    {"Texture Coordinates:Detail:V offset", "Detail texture offset along the branch."},
    {"Texture Coordinates:Detail:Twist", "Twist of the detail texture along the branch."},
    {"Texture Coordinates:Detail:Flip twist", "Turns the detail texture twist the other way."},
    {"Texture Coordinates:Detail:Clamp:Style", "Which detail coordinates are clamped."},
    {"Texture Coordinates:Detail:Clamp:Left", "Lowest detail U."},
    {"Texture Coordinates:Detail:Clamp:Right", "Highest detail U."},
    {"Texture Coordinates:Detail:Clamp:Bottom", "Lowest detail V."},
    {"Texture Coordinates:Detail:Clamp:Top", "Highest detail V."},
    {"Texture Coordinates:Detail:Start", "Whether detail V is measured from the bottom or the top."},
    {"Texture Coordinates:Cap:Coverage", "Share of the cap the cap texture covers, 0.01 to 1."},
    {"Texture Coordinates:Cap:Angle",
     "Rotation of the cap texture, in turns (-1 to 1 is a full turn either way)."},
    {"Materials:Branch", "Material of the branch surface."},
    {"Materials:Cap", "Material of the end cap."},
    {"Displacement:Branch:Source", "Displacement map of the branch surface."},
    {"Displacement:Branch:Mapping", "Whether the displacement uses the base texture coordinates or its own."},
    {"Displacement:Branch:Amount", "Displacement depth, in multiples of the branch radius at each ring."},
    {"Displacement:Branch:Direction offset",
     "Random jitter of each vertex's displacement direction: each of its parts moves by up to twice the "
     "value; 0 keeps every vertex's own direction."},
    {"Displacement:Branch:U tile", "Displacement repetitions around the branch."},
    {"Displacement:Branch:V tile", "Displacement repetitions along the branch."},
    {"Displacement:Branch:U offset", "Displacement offset around the branch."},
    {"Displacement:Branch:V offset", "Displacement offset along the branch."},
    {"Displacement:Branch:Offset", "Moves the displaced surface in or out, -1 to 1."},
    {"Displacement:Cap:Source", "Displacement map of the end cap."},
    {"Displacement:Cap:Amount", "Cap displacement depth, in multiples of the tip radius."},
    {"Displacement:Cap:U offset", "Cap displacement offset in U."},
    {"Displacement:Cap:V offset", "Cap displacement offset in V."},
    {"Displacement:Cap:UV tile", "Cap displacement repetitions."},
    {"Displacement:Cap:Angle", "Rotation of the cap displacement, in turns."},
    {"Wind:Apply", "Gives the branch a wind level of its own (older wind modes)."},
    {"Wind:Weight", "Weight of the branch's own wind level along the branch."},
    {"Wind:Rotation", "Direction of the branch's own wind level."},
    {"Ambient Occlusion:Offset", "Ambient occlusion offset of the branch."},
    {"Ambient Occlusion:Contrast", "Ambient occlusion contrast of the branch."},
    {"Ambient Occlusion:Min", "Darkest ambient occlusion, 0 to 1."},
    {"Ambient Occlusion:Max", "Brightest ambient occlusion, 0 to 1."},
    {"Hand Drawn:Toggle hand drawn", "Switches the branch to or from a drawn spine."},
    {"Hand Drawn:New:Curve fit", "How closely a newly drawn curve follows the stroke."},
    {"Hand Drawn:New:Control point style", "Control point style of a newly drawn curve."},
    {"Hand Drawn:Resample:Curve fit scalar", "How closely a resampled curve follows the old one."},
    {"Hand Drawn:Resample:Control point style", "Control point style of a resampled curve."},
    {"Physics:Bones", "Bones along the branch: a count, or per length with the Relative bone style."},
    {"Physics:Bone style", "Absolute: a bone count; Relative: bones per length."},
    {"Physics:Breakable chance", "Chance that a bone can break, 0 to 1."},
    {"Physics:Density", "Mass density of the bones."},
    {"Physics:Radius scalar", "Scale of the bone radius (0.001 or more)."},
    {"Physics:Length scalar", "Share of the branch length the bones cover, 0 to 1."},
    {"Lightmap:Weight", "Share of the lightmap the branch takes."},
};

// Stitches: a child joined into its parent's surface by a wrap, a band or a bake.
const SPropertyHelp c_aStitchHelp[] = {
    {"Settings:Locked",
     "Keeps the stitch as it is: a locked stitch is not rebuilt when the tree changes, though changes that "
     "only move or reshape geometry still take effect."},
    {"Settings:Style",
     "How the child is joined to its parent: Wrap blends its surface into the parent's, Band lays a band "
     "around the joint, Cut only cuts the parent, Bake projects the child into the parent's maps; Disabled "
     "joins nothing."},
    {"Settings:Enabled", "Builds the stitch (off: nothing of it is built)."},
    {"Settings:In place", "Marks a stitch made by converting a mesh in place."},
    {"Blend Region:Height",
     "The height of the blend region, in multiples of the stitch's radius (the farthest the child's surface "
     "reaches around the stitch's centre)."},
    {"Blend Region:Clearance",
     "How far from the stitch's centre the parent's surface is looked for, in multiples of the stitch's "
     "radius (1 at least)."},
    {"Settings:Tools:Center", "Centres the selected stitches on their child (one undo step)."},
    {"Settings:Tools:Orient to look vector", "Turns the selected stitches toward the view (one undo step)."},
    {"Settings:Tools:Copy placement", "Copies the selected stitch's placement for Paste placement."},
    {"Settings:Tools:Paste placement", "Gives the selected stitches the placement Copy placement took."},
    {"Blend Region:Opacity:Enable",
     "Fades the blend region's opacity with Fade and the noise (off: opaque)."},
    {"Blend Region:Opacity:Noise:Amount", "How much the noise breaks up the blend region's fade (0 to 1)."},
    {"Blend Region:Opacity:Noise:Seed", "Picks another pattern of the opacity noise."},
    {"Blend Region:Geometry:Minimum gap",
     "The least gap kept between the child and the parent's surface, in tenths of the stitch's radius; its "
     "curve shapes it around the stitch."},
    {"Blend Region:Geometry:Segments",
     "The number of slices the wrap's blend region is cut into (1: no extra cuts); 1 to 15."},
    {"Band Region:Geometry:Segments",
     "The number of sections of the band along the stitch's spine (1: a single section)."},
    {"Band Region:Geometry:Child radius scale",
     "Scales the radius of the band around the child (1: halfway between the child's nearest and farthest "
     "points around the stitch)."},
    {"Band Region:Geometry:Pinch V:Low",
     "Moves the band's texture along V at its low end, in hundredths of the texture."},
    {"Snap Region:Reverse", "Runs the baked loop around the child the other way."},
    {"Snap Region:Rotate", "Moves the start of the baked loop this many points on (negative: back)."},
    {"Snap Region:Falloff",
     "How far the bake blends out from the loop, in multiples of the stitch's radius; its curve shapes the "
     "falloff."},
    {"Band Region:Band Material:Texture size",
     "The width of the band's baked pictures, in pixels; their height follows the band's shape."},
    {"Lightmap:Weight", "Scales the area each stitch gets in the exported lightmap."},
    {"Blend Region:Clearance spread",
     "Widens the opening cut into the parent with height above the stitch: the clearance grows by a tenth "
     "of this value times itself per unit of height (0: a straight cylinder)."},
    {"Settings:Loop tolerance scale",
     "A diagnostic: its whole number picks the edge of the stitch loop drawn in magenta in the view."},
    {"Settings:Weld threshold", "Kept with the model for files that set it; the stitch does not use it."},
    {"Settings:Weld Scale:Position",
     "Scales how close two cut vertices must be to be welded into one, from half the smallest gap between "
     "the vertices."},
    {"Settings:Weld Scale:UV",
     "Scales how close the texture coordinates of two cut vertices must be for them to be welded, in "
     "millionths (vertices on a texture seam stay apart)."},
    {"Settings:Tools:Align length scale",
     "Kept with the model for files that set it; the align tools do not use it."},
    {"Settings:Tools:Align with parent (short branch)",
     "Turns the selected stitch to follow the parent's direction over a short reach (0.6 of its radius)."},
    {"Settings:Tools:Align with parent (medium branch)",
     "Turns the selected stitch to follow the parent's direction over 1.4 of its radius."},
    {"Settings:Tools:Align with parent (long branch)",
     "Turns the selected stitch to follow the parent's direction over a long reach (3 of its radius)."},
    {"Settings:Tools:Reset",
     "Puts the selected stitch back at its start on the parent, with no offset and no rotation."},
    {"Blend Region:Opacity:Fade",
     "The wrap's opacity over the height of its blend region, as a curve from its foot (left) to its top "
     "(right)."},
    {"Blend Region:Opacity:Noise:Scale",
     "The size of the opacity noise's pattern: more makes a finer pattern."},
    {"Blend Region:Opacity:Noise:Contrast",
     "A curve applied to the opacity noise: steeper makes the noise's edges harder."},
    {"Blend Region:Texture Blend:Noise scale",
     "A texture-blend value kept with the model; Randomize sets it between 2 and 20."},
    {"Blend Region:Texture Blend:Pinch",
     "A texture-blend value kept with the model; Randomize sets it (0 to 1)."},
    {"Blend Region:Texture Blend:Normal map amount",
     "A texture-blend value kept with the model; Randomize sets it (0 to 1)."},
    {"Blend Region:Texture Blend:Normal map sharpness",
     "A texture-blend value kept with the model; Randomize sets it (0 to 1)."},
    {"Blend Region:Texture Blend:Custom map amount",
     "A texture-blend value kept with the model; Randomize sets it (0 to 1)."},
    {"Blend Region:Texture Blend:5",
     "A texture-blend value kept with the model; Randomize sets it (0 to 1)."},
    {"Blend Region:Texture Blend:Sharpness",
     "A texture-blend value kept with the model; Randomize sets it (0 to 1)."},
    {"Blend Region:Texture Blend:Randomize", "Gives the seven texture-blend values new random values."},
    {"Blend Region:Geometry:Seal",
     "How far the wrap's surface is pulled onto the child (0: not at all, 1: onto it); its curve shapes "
     "it over the blend region's height."},
    {"Blend Region:Geometry:Child shaping",
     "How far up the child its base is shaped into the stitch, in multiples of the stitch's radius; its "
     "curve shapes it along that length."},
    {"Blend Region:Geometry:Tesselate",
     "How finely the wrap's or cut's piece of the parent is subdivided (0: not at all)."},
    {"Band Region:Enable", "Kept with the model for files that set it; the band is built by its style."},
    {"Band Region:Geometry:Overlap",
     "Where the band follows the parent and where the child, as a curve along the band from the parent "
     "(left) to the child (right): 0 on the parent's surface, 1 on the child's."},
    {"Band Region:Geometry:Tesselate",
     "Kept with the model for files that set it; the band's rings are set by Segments."},
    {"Band Region:Geometry:UV style",
     "Make new maps: the band takes its texture from the maps its textures are generated into. Use "
     "existing maps: it is wrapped round with the band material's own maps (U shift and V scale apply)."},
    {"Band Region:Geometry:U shift",
     "Turns the band's texture around the band, in turns (1: one whole turn); with Use existing maps."},
    {"Band Region:Geometry:V Scale",
     "Scales the band's texture along the band (2: repeats it twice as often); with Use existing maps."},
    {"Band Region:Geometry:Pinch V:High",
     "Moves the band's texture along V at its high end, in hundredths of the texture."},
    {"Band Region:Texture Blend:Show",
     "What the preview of the band's unwrapped texture shows: the child and the blends, the blends only, "
     "the child only, or no preview."},
    {"Band Region:Texture Blend:Mask",
     "The blend mask the parent's surface fades into the band with, in the band's textures."},
    {"Band Region:Texture Blend:Stretch",
     "Draws the blend mask out along the band: 0 runs the whole mask over it, toward 1 only its first part "
     "spreads over it (0 to 1)."},
    {"Band Region:Texture Blend:Shift",
     "Turns the blend mask around the band, in turns (1: one whole turn)."},
    {"Band Region:Texture Blend:Repeat", "How many times the blend mask repeats around the band."},
    {"Band:Band Material:Create/Apply material...",
     "Bakes the band's textures into image files, makes a material of them and gives it to the band."},
    {"Band Region:Band Material:Generate textures...",
     "Bakes the band's textures into image files (the band's material shows the new pictures)."},
    {"Band Region:Band Material:Allow UV areas",
     "Fits the band's texture coordinates into the band material's UV area."},
    {"Band Region:Band Material:Material", "The material of the band."},
    {"Snap Region:Blend:Range",
     "How far along the parent the bake reaches from the stitch, in multiples of the stitch's radius; its "
     "curve shapes the captured region."},
    {"Snap Region:Blend:Relax", "How many passes smooth the bake's captured region."},
    {"Snap Region:Blend:Mask", "The blend mask the child's look fades into the parent with."},
    {"Snap Region:Blend:Stretch",
     "Draws the blend mask out along the bake's region: 0 runs the whole mask over it, toward 1 only its "
     "first part spreads over it (0 to 1)."},
    {"Snap Region:Blend:Shift",
     "Turns the blend mask around the bake's region, in turns (1: one whole turn)."},
    {"Snap Region:Blend:Repeat", "How many times the blend mask repeats around the bake's region."},
    {"Weld:Enabled", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Spread:Amount", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Spread:+ Upper", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Spread:+ Lower", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Geometry:Stretch", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Geometry:Offset", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Blend:Enabled", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Blend:Amount", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Blend:Contrast", "Kept with the model for files that set it; the stitch does not use it."},
    {"Weld:Blend:Noise", "Kept with the model for files that set it; the stitch does not use it."},
    {"Dynamic LOD:Restich lower LODs",
     "Kept with the model for files that set it; every level of detail is stitched anew."},
    {"Dynamic LOD:Segments",
     "Kept with the model for files that set it; the levels of detail keep the stitch's segments."},
    {"Dynamic LOD:Tesselation",
     "Kept with the model for files that set it; the levels of detail keep the stitch's tessellation."},
};

// The Tree generator: what the whole tree is built of and the passes over all of it.
const SPropertyHelp c_aTreeHelp[] = {
    {"Generation:Geometry:Branches/Caps", "Builds the branches and caps of triangles or of quads."},
    {"Generation:Geometry:Leaves/Fronds/Meshes",
     "Builds the leaves, fronds and meshes of triangles or of quads."},
    {"Generation:Geometry:Subdivision", "Builds the subdivision surfaces of triangles or of quads."},
    {"Level of Detail:Count", "The number of levels of detail the tree has."},
    {"Level of Detail:Enabled", "Makes the tree's levels of detail, with the settings below."},
    {"Compile:Billboard atlas size",
     "The size of the picture the tree's billboards are packed into, in pixels."},
    {"Leaf Collision:Automatic",
     "What leaf collision does by itself: nothing, cull the overlapping leaves, spread them out, or both in "
     "either order."},
    {"Leaf Collision:Cull", "Culls the overlapping leaves now."},
    {"Leaf Collision:Spread out", "Spreads the overlapping leaves out now."},
    {"Leaf Collision:Restore culled", "Brings the culled leaves back."},
    {"Leaf Collision:Restore spread", "Puts the spread leaves back where they grew."},
    {"Proxy Collision:Automatic", "On: the proxies that overlap heavier ones are removed, at once and after "
                                  "every change. Off: every proxy "
                                  "shows."},
    {"Proxy Collision:Cull", "Removes the proxies that overlap heavier ones now."},
    {"Proxy Collision:Restore culled", "Shows every removed proxy again."},
    {"Lightmap:Target resolution", "The side of the lightmap the exports lay the tree out in, in pixels."},
    {"Global:Randomize with seed", "Draws new random seeds for the whole tree from this number (0: none)."},
    {"Subdivision:Level", "How many times the subdivision surfaces are subdivided (0: not at all)."},
};

// Taking the array by reference keeps its length in the type, so the compiler finds N by itself:
// c_aCageHelp gives 2. Adding or removing a row therefore needs no other change. A plain pointer
// parameter would have lost the length, and passing a pointer to this template does not compile.
// Being constexpr, it can be used to fill the constant list of kinds below.
template <size_t N> constexpr STable Table(const SPropertyHelp (&aHelp)[N])
{
    // Filled by position, so the order must stay that of STable's members: the array turns into a
    // pointer to its first row, followed by its length.
    return {aHelp, N};
}

// A kind's own table, then the shared ones it has the rows of.
struct SKindHelp
{
    // The class name that callers pass in. It is compared as text, whole and with case, so
    // "CardNode" matches but "cardnode" or "Card" does not. The compiler does not tie this string
    // to any class: if the name passed by a kind changes, the string must change with it, or that
    // kind gets no help texts and no error is raised.
    const char* m_szKind;
    // Up to three tables, in the order in which their rows are returned. Slots that an entry does
    // not fill are default tables with no rows: BranchNode fills one, CapNode two and CardNode all
    // three. A fourth table for a kind is refused by the compiler until this bound is raised, and
    // nothing else depends on the number, since the lookup walks the array by its own size.
    STable m_aTables[3];
};

// Decides which texts a kind gets. One table may serve several kinds: BranchNode and SpineNode
// share the spine texts, and the three leaf kinds share the leaf texts. The same property path can
// also mean different things, as "Leaves:Size" does for leaves and for cards, because a kind only
// receives the tables on its own line. The order of the lines does not affect the result as long
// as each class name appears once. A new kind needs a line here, and the shared tables only where
// it has those rows; a row already in its own table would otherwise be returned twice.
const SKindHelp c_aKindHelp[] = {
    {"BranchNode", {Table(c_aSpineHelp)}},
    {"SpineNode", {Table(c_aSpineHelp)}},
    {"LeafMeshNode", {Table(c_aLeafHelp)}},
    {"BatchedLeafNode", {Table(c_aLeafHelp)}},
    {"LeafNode", {Table(c_aLeafHelp)}},
    {"FrondNode", {Table(c_aFrondHelp)}},
    {"CapNode", {Table(c_aCapHelp), Table(c_aLodWeightHelp)}},
    {"TargetNode", {Table(c_aTargetHelp)}},
    {"ProxyNode", {Table(c_aProxyHelp)}},
    {"CardNode", {Table(c_aCardHelp), Table(c_aLodWeightHelp), Table(c_aVertexColorHelp)}},
    {"FinNode", {Table(c_aFinHelp), Table(c_aLodWeightHelp), Table(c_aVertexColorHelp)}},
    {"MeshDetailNode", {Table(c_aMeshDetailHelp), Table(c_aLodWeightHelp)}},
    {"ZoneNode", {Table(c_aZoneHelp)}},
    {"KnotNode", {Table(c_aKnotHelp), Table(c_aLodWeightHelp)}},
    {"StartNode", {Table(c_aTreeHelp)}},
    {"BranchMeshNode", {Table(c_aBranchMeshHelp), Table(c_aLodWeightHelp), Table(c_aVertexColorHelp)}},
    {"CageNode", {Table(c_aCageHelp)}},
    {"DecalNode", {Table(c_aDecalHelp), Table(c_aLodWeightHelp)}},
    {"ConversionToolsNode", {Table(c_aConversionHelp)}},
    {"StitchNode", {Table(c_aStitchHelp), Table(c_aLodWeightHelp)}},
    {"SubDivNode", {Table(c_aSubDivHelp)}},
};
} // namespace

// Builds the rows anew on each call by joining the kind's tables, own rows first and shared ones
// after. For FinNode that is 8 of its own, then the LOD weight, then 6 vertex colours, 15 in all.
// A class name that is not listed gives an empty vector, which callers cannot tell from a kind
// without texts. The name must not be null, since it goes straight to strcmp.
std::vector<SPropertyHelp> KindHelpTexts(const char* szKindClass)
{
    // Starts empty and is appended to by each matching table, so it needs no special case for a
    // name that matches nothing.
    std::vector<SPropertyHelp> vHelp;
    // Looks at the entire list and does not stop at a match, so two lines with the same class name
    // would both contribute, in list order. For a match all three slots are visited. With CageNode
    // the first adds 2 rows, and the other two have a null pointer and a count of 0, which makes
    // an empty range, so inserting them adds nothing. The search is linear over a short list and
    // compares strings, which suits setting up a kind's records better than a lookup per row or
    // per frame.
    for (const SKindHelp& rKind : c_aKindHelp)
        if (std::strcmp(rKind.m_szKind, szKindClass) == 0)
            for (const STable& rTable : rKind.m_aTables)
                vHelp.insert(vHelp.end(), rTable.m_pHelp, rTable.m_pHelp + rTable.m_nCount);
    // The caller gets its own list of rows and may sort or extend it without touching the static
    // tables.
    return vHelp;
}

// Joins the two halves: it looks up the rows for the class name and passes them on with the
// records, which are taken by reference so that the caller's own list is the one worked on. The
// class name has to be spelled as in the kind list. With an unlisted name no rows are passed, and
// nothing is reported here, so a missing tool tip is a reason to check the spelling first.
void AddKindHelpTexts(const char* szKindClass, TPropertyRecords& vRecords)
{
    // Held in a named variable because the call below takes a bare pointer and a count. Both must
    // come from the same vector, and it has to stay alive until that call is done; asking for the
    // rows twice would build two separate lists. The array is gone when this function returns, so
    // a pointer to it must not be used after that.
    const std::vector<SPropertyHelp> vHelp = KindHelpTexts(szKindClass);
    // The count travels with the pointer and is the only limit on the read. For a class without
    // texts it is 0, and data() of an empty vector may then be null.
    AddRecordHelp(vRecords, vHelp.data(), vHelp.size());
}
