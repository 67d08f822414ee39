#pragma once

#include <QList>

// The entry routine: everything from the start of the process to the end of
// the event loop. Returns the process exit code.
int runApplication(int argc, char** argv);

// Adds the switches the web engine needs here (no sandbox when running as
// root; no GPU on the offscreen platform) to QTWEBENGINE_CHROMIUM_FLAGS,
// keeping what is there. Must run before the application object exists.
void prepareEngineFlags();

class QLocale;
class QTranslator;
class QWidget;

// The toolkit's own texts (the file dialog, the edit boxes' menus, the
// standard buttons) in Japanese when `locale` is Japanese; under any other
// the toolkit's English stays. Returns the translators it installed, which
// the application owns. Needs the application object.
QList<QTranslator*> installToolkitTranslations(const QLocale& locale);

// With a start-up trace asked for, marks the first paint of `window`.
void traceFirstPaint(QWidget* window);
