#pragma once

class QString;

// Opens `address` in the user's web browser. A desktop with none to hand it
// to (the toolkit only logs that) gets a box with the address to copy into a
// browser elsewhere. True when a browser took it.
bool openInWebBrowser(const QString& address);
