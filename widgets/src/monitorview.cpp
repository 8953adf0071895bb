#include "qv8t/widgets/monitorview.h"

#include <QFontDatabase>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

namespace qv8t::widgets {

QPlainTextEdit* MakeMonitorView(QTextDocument* document, QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    // The logic keeps its document headless; the view needs it laid out as plain text.
    if (!qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout()))
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    view->setDocument(document);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // New blocks are appended by the logic; keep the newest in view.
    QObject::connect(document, &QTextDocument::contentsChanged, view, [view] {
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
    return view;
}

}  // namespace qv8t::widgets
