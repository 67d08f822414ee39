#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Comma-separated text as spreadsheets and the site's takeout write it: a
// field in double quotes may hold commas, line breaks and doubled quotes;
// CR, LF and CR LF end a record. Nothing is ever refused: a quote left open
// runs to the end of the text.
namespace Csv {

struct Record
{
    int line = 0; // where the record starts, from 1
    QStringList fields;

    // A line with nothing on it (or only commas and blanks).
    bool isBlank() const;
};

QList<Record> parse(QStringView text);

// One field as a writer must put it: in quotes when it holds a comma, a
// quote, a line break or a blank at either end.
QString quoted(const QString& field);
// Fields joined by commas, each quoted as needed, without a line end.
QString line(const QStringList& fields);

} // namespace Csv
