#include "qv8t/widgets/qtprompt.h"

#include <QMessageBox>

#include <utility>

namespace qv8t::widgets {

QtPrompt::QtPrompt(QString caption, QWidget* parent) : caption_(std::move(caption)), parent_(parent) {}

QtPrompt::~QtPrompt() {
    // A box still open belongs to nobody once its prompt is gone.
    if (errorBox_) errorBox_->deleteLater();
}

void QtPrompt::Information(const QString& text) {
    QMessageBox box(QMessageBox::Information, caption_, text, QMessageBox::Ok, parent_);
    box.exec();
}

void QtPrompt::Error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption_, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool QtPrompt::Question(const QString& text) {
    // The programs ask their Yes/No questions with the information icon, not the question mark.
    QMessageBox box(QMessageBox::Information, caption_, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompt::ErrorOnce(const QString& text) {
    // Errors caused from outside (a peer, a unit, a failed file write) can repeat every tick;
    // one box at a time, and the timers and sockets keep running behind it.
    if (errorBox_) return;
    auto* box = new QMessageBox(QMessageBox::Critical, caption_, text, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    errorBox_ = box;
    box->show();
}

bool QtPrompt::Show(const common::PromptBox& box) {
    using Icon = common::PromptBox::Icon;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (box.icon) {
    case Icon::None: break;
    case Icon::Information: icon = QMessageBox::Information; break;
    case Icon::Warning: icon = QMessageBox::Warning; break;
    case Icon::Critical: icon = QMessageBox::Critical; break;
    case Icon::Question: icon = QMessageBox::Question; break;
    }
    QMessageBox message(icon, box.caption.isEmpty() ? caption_ : box.caption, box.text,
                        box.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent_);
    if (box.yesNo) message.setDefaultButton(QMessageBox::No);
    return message.exec() == QMessageBox::Yes;
}

QMessageBox* QtPrompt::OpenErrorBox() const { return errorBox_.data(); }

}  // namespace qv8t::widgets

