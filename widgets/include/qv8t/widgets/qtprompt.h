// The prompt as message boxes, for the programs' windows.
#pragma once

#include "qv8t/common/prompt.h"

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace qv8t::widgets {

class QtPrompt : public common::Prompt {
public:
    // caption: the boxes' title ("QV8T" in meterview and unitcfg). parent: the window the
    // boxes belong to, may be null.
    explicit QtPrompt(QString caption, QWidget* parent = nullptr);
    ~QtPrompt() override;

    // Modal: they are answers to what the user just did.
    void Information(const QString& text) override;
    void Error(const QString& text) override;
    bool Question(const QString& text) override;
    // Non-modal; dropped while the previous one is still open.
    void ErrorOnce(const QString& text) override;
    // Modal, with the box's caption (the prompt's own when empty) and icon.
    bool Show(const common::PromptBox& box) override;

    // The open ErrorOnce box, null when there is none.
    QMessageBox* OpenErrorBox() const;

private:
    QString caption_;
    QPointer<QWidget> parent_;
    QPointer<QMessageBox> errorBox_;
};

}  // namespace qv8t::widgets
