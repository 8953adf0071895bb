/*
 * Drives QtPrompt's message boxes and checks what the user would see. The *Once calls return at
 * once and share a single non-modal box reached through OpenOnceBox. Errors and information
 * arriving while it is open are dropped. Questions wait for it, and a newer waiting question
 * replaces the older, which is answered No. The modal calls block until answered. AnswerModal uses
 * a timer to click a button on the active modal box from inside that call's event loop and records
 * the box's text, title and icon. Settle runs deferred deletes so a closed box really disappears
 * before the next check.
 */
#include "qv8t/widgets/qtprompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

using qv8t::widgets::QtPrompt;

// Counts only visible top-level message boxes. This lets tests prove that several calls put up no
// more than one.
int VisibleMessageBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++n;
    }
    return n;
}

// Let deferred deletes run.
void Settle() {
    // A closed box is only deleted once deferred-delete events run. The checks after Settle expect
    // OpenOnceBox to be null by then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(QtPrompt, ErrorOnceKeepsOneNonModalBoxOpen) {
    QtPrompt prompt(QStringLiteral("QV8T"));
    prompt.ErrorOnce(QStringLiteral("first"));  // returns at once: nothing waits for the user
    QMessageBox* box = prompt.OpenOnceBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("QV8T"));

    prompt.ErrorOnce(QStringLiteral("second"));  // dropped while the first is open
    EXPECT_EQ(VisibleMessageBoxes(), 1);
    EXPECT_EQ(prompt.OpenOnceBox()->text(), QStringLiteral("first"));

    box->button(QMessageBox::Ok)->click();
    Settle();
    // Once the box is gone the prompt no longer refers to it, so the next *Once call may show a
    // new one.
    EXPECT_EQ(prompt.OpenOnceBox(), nullptr);
    EXPECT_EQ(VisibleMessageBoxes(), 0);

    prompt.ErrorOnce(QStringLiteral("third"));  // the next one shows again
    ASSERT_NE(prompt.OpenOnceBox(), nullptr);
    EXPECT_EQ(prompt.OpenOnceBox()->text(), QStringLiteral("third"));
    prompt.OpenOnceBox()->close();
    Settle();
    EXPECT_EQ(VisibleMessageBoxes(), 0);
}

TEST(QtPrompt, BoxesOfOutsideInputShareOneBoxAndQuestionsWaitForIt) {
    QtPrompt prompt(QStringLiteral("QV8T"));
    QList<std::pair<QString, bool>> answers;
    // Makes a callback that records the question's tag and the yes/no it received, in call order.
    const auto answer = [&answers](const QString& q) { return [&answers, q](bool yes) { answers.append({q, yes}); }; };

    prompt.InformationOnce(QStringLiteral("done"));
    ASSERT_NE(prompt.OpenOnceBox(), nullptr);
    EXPECT_FALSE(prompt.OpenOnceBox()->isModal());
    EXPECT_EQ(prompt.OpenOnceBox()->icon(), QMessageBox::Information);
    prompt.ErrorOnce(QStringLiteral("bad"));  // dropped: the information is open
    prompt.InformationOnce(QStringLiteral("done again"));
    // Questions wait; a newer one takes the place of the waiting one, which counts as No.
    prompt.QuestionOnce(QStringLiteral("save a?"), answer(QStringLiteral("a")));
    prompt.QuestionOnce(QStringLiteral("save b?"), answer(QStringLiteral("b")));
    EXPECT_EQ(VisibleMessageBoxes(), 1);
    EXPECT_EQ(prompt.OpenOnceBox()->text(), QStringLiteral("done"));
    // Only 'a' is answered so far: 'b' replaced it while waiting and got no answer of its own.
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{{QStringLiteral("a"), false}}));

    prompt.OpenOnceBox()->button(QMessageBox::Ok)->click();
    Settle();
    QMessageBox* question = prompt.OpenOnceBox();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("save b?"));
    EXPECT_FALSE(question->isModal());
    // The default button is No, so pressing Enter or closing does not agree by accident.
    EXPECT_EQ(question->standardButton(question->defaultButton()), QMessageBox::No);
    EXPECT_EQ(VisibleMessageBoxes(), 1);
    question->button(QMessageBox::Yes)->click();
    Settle();
    EXPECT_EQ(answers.last(), std::make_pair(QStringLiteral("b"), true));
    EXPECT_EQ(VisibleMessageBoxes(), 0);

    // Closed without an answer: No.
    prompt.QuestionOnce(QStringLiteral("save c?"), answer(QStringLiteral("c")));
    ASSERT_NE(prompt.OpenOnceBox(), nullptr);
    prompt.OpenOnceBox()->close();
    Settle();
    EXPECT_EQ(answers.last(), std::make_pair(QStringLiteral("c"), false));
    EXPECT_EQ(prompt.OpenOnceBox(), nullptr);
}

