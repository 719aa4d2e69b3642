#include "CounterKeys.h"

#include <QString>
#include <QVariantMap>

#include <array>

namespace tillora {
namespace {

struct Binding {
    CounterAction action;
    int key;
    bool control;
    const char* keys;  // as the key map shows them
    const char* label; // what the key does
};

// Function keys for the actions of the selling screen; the line keys take Ctrl, so that the code
// field keeps +, − and Delete for typing.
constexpr std::array Bindings{
    Binding{CounterAction::KeyMap, Qt::Key_F1, false, "F1", "This key map"},
    Binding{CounterAction::CodeField, Qt::Key_F2, false, "F2", "Type or scan a code"},
    Binding{CounterAction::NewBasket, Qt::Key_F3, false, "F3", "New basket"},
    Binding{CounterAction::NextBasket, Qt::Key_F4, false, "F4", "Next basket"},
    Binding{CounterAction::Sync, Qt::Key_F5, false, "F5", "Sync waiting sales"},
    Binding{CounterAction::Journal, Qt::Key_F6, false, "F6", "Sales journal"},
    Binding{CounterAction::ReprintLastReceipt, Qt::Key_F7, false, "F7",
            "Reprint the last receipt (DUPLICATE)"},
    Binding{CounterAction::NoSale, Qt::Key_F8, false, "F8", "No Sale: open the drawer"},
    Binding{CounterAction::Pay, Qt::Key_F9, false, "F9 or Ctrl+Enter", "Pay"},
    Binding{CounterAction::Lock, Qt::Key_F10, false, "F10", "Lock the terminal"},
    Binding{CounterAction::MoreOfLastLine, Qt::Key_Up, true, "Ctrl+Up", "One more of the last line"},
    Binding{CounterAction::LessOfLastLine, Qt::Key_Down, true, "Ctrl+Down", "One less of the last line"},
    Binding{CounterAction::RemoveLastLine, Qt::Key_Delete, true, "Ctrl+Delete", "Remove the last line"},
};

} // namespace

std::optional<CounterAction> counterActionFor(int key, Qt::KeyboardModifiers modifiers) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    if (control && (key == Qt::Key_Return || key == Qt::Key_Enter))
        return CounterAction::Pay;
    for (const Binding& binding : Bindings)
        if (binding.key == key && binding.control == control)
            return binding.action;
    return std::nullopt;
}

QVariantList counterKeyMap() {
    QVariantList rows;
    rows.append(QVariantMap{{QStringLiteral("keys"), QStringLiteral("Escape")},
                            {QStringLiteral("action"), QStringLiteral("Close the dialog on top")}});
    rows.append(QVariantMap{{QStringLiteral("keys"), QStringLiteral("Enter")},
                            {QStringLiteral("action"), QStringLiteral("The dialog's main action")}});
    for (const Binding& binding : Bindings)
        rows.append(QVariantMap{{QStringLiteral("keys"), QString::fromLatin1(binding.keys)},
                                {QStringLiteral("action"), QString::fromLatin1(binding.label)}});
    return rows;
}

} // namespace tillora
