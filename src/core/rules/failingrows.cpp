#include "rules/failingrows.h"

#include <QStringList>

void FailingRows::startPass(int rows)
{
    m_passRows = rows;
    m_passFailures = 0;
    m_passPlayed = false;
}

void FailingRows::played()
{
    m_passPlayed = true;
    m_inARow = 0;
    m_errors.clear();
}

bool FailingRows::failed(int error)
{
    ++m_passFailures;
    ++m_inARow;
    if (error != 0 && !m_errors.contains(error))
        m_errors.append(error);
    const bool wholePass = m_passRows > 0 && !m_passPlayed && m_passFailures >= m_passRows;
    return wholePass || m_inARow >= kInARow;
}

QString FailingRows::stopMessage() const
{
    QStringList codes;
    for (int e : m_errors)
        codes << QString::number(e);
    QString text = QStringLiteral("再生できない動画が続いたため停止しました");
    if (!codes.isEmpty())
        text += QStringLiteral(" (エラー ") + codes.join(QStringLiteral(", ")) + u')';
    // 150 for every video, and 152/153, are what the site answers a computer
    // it will not serve until it has passed a check it cannot pass here.
    text += QStringLiteral(".\rYouTube がこのコンピューターからの再生を拒否している可能性があります. "
                           "ブラウザで YouTube を開いて確かめてください.");
    return text;
}
