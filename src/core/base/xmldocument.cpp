#include "base/xmldocument.h"

#include "base/apperror.h"

#include <QXmlStreamReader>

namespace {

// Feeds nest a few levels; the DOM parser's time grows with the square of
// the depth, so a reply nested thousands deep would hold the window for
// minutes. The stream reader finds the depth in one quick pass first.
constexpr int kMaxDepth = 64;

bool nestsTooDeep(const QString& text)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

void XmlDocument::load(const QString& text)
{
    if (nestsTooDeep(text))
        throw AppError(QStringLiteral("XML の入れ子が深すぎます (%1 段まで)").arg(kMaxDepth));
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, false, &error, &line, &column))
        throw AppError(QStringLiteral("XML の読み込みに失敗しました (%1 行 %2 桁): %3").arg(line).arg(column).arg(error));
    m_document = document;
}

bool XmlDocument::singleText(const QDomNode& node, QString* text)
{
    const QDomNodeList children = node.childNodes();
    if (children.isEmpty()) {
        text->clear();
        return true;
    }
    if (children.size() == 1 && (children.at(0).isText() || children.at(0).isCDATASection())) {
        *text = children.at(0).nodeValue();
        return true;
    }
    return false;
}
