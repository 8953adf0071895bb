// One channel's indicator on the page "Мнемонически": a group captioned "Канал №N" with a
// vertical bar (0..100, colour bands from 80 % and 85 %), a value label above it, the caption
// "Влажность" under it and a second value label under that.
#pragma once

#include <QGroupBox>

class QLabel;

namespace qv8t::meterview {

class BandBar;

class IndicatorGroup : public QGroupBox {
    Q_OBJECT
public:
    IndicatorGroup(int number, QWidget* parent = nullptr);

    // The bar's position 0..100, the texts above and below, and the colour of all texts.
    void Show(int position, const QString& upper, const QString& lower, const QColor& textColor);

    int Position() const;
    QString UpperText() const;
    QString LowerText() const;

private:
    BandBar* bar_;
    QLabel* upper_;
    QLabel* caption_;
    QLabel* lower_;
};

}  // namespace qv8t::meterview
