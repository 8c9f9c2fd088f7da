#pragma once
// Settings carried over from one object's generator rows into another's: the material tables of the
// geometry types that are on, the texture-coordinate rows and the leaf kinds' "Leaves:Type" rows.

class EyePropertyContainer;

// Copies the rows of the table szTable into the target's table of that name when the source's switch
// szSwitch is on and the target's table has no rows yet: the target gets the source's row count, then
// the material column of every row and, with bWithWeights, the weight column.
void CopyLegacyMaterialRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                            const char* szSwitch, const char* szTable, bool bWithWeights);

// Copies the base texture coordinates (the U and V tiles its style uses, and the style 0..2; another
// style copies nothing of the base) and every detail texture-coordinate row; with bDetailNeedsBase the
// detail rows only when both sides have the base style row.
void CopyLegacyTexCoordRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                            bool bDetailNeedsBase = false);

// Copies the rows of the source's "Leaves:Type" table into the target's when both have one and the
// target's has no rows yet: the target gets one row per source row, every column but the last copied as
// an integer (the material, mesh or geometry choices) and the last one, the weight, as its value.
void CopyLeafTypeRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget);
// The same for any table of choice columns followed by a weight (szTable, e.g. "Mesh:Material").
void CopyChoiceRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, const char* szTable);
