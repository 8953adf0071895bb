// A label drawn as a yellow speech balloon whose tail tip is its lower right corner: a caption
// over a second line of text (`BaloonText`). The trends chart shows values with it.
#pragma once

#include <QLabel>

namespace qv8t::meterview {

class TBaloonLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString BaloonText READ BaloonText WRITE SetBaloonText)
public:
    explicit TBaloonLabel(QWidget* parent = nullptr);

    QString BaloonText() const { return baloonText_; }
    void SetBaloonText(const QString& text);
    // Width that shows caption and text whole (at least the default 70 pixels).
    int FittingWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString baloonText_ = QStringLiteral("Текст");
};

}  // namespace qv8t::meterview
