// Filling a field of the page the pane shows, and the download button.
#include "browser/navigator.h"

#include "browser/browserpane.h"
#include "context/windowcontext.h"
#include "ui/messages.h"
#include "base/pendinganswer.h"
#include "site/displayedvideo.h"
#include "text/toolstd.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The texts reach the page's script as JSON data, never as script text, so
// an address holding quotes or backslashes cannot run code in the page. The
// attributes are compared as written: an input without a type is no "text"
// field here, nor is one of type "TEXT".
QString scriptFor(const char* body, const QString& tag, const QString& type, const QString& name,
                  const QString& value)
{
    const QByteArray args = QJsonDocument(QJsonArray{tag, type, name, value}).toJson(QJsonDocument::Compact);
    return QStringLiteral(
               "(function (a) {"
               " var tag = a[0], type = a[1], name = a[2], value = a[3], hit = false;"
               " var all = document.getElementsByTagName(tag);"
               " for (var i = 0; i < all.length; ++i) {"
               "  var e = all[i];"
               "  var t = String(e.getAttribute('type') || '');"
               "  var n = String(e.getAttribute('name') || '');"
               "  var v = String(e.getAttribute('value') || '');"
               "  %1"
               " }"
               " return hit;"
               "})(%2)")
        .arg(QLatin1String(body), QString::fromUtf8(args));
}

} // namespace

bool Navigator::runPageScript(const QString& script)
{
    PendingAnswer answer;
    m_pane->page()->runJavaScript(script, answer.receiver());
    // A page that is being replaced, or whose script is busy, may answer
    // late or never; that is no match. A close does not wait for it.
    const std::optional<QVariant> result = answer.wait(pageScriptWaitMs, [this] { return m_closing; });
    return result && result->toBool();
}

void Navigator::AutoInput(const QString& vsTAG, const QString& vsTYPE, const QString& vsName,
                         const QString& vsInputValue)
{
    runPageScript(scriptFor("if (t === type && n === name) { e.value = value; e.setAttribute('value', value); hit = true; }",
                            vsTAG, vsTYPE, vsName, vsInputValue));
}

bool Navigator::AutoInputCheck(const QString& vsTAG, const QString& vsTYPE, const QString& vsName,
                              const QString& vsInputValue)
{
    return runPageScript(scriptFor("if (t === type && n === name && v === value) hit = true;", vsTAG, vsTYPE,
                                   vsName, vsInputValue));
}

void Navigator::bMP3Click()
{
    const std::optional<QString> id = DisplayedVideo::videoId(m_pane->LocationURL(), m_context.site().domain());
    if (!id) {
        Messages::notice(QStringLiteral("現在表示されているページは Youtube動画ページではありません"));
        return;
    }
    const QString service = m_context.deploy().downloadServiceUrl;
    if (service.isEmpty()) {
        Messages::notice(QStringLiteral("ダウンロードサービスが設定されていません."));
        return;
    }
    // Its page waits and retries are one step: nothing starts between them.
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::PageWait);
    if (!step)
        return;
    const QString watch = m_context.site().watchPage(*id);
    const QString tag = QStringLiteral("input"), type = QStringLiteral("text"), name = QStringLiteral("track");
    WaitNavigate(service);
    if (step.stopped())
        return;
    AutoInput(tag, type, name, watch);
    for (int pass = 0; pass < 20 && !step.stopped(); ++pass) {
        AutoInput(tag, type, name, watch);
        WaitTime(static_cast<quint32>(autoInputCheckWaitMs));
        if (step.stopped() || AutoInputCheck(tag, type, name, watch))
            return;
        if (!WaitNavigate(service))
            return;
        WaitTime(static_cast<quint32>(autoInputRetryWaitMs));
    }
}
