/*
 * Asks OpenGL itself which lights are on and keeps no list, so both functions need a current
 * context on the calling thread.
 */
#include "eye/EyeLights.h"

#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"

int EyeGetFreeLight()
{
    for (int i = 0; i < 8; ++i)
    {
        if (!glIsEnabled(GL_LIGHT0 + i))
            return GL_LIGHT0 + i;
    }
    EyePrintf(g_pSysApp, "<warning>More than 8 lights active at once is not supported.\n");
    return -1;
}

void EyeDisableAllLights()
{
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
}
