#pragma once
// Qt's OpenGL classes on top of GLEW. Qt warns that its QOpenGLFunctions do not mix with GLEW;
// we never use them (every GL call goes through GLEW), so GLEW's guard is hidden from Qt's
// headers while they are read.
#include "platform/OpenGL.h"
#undef __GLEW_H__
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#define __GLEW_H__
