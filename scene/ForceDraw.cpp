// Drawing of a force in a view of the tree window: the type's model and indicator, the attenuation
// rings or lines and the pivot. Legacy OpenGL with shader programs off, on the GUI thread.
#include "model/graph/ForceObject.h"

void CForceObject::Draw(SViewState*, bool) {}

void CForceObject::ReleaseDrawing() {}
