// A row of push buttons, each calling one handler of a dialog's logic.
#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <functional>
#include <initializer_list>

namespace qv8t::unitcfg {

template <class Core>
struct ButtonAction {
    const char* text;  // UTF-8
    const char* name;  // object name
    void (Core::*click)();
};

// Adds the buttons to `row`; `before` runs ahead of every handler (committing open cell editors).
template <class Core>
void AddButtons(QBoxLayout* row, QWidget* parent, Core& core, std::initializer_list<ButtonAction<Core>> actions,
                std::function<void()> before = {}) {
    for (const ButtonAction<Core>& a : actions) {
        auto* button = new QPushButton(QString::fromUtf8(a.text), parent);
        button->setObjectName(QString::fromUtf8(a.name));
        QObject::connect(button, &QPushButton::clicked, parent, [&core, before, click = a.click] {
            if (before) before();
            (core.*click)();
        });
        row->addWidget(button);
    }
}

}  // namespace qv8t::unitcfg
