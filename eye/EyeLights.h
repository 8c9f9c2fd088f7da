#pragma once

// The first of GL_LIGHT0 to GL_LIGHT7 that is not enabled, or -1 (with a warning) when all eight are on.
int EyeGetFreeLight();
// Disables GL_LIGHT0 to GL_LIGHT7.
void EyeDisableAllLights();
