#include "guitest.h"

#include "app/application.h"
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "base/pendinganswer.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "playlist/playlistarea.h"
#include "settings/settingswindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QFont>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

void prepareGuiTestEnvironment()
{
    static QTemporaryDir home;
    const QString base = home.path();
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = base + u'/' + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, dir.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nor the user's session bus: a test that wants one starts its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=" + base.toLocal8Bit() + "/no-bus"));
    prepareEngineFlags();
}

ProgramFolder::ProgramFolder(bool withProfile)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("etc"));
    if (withProfile)
        QFile::copy(QStringLiteral(DEMO_PROFILE), file(QStringLiteral("etc/init.tbx")));
}

void ProgramFolder::pointAt(const FakeSite& site, const QString& extraIni) const
{
    site.writeDeployIni(file(QStringLiteral("etc")), extraIni);
}

QByteArray ProgramFolder::read(const QString& relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void showPlayRows(TfrmMain& window, const ProgramFolder& folder,
                  const QList<std::pair<QString, QString>>& idAndLength)
{
    QStringList lines;
    for (qsizetype i = 0; i < idAndLength.size(); ++i)
        lines << QStringLiteral("動画%1\t%2\tch\tUC\t%3").arg(i + 1).arg(idAndLength[i].first, idAndLength[i].second);
    TextFile::writeLines(folder.file(PlaylistFile::listPathOf(QStringLiteral("未分類"))), lines);
    window.playlist().Read_MovieList();
}

std::unique_ptr<TfrmMain> startWindow(const ProgramFolder& folder, const QString& executableFolder)
{
    TfrmMain::Options o;
    o.programFolder = folder.path();
    o.executableFolder = executableFolder;
    auto w = std::make_unique<TfrmMain>(o);
    w->FormCreate();
    w->banner().stopSupport();
    return w;
}

QVariant evaluateInPage(BrowserPane* pane, const QString& script)
{
    PendingAnswer answer;
    pane->page()->runJavaScript(script, answer.receiver());
    return answer.wait(10000).value_or(QVariant());
}

namespace {
QString shownAs(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    if (format == Qt::MarkdownText)
        document.setMarkdown(text);
    else
        document.setHtml(text);
    return document.toPlainText();
}
} // namespace

QString shownText(const QLabel* label)
{
    return shownAs(label->text(), label->textFormat());
}

QString shownToolTip(const QString& tip)
{
    return shownAs(tip, Qt::AutoText);
}

ShownBoxes::ShownBoxes()
{
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &ShownBoxes::answer);
    m_poll.start();
}

void ShownBoxes::answer()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const bool addressBox = w->objectName() == QLatin1String("addressBox");
        if (!w->isVisible() || !(qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w) || addressBox))
            continue;
        QStringList shown;
        for (const QLabel* label : w->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                shown << shownText(label);
        }
        if (addressBox)
            shown << w->findChild<QLineEdit*>()->text();
        m_texts << shown.join(u'\n');
        m_owners << w->parentWidget();
        static_cast<QDialog*>(w)->reject();
    }
}

NoWebBrowser::NoWebBrowser()
{
    for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qunsetenv(name);
    }
    qputenv("PATH", m_emptyFolder.path().toLocal8Bit());
}

NoWebBrowser::~NoWebBrowser()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

StandInBrowser::StandInBrowser()
{
    for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

StandInBrowser::~StandInBrowser()
{
    for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
        QDesktopServices::unsetUrlHandler(scheme);
}

void StandInBrowser::open(const QUrl& url)
{
    m_opened << url.toString();
}

int runGuiTest(int argc, char** argv, QObject* test)
{
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("pocoplay"));
    // The windows spread out with the font they get; at the design's own
    // 11 pixels every control stands where the design puts it. A test of
    // another font gives its own.
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"),
                      QStringLiteral("sans-serif")});
    font.setPixelSize(11);
    QApplication::setFont(font);
    // A test that reaches the settings window by the way is not held in its
    // modal loop; the settings tests put a runner of their own.
    SettingsWindow::setRunner([](SettingsWindow&) {});
    return QTest::qExec(test, argc, argv);
}

void useOffscreenScreens(const QTemporaryDir& folder, const QList<std::pair<QString, QRect>>& screens)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    QJsonArray list;
    for (const auto& [name, place] : screens)
        list.append(QJsonObject{{QStringLiteral("name"), name},
                                {QStringLiteral("x"), place.x()},
                                {QStringLiteral("y"), place.y()},
                                {QStringLiteral("width"), place.width()},
                                {QStringLiteral("height"), place.height()},
                                {QStringLiteral("logicalDpi"), 96},
                                {QStringLiteral("logicalBaseDpi"), 96},
                                {QStringLiteral("dpr"), 1}});
    const QString file = folder.filePath(QStringLiteral("screens.json"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file));
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), list}}).toJson());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file));
}

void setFirstMark(const QVariant& value)
{
    QSettings store(QStringLiteral("trvnk"), QStringLiteral("pcply"));
    if (value.isValid())
        store.setValue(QStringLiteral("setting/first"), value);
    else
        store.remove(QStringLiteral("setting/first"));
    store.sync();
}
