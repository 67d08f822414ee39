#include "base/glrenderer.h"

#include <QString>

#include <initializer_list>

bool GlRenderer::drawsInSoftware(QStringView renderer)
{
    // Mesa names a hardware driver after the chip and, for AMD's, the LLVM
    // that compiles its shaders ("... LLVM 15.0.6, DRM 3.49 ..."): only the
    // software ones' own names tell them apart.
    for (const QLatin1StringView name :
         {QLatin1StringView("llvmpipe"), QLatin1StringView("softpipe"),
          QLatin1StringView("Software Rasterizer"), QLatin1StringView("Basic Render Driver")}) {
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return renderer.startsWith(QLatin1StringView("SWR "));
}
