/*
 * Checks that once InstallQtTranslations succeeds on the running application, Qt's own widget
 * texts come out in Russian: the Yes and No buttons of a QMessageBox and the copy entry of a
 * QLineEdit's standard context menu.
 */
#include "qv8t/widgets/translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace {

// Qt's own button and menu texts speak the windows' language once the catalogues are in.
TEST(QtTranslations, QuestionButtonsAndEditMenuAreRussian) {
    ASSERT_TRUE(qv8t::widgets::InstallQtTranslations(*QCoreApplication::instance()));

    QMessageBox box(QMessageBox::Information, QStringLiteral("QV8T"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QString::fromUtf8("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QString::fromUtf8("Нет"));

    QLineEdit edit;
    edit.setText(QStringLiteral("x"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // Mnemonic ampersands are removed and anything after a tab, such as a shortcut, is cut off, so
    // only bare captions are compared; on failure the whole list is printed, joined by '|'.
    for (QAction* a : menu->actions()) texts << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Копировать"))) << texts.join(QLatin1Char('|')).toStdString();
}

}  // namespace
