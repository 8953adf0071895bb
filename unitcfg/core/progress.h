// The progress window of the whole-unit transfers as the logic drives it: caption, position and
// maximum, shown and closed by the caller. The window only displays it.
#pragma once

#include <QObject>
#include <QString>

namespace qv8t::unitcfg {

class Progress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void Show(const QString& caption, int maximum) {
        caption_ = caption;
        maximum_ = maximum;
        position_ = 0;
        visible_ = true;
        emit changed();
    }
    void SetPosition(int position) {
        position_ = position;
        emit changed();
    }
    void Close() {
        visible_ = false;
        emit changed();
    }

    QString Caption() const { return caption_; }
    int Position() const { return position_; }
    int Maximum() const { return maximum_; }
    bool Visible() const { return visible_; }

signals:
    void changed();

private:
    QString caption_;
    int position_ = 0;
    int maximum_ = 100;
    bool visible_ = false;
};

}  // namespace qv8t::unitcfg
