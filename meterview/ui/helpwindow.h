#pragma once

#include <QWidget>

class QTextBrowser;

namespace qv8t::meterview {

// "Помощь": the help shipped in the program's resources, opened at its contents.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return browser_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* browser_;
};

}  // namespace qv8t::meterview