// Presses `button` on the modal box as soon as it is up; returns the box's text, title and icon.
struct Answered {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// ask() blocks inside the modal box's own event loop. The 5 ms timer fires there, finds the box as
// the active modal widget, records it, and clicks `button`. Stopping the timer first ensures only
// one box is clicked. If no modal box appears, `seen` keeps its empty text and NoIcon.
Answered AnswerModal(QMessageBox::StandardButton button, const std::function<void()>& ask) {
    Answered seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = {box->text(), box->windowTitle(), box->icon()};
        timer.stop();
        box->button(button)->click();
    });
    timer.start();
    ask();
    return seen;
}

TEST(QtPrompt, QuestionAnswersYesOnlyForYes) {
    QtPrompt prompt(QStringLiteral("QV8T"));
    struct Case {
        QMessageBox::StandardButton button;
        bool expected;
    };
    for (const Case c : {Case{QMessageBox::Yes, true}, Case{QMessageBox::No, false}}) {
        // The answer starts as the opposite of the expected value, so a call that never assigns it
        // fails the check.
        bool answer = !c.expected;
        const Answered seen = AnswerModal(c.button, [&] { answer = prompt.Question(QString::fromUtf8("Выйти?")); });
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(seen.text, QString::fromUtf8("Выйти?"));
        EXPECT_EQ(seen.title, QStringLiteral("QV8T"));
        EXPECT_EQ(seen.icon, QMessageBox::Information);
    }
}

TEST(QtPrompt, ModalMessagesCarryTheCaption) {
    QtPrompt prompt(QString::fromUtf8("Программа опроса"));
    Answered seen = AnswerModal(QMessageBox::Ok, [&] { prompt.Error(QStringLiteral("bad")); });
    EXPECT_EQ(seen.text, QStringLiteral("bad"));
    EXPECT_EQ(seen.title, QString::fromUtf8("Программа опроса"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    seen = AnswerModal(QMessageBox::Ok, [&] { prompt.Information(QStringLiteral("done")); });
    EXPECT_EQ(seen.text, QStringLiteral("done"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
}

TEST(QtPrompt, BoxesWithTheirOwnCaptionAndIcon) {
    using qv8t::common::PromptBox;
    QtPrompt prompt(QStringLiteral("QV8T"));
    struct Case {
        PromptBox box;
        QMessageBox::StandardButton press;
        QString title;
        QMessageBox::Icon icon;
        bool answer;
    };
    const QString error = QString::fromUtf8("ОШИБКА"), message = QString::fromUtf8("Сообщение");
    const Case cases[] = {
        {{error, QStringLiteral("a"), PromptBox::Icon::None, false}, QMessageBox::Ok, error, QMessageBox::NoIcon, false},
        {{message, QStringLiteral("b"), PromptBox::Icon::Warning, false}, QMessageBox::Ok, message, QMessageBox::Warning, false},
        {{message, QStringLiteral("c"), PromptBox::Icon::Question, true}, QMessageBox::Yes, message, QMessageBox::Question, true},
        {{message, QStringLiteral("d"), PromptBox::Icon::Question, true}, QMessageBox::No, message, QMessageBox::Question, false},
        {{{}, QStringLiteral("e"), PromptBox::Icon::Information, false}, QMessageBox::Ok, QStringLiteral("QV8T"), QMessageBox::Information, false},
    };
    for (const Case& c : cases) {
        bool answer = !c.answer;
        const Answered seen = AnswerModal(c.press, [&] { answer = prompt.Show(c.box); });
        EXPECT_EQ(seen.text, c.box.text);
        EXPECT_EQ(seen.title, c.title) << c.box.text.toStdString();
        EXPECT_EQ(seen.icon, c.icon) << c.box.text.toStdString();
        EXPECT_EQ(answer, c.answer) << c.box.text.toStdString();
    }
}

}  // namespace
