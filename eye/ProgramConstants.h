#pragma once

// Texts shared by several windows, documents and node kinds. Plain character arrays: they need no
// construction before main and convert to QString and std::string alike.

// File dialogs of the mesh asset pane; a dropped file is accepted when "*." + its lower-case extension
// occurs in this filter.
inline constexpr char g_strMeshFileFilter[] =
    "Supported meshes (*.gxh *.obj *.gxr *.fbx *.xml);;Grovix mesh (*.gxh);;Wavefront object (*.obj);;"
    "Autodesk FBX (*.fbx);;Grovix raw file (*.xml);;All files (*.*)";

// Undo action name of every generator and link that the legacy-generator upgrade creates.
inline constexpr char g_strUpgradeUndoName[] = "Upgrade generator";

// A source file's companion displacement image: base name + "_" + this word + "." + extension.
inline constexpr char g_strVertexDisplacementSuffix[] = "VertexDisplacement";

// Date-time format of file modification times in the thumbnail directory view.
inline constexpr char g_strFileDateFormat[] = "h:mmA  d MMM yyyy";

// Type names of the wind object and the light on the property clipboard.
inline constexpr char g_strFanObjectType[] = "Fan object";
inline constexpr char g_strLightObjectType[] = "Light object";

// Default of the text reads of model files, undo snapshots and property records: a value equal to it
// counts as absent (a missing "guid" entry in a generator's "Generators" list reads as this).
inline constexpr char g_strUnknownGuid[] = "&$UNKNOWN&$";

// Group prefix of a node's force bindings: prefix + force name.
inline constexpr char g_strForcesGroup[] = "Forces:";

// Label of choice value 0 in the per-node choice lists (ahead of "Inherit" and the generator's own choices).
inline constexpr char g_strGeneratedChoice[] = "Generated";

// Property favourites: the name of every favourites tab and the settings group they are stored under.
inline constexpr char g_strFavoritesTab[] = "Favorites";
inline constexpr char g_strFavoritesGroup[] = "PropertyFavorites";

// The three generators a sketch becomes; "Up" is turned 180 degrees about the X axis.
inline constexpr char g_strSketchDownName[] = "Down";
inline constexpr char g_strSketchReturnName[] = "Return";
inline constexpr char g_strSketchUpName[] = "Up";

// Appended to the property name shown while a viewport drag edits an offset.
inline constexpr char g_strOffsetSuffix[] = " (offset)";
