#include "KeyEventFilter.h"

#include "app/PosApp.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QWindow>

namespace tillora {

bool KeyEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched))
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && modifiers.testFlag(Qt::ControlModifier)) {
        QMetaObject::invokeMethod(
            &m_app, [app = &m_app, key, modifiers] { app->handleKey(key, modifiers); }, Qt::QueuedConnection);
        return false;
    }
    return m_app.handleKey(key, modifiers, keyEvent->text(), static_cast<qint64>(keyEvent->timestamp()));
}

} // namespace tillora
