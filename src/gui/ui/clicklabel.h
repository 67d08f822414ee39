#pragma once

#include <QLabel>

// A picture or text that acts on a click (banners, the version label). Tab
// reaches it, Space or Enter acts as a click, and it shows the style's focus
// frame over its picture while it has the focus.
class ClickLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);
    // Shows the picture and takes its size.
    void setPictureFile(const QString& path);
    // As a click of the user's (a screen reader's press).
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
