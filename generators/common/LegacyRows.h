#pragma once
// Settings carried over from an older file's generator rows into a kind's new rows: the material
// tables of the geometry types that are on, and the texture-coordinate rows.

class EyePropertyContainer;

// Copies the rows of the table szTable into the target's table of that name when the source's switch
// szSwitch is on and the target's table has no rows yet: the target gets the source's row count, then
// the material column of every row and, with bWithWeights, the weight column.
void CopyLegacyMaterialRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, const char* szSwitch,
                            const char* szTable, bool bWithWeights);

// Copies the base texture coordinates (the U and V tiles its style uses, and the style 0..2; another
// style copies nothing of the base) and every detail texture-coordinate row; with bDetailNeedsBase the
// detail rows only when both sides have the base style row.
void CopyLegacyTexCoordRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, bool bDetailNeedsBase = false);
