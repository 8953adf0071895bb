#include "qv8t/widgets/qtprompt.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <utility>

#include "qv8t/common/logging.h"

namespace qv8t::widgets {

QtPrompt::QtPrompt(QString caption, QWidget* parent) : caption_(std::move(caption)), parent_(parent) {}

QtPrompt::~QtPrompt() {
    // A box still open belongs to nobody once its prompt is gone.
    if (onceBox_) {
        onceBox_->disconnect();  // its answer has nobody to go to
        onceBox_->deleteLater();
    }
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

void QtPrompt::ErrorOnce(const QString& text) { OpenOnce(QMessageBox::Critical, text, {}); }

void QtPrompt::InformationOnce(const QString& text) { OpenOnce(QMessageBox::Information, text, {}); }

void QtPrompt::QuestionOnce(const QString& text, std::function<void(bool)> answered) {
    if (!onceBox_) {
        // Asked like Question: the information icon, "Нет" by default.
        OpenOnce(QMessageBox::Information, text, answered ? std::move(answered) : [](bool) {});
        return;
    }
    if (waiting_) {
        qCInfo(common::lcPrompt) << "question replaced before it was shown, taken as No:" << waiting_->text;
        if (waiting_->answered) waiting_->answered(false);
    }
    waiting_ = Waiting{text, std::move(answered)};
}

void QtPrompt::OpenOnce(QMessageBox::Icon icon, const QString& text, std::function<void(bool)> answered) {
    // Messages caused from outside (a peer, a unit, a failed file write) can repeat every tick;
    // one box at a time, and the timers, sockets and serial lines keep running behind it.
    if (onceBox_) {
        qCInfo(common::lcPrompt) << "not shown, a box is open:" << text;
        return;
    }
    const bool question = static_cast<bool>(answered);
    auto* box = new QMessageBox(icon, caption_, text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                                parent_);
    if (question) box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The programs' dialogs stay on top: so does a box that may concern one of them.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(box, &QMessageBox::finished, box, [this, box, answered = std::move(answered)] {
        if (onceBox_ == box) onceBox_ = nullptr;
        if (answered) answered(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
        // The question that waited for this box comes next.
        if (!onceBox_ && waiting_) {
            Waiting next = std::move(*waiting_);
            waiting_.reset();
            OpenOnce(QMessageBox::Information, next.text, next.answered ? std::move(next.answered) : [](bool) {});
        }
    });
    onceBox_ = box;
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

QMessageBox* QtPrompt::OpenOnceBox() const { return onceBox_.data(); }

}  // namespace qv8t::widgets

