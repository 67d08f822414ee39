#pragma once

#include <QString>

class QApplication;

// Applies one of the program's own styles by name; false when there is no
// style of that name or its sheet cannot be read.
bool applyNamedStyle(QApplication& app, const QString& name);
