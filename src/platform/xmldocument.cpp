#include "platform/xmldocument.h"

#include "platform/apperror.h"

void XmlDocument::load(const QString& text)
{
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
