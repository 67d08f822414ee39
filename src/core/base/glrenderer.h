#pragma once

#include <QStringView>

// What the display's OpenGL is, as its renderer names itself (GL_RENDERER).
namespace GlRenderer {

// Whether it draws on the processor: Mesa's software rasterizers (llvmpipe,
// also under zink, softpipe, the old swrast, OpenSWR) and the software
// adapter a Windows host lends a Linux guest without a graphics processor.
// A virtual machine's own adapters (VMware's SVGA3D, virgl) pass work to the
// host's graphics processor and are not counted; nor is no OpenGL at all
// (an empty name).
bool drawsInSoftware(QStringView renderer);

} // namespace GlRenderer
