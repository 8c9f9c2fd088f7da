#pragma once
// Property helpers shared by generators, nodes and the application: copying a curve property between
// two objects and making the application-created cells of a generator's table rows.

#include <string>

class EyeProperty;
class EyePropertyContainer;

// Copies the property named strName from source to target: for two curve properties Value,
// Variance, the first parent-level curve and the profile curve (each change notified only when it
// differs), otherwise the raw value. Nothing when either object or property is missing.
void CopySplinePropertyValue(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                             const std::string& strName);

// The cell a generator's table row needs for an application-made column type: 22 a curve property
// whose first parent-level curve is the preset "Max", 23 a UV-patch property, each marked as a row
// cell. Null for any other type or when the container refuses the property. The application's
// EyeSysApp::CreateRowProperty answers with this for generator owners.
EyeProperty* CreateGeneratorRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName);
