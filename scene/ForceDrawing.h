#pragma once
// Sizes of a force's drawing in the viewport.

// The number of segments of an attenuation ring of radius r: 20 per unit, never fewer than 24 nor more
// than 400.
int ForceRingSegmentCount(float fRadius);
// The scale a force's model is drawn at: its models are authored in a box of +-18 units.
float ForceDrawScale(float fSceneScale, float fIndicatorScale);
