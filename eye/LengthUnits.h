#pragma once
#include <string>

// The scene's length units: 0 kilometre, 1 metre, 2 centimetre, 3 mile, 4 yard, 5 foot, 6 inch. The unit of
// a scene follows from the height of the six-foot reference figure in scene units.
constexpr int c_nLengthUnitCount = 7;
constexpr int c_nUnitFoot = 5;

// The height of the six-foot figure in the unit; an index outside 0..6 is taken as feet.
float GetReferenceHeightInUnit(int nUnit);

// The unit whose reference height lies closest to the given height (the lower index on a tie, feet when no
// distance is finite).
int FindClosestUnit(float fHeight);

// The unit's name ("Kilometer" ... "Inch"); an index outside 0..6 is taken as feet.
std::string GetUnitName(int nUnit);

// Metres per unit; any index other than 0 to 4 and 6 yields the foot's 0.3048.
float GetUnitScaleInMeters(int nUnit);
