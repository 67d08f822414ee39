#pragma once

// The main window's areas and a way to its controls, for the tests and the
// benchmarks that drive the real window.

#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "distributor/bannerbar.h"
#include "favourites/fevchannel.h"
#include "ui/clicklabel.h"
#include "base/httpclient.h"
#include "ui/keyedit.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "search/searchbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <stdexcept>
#include <string>

// A control of a window, found by the name the layout gives it; asking for
// one the window does not have fails the test at once.
template <typename T> T* control(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        throw std::logic_error(std::string("no control named ") + name);
    return found;
}
