// The prompt as message boxes, for the programs' windows.
#pragma once

#include "qv8t/common/prompt.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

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
    // Non-modal and on top, one at a time: a message is dropped while a box is open, a question
    // waits for it to close.
    void ErrorOnce(const QString& text) override;
    void InformationOnce(const QString& text) override;
    void QuestionOnce(const QString& text, std::function<void(bool)> answered) override;
    // Modal, with the box's caption (the prompt's own when empty) and icon.
    bool Show(const common::PromptBox& box) override;

    // The open box of outside input, null when there is none.
    QMessageBox* OpenOnceBox() const;

private:
    struct Waiting {
        QString text;
        std::function<void(bool)> answered;
    };
    void OpenOnce(QMessageBox::Icon icon, const QString& text, std::function<void(bool)> answered);

    QString caption_;
    QPointer<QWidget> parent_;
    QPointer<QMessageBox> onceBox_;
    std::optional<Waiting> waiting_;  // the question asked while a box was open
};

}  // namespace qv8t::widgets
