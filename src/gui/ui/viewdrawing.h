#pragma once

class QString;

// How the engine's views draw. Qt Quick, under every web view, draws through
// OpenGL unless told otherwise, and a window with such a view in it is then
// composed through OpenGL, whole, at each repaint of any of its controls. On
// a display whose OpenGL draws on the processor (Mesa's llvmpipe on a
// machine without a graphics processor) that is the whole window drawn in
// software for every tick of the time label: there the views draw by the
// raster engine instead, as they do on the offscreen platform, and the window
// flushes only what changed.
//
// To be called before the engine's first profile: the engine reads the
// choice as it starts. Chooses once per process; later calls do nothing. A
// backend the user chose for Qt Quick in the environment stands.
void chooseViewDrawing();

// The display's OpenGL renderer as it names itself; empty without OpenGL.
QString displayGlRenderer();
