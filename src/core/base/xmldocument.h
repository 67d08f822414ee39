#pragma once

#include <QDomDocument>
#include <QString>

// A parsed XML text whose nodes are walked by name as written (a namespace
// prefix is part of the name).
class XmlDocument final
{
public:
    // Raises AppError when the text is not well-formed.
    void load(const QString& text);
    QDomElement documentElement() const { return m_document.documentElement(); }

    // The text of an element that holds one text (or nothing); false when it
    // holds anything else.
    static bool singleText(const QDomNode& node, QString* text);

private:
    QDomDocument m_document;
};
