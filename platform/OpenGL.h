#pragma once
// The one way into OpenGL: GLEW must come before any header that pulls in GL/gl.h.
#include <GL/glew.h>
#include <GL/glu.h>
