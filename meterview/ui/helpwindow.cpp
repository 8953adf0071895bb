#include "helpwindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

// The help lives in this library's resources, which a static library has to register itself.
static void InitResources() { Q_INIT_RESOURCE(meterview); }

namespace qv8t::meterview {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    InitResources();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Помощь - Отображение и регистрация данных QV8T"));
    resize(820, 640);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
}

void HelpWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Always at the contents.
    browser_->setSource(QUrl(QStringLiteral("qrc:/meterview/help/index.html")));
}

}  // namespace qv8t::meterview
