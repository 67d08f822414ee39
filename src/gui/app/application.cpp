#include "app/application.h"

#include "config/apptitle.h"
#include "app/mainwindow.h"
#include "favourites/fevchannel.h"
#include "base/fpguard.h"
#include "base/startuptrace.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/painttrace.h"
#include "ui/singleinstance.h"
#include "ui/style.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <functional>

#include <unistd.h>

// Chromium reads its switches from this variable; a switch among the
// program's own arguments is not seen once the variable is set.
void prepareEngineFlags()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto add = [&flags](const QByteArray& flag) {
        if (!flags.split(' ').contains(flag))
            flags += (flags.isEmpty() ? "" : " ") + flag;
    };
    // Chromium's sandbox refuses to run as root; users are never root.
    if (::geteuid() == 0)
        add("--no-sandbox");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        add("--disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

namespace {

// Qt 6.4's Japanese catalog still files the file dialog's type column under
// the class that named it in Qt 5: a folder there reads "Folder" without
// these.
class CatalogGaps final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(source, "Folder") == 0)
            return QStringLiteral("フォルダ");
        if (qstrcmp(source, "Drive") == 0)
            return QStringLiteral("ドライブ");
        return {};
    }
};

// Runs a step at the first paint of anything in one window, then goes. It
// watches the whole application: a window's own widget may paint nothing
// itself (a bare web view leaves it to its child).
class FirstPaint final : public QObject
{
public:
    FirstPaint(QWidget* window, std::function<void()> step)
        : QObject(window), m_window(window), m_step(std::move(step))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_done = true;
            QCoreApplication::instance()->removeEventFilter(this);
            m_step();
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_step;
    bool m_done = false;
};

} // namespace

QList<QTranslator*> installToolkitTranslations(const QLocale& locale)
{
    QList<QTranslator*> installed;
    if (locale.language() != QLocale::Japanese)
        return installed;
    // The catalogs are asked before the gaps: the last installed answers first.
    installed.append(new CatalogGaps(QCoreApplication::instance()));
    QCoreApplication::installTranslator(installed.last());
    for (const char* catalog : {"qtbase_ja", "qtwebengine_ja"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QLatin1String(catalog), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        installed.append(translator);
    }
    return installed;
}

void traceFirstPaint(QWidget* window)
{
    if (StartupTrace::enabled())
        new FirstPaint(window, [] { StartupTrace::mark("paint"); });
}

int runApplication(int argc, char** argv)
{
    StartupTrace::mark("main");
    // One instance per log-on: a second start raises the first one's window,
    // or, when that copy is on its way out, waits for it and runs instead.
    SingleInstance instance(QStringLiteral("EX_pocoplay"));
    SingleInstance::Lock lock = instance.tryLock();
    if (lock == SingleInstance::Lock::HeldElsewhere) {
        switch (instance.askToRaise()) {
        case SingleInstance::Request::TakenOver:
            lock = SingleInstance::Lock::Taken;
            break;
        case SingleInstance::Request::GaveUp:
            qWarning("pocoplay: the running copy neither raised its window nor ended; not starting");
            return 0;
        case SingleInstance::Request::Raised:
        case SingleInstance::Request::Unanswered:
            return 0;
        }
    }

    prepareEngineFlags();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("pocoplay"));
    // No display name: on X11 and Wayland Qt appends it to the caption of
    // every window that does not end with it. The desktop entry names the
    // program to the desktop instead.
    QGuiApplication::setDesktopFileName(QStringLiteral("pocoplay"));
    // The desktop's font and size stand: Japanese on today's screens needs
    // more than the design's 11 pixels, and the windows spread out to fit.
    // The toolkit's own buttons and dialogs speak the user's Japanese too.
    installToolkitTranslations(QLocale::system());

    setApplicationTitle(QString::fromUtf16(kProductTitle));
    Messages::setCaption(applicationTitle());
    if (!applyNamedStyle(app, QStringLiteral("Amethyst Kamri")))
        Messages::notice(QStringLiteral("スタイル \"Amethyst Kamri\" を適用できませんでした。"),
                         Messages::Icon::Error);
    // Only a live copy's lock means another copy runs; a lock that cannot be
    // made at all is said, and this copy runs unguarded.
    if (lock == SingleInstance::Lock::Failed)
        Messages::notice(QStringLiteral("二重起動を防ぐロックを作れません: %1").arg(instance.lockError()),
                         Messages::Icon::Warning);

    // Nothing raised before the event loop may abort the program: it is
    // reported, and start-up goes on or ends cleanly.
    std::unique_ptr<TfrmMain> main;
    StartupTrace::mark("app");
    PaintTrace::startIfAsked();
    guarded([&] {
        TfrmMain::Options options;
        options.requestsInBackground = true;
        main = std::make_unique<TfrmMain>(options);
    });
    StartupTrace::mark("window");
    if (!main)
        return 0;
    TfrmMain& window = *main;
    guarded([&] { window.FormCreate(); });
    StartupTrace::mark("created");
    if (window.startRefused())
        return 0;
    // The favourite channel window is not shown at start: it is made once
    // the main window has first painted, or as soon as it is wanted before.
    std::unique_ptr<TfrmFevChannel> favouriteWindow;
    window.setFavouriteWindowMaker([&]() -> TfrmFevChannel* {
        guarded([&] { favouriteWindow = std::make_unique<TfrmFevChannel>(window.context(), window.navigator()); });
        if (!favouriteWindow)
            return nullptr;
        guarded([&] { favouriteWindow->FormCreate(); });
        StartupTrace::mark("favourites");
        return favouriteWindow.get();
    });

    instance.listen([&window] {
        // A copy asked to close is ending: the second start runs after it.
        if (window.closing())
            return false;
        // Only a window that still carries the product title is raised; any
        // other is still this copy running, so the second start ends too.
        if (window.windowTitle() == QString::fromUtf16(kProductTitle))
            window.bringToFront();
        return true;
    });

    {
        const FloatingPointMask mask;
        traceFirstPaint(&window);
        // After the paint has gone out, not inside it.
        new FirstPaint(&window, [&window] {
            QTimer::singleShot(0, &window, [&window] { guarded([&] { window.wantFavouriteWindow(); }); });
        });
        window.show();
        StartupTrace::mark("shown");
        app.exec();
    }
    // Past the event loop no question is answered: a second start now finds
    // no one listening and waits for the lock.
    instance.stopListening();
    // Not made by now, it is not made on the way out.
    window.setFavouriteWindowMaker({});
    guarded([&] { window.FormDestroy(); });
    if (favouriteWindow)
        guarded([&] { favouriteWindow->FormDestroy(); });
    window.setFavouriteWindow(nullptr);
    favouriteWindow.reset(); // it refers to the main window
    return 0;
}
