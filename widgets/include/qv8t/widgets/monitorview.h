// The text view of a monitor window (link monitors, event monitor): shows a document the logic
// owns, read-only, unwrapped, in a fixed-pitch font, and keeps the newest line in view.
#pragma once

class QPlainTextEdit;
class QTextDocument;
class QWidget;

namespace qv8t::widgets {

QPlainTextEdit* MakeMonitorView(QTextDocument* document, QWidget* parent);

}  // namespace qv8t::widgets
