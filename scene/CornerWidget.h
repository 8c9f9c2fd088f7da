#pragma once

// The small lit views drawn in a view's top-right corner (the light's direction widget, the wind
// object's fan): a square viewport of their own with a 45-degree projection and one white light at
// the eye.

struct SViewState;

// Pushes every attribute and both matrices and sets up the corner view at (nLeft, nBottom) of edge
// nSize: the projection (near 2, the far plane keeping the view's depth ratio), of the fixed-function
// lights only light 7, white, at the eye, and a model view that looks at the origin from 3.1 away
// with the view camera's orientation (right, up, direction of pView). The caller pops both matrices
// and the attributes when it is done.
void BeginCornerWidgetView(const SViewState* pView, int nLeft, int nBottom, int nSize);
